// Command bodies of card search and excerpt-image saving. Search holds the
// database mutex for its one statement; saving an image is asynchronous (a
// pool thread) and takes no lock at all: it reads only the data directory,
// which never changes after start-up, and writes only its own new file.
#include "commands/cards.h"

#include "db/app_state.h"
#include "repo/excerpt_images.h"
#include "repo/search.h"

namespace stackmere::commands {

Result<Reply> search_cards(CommandContext& ctx, const CommandArgs& args) {
  const int64_t limit = args.opt_integer("limit").value_or(repo::kDefaultCardSearchLimit);
  auto conn = ctx.state.db.lock();
  SM_TRY_ASSIGN(auto hits, repo::search_card_text(*conn, args.str("query"), limit));
  Json list = Json::array();
  for (const auto& hit : hits) list.push_back(repo::card_search_hit_to_json(hit));
  return Reply::json(std::move(list));
}

Result<Reply> save_excerpt_image(CommandContext& ctx, const CommandArgs& args) {
  SM_TRY_ASSIGN(std::string name, repo::store_excerpt_image(ctx.state.data_dir, args.bytes("png")));
  return Reply::json(name);
}

}  // namespace stackmere::commands
