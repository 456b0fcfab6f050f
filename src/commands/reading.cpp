// Reading position, page-text index and reading activity: the command bodies
// of this family. Each locks the database mutex (AppState::db) for its whole
// body and releases it before answering; no other lock is taken meanwhile.
// index_document_content runs on a pool thread and holds the mutex through
// chunking, chunk storage and the page rows, so every other database command
// waits until it answers.
#include "commands/reading.h"

#include <optional>
#include <string>
#include <vector>

#include "base/ids.h"
#include "base/program_end.h"
#include "db/app_state.h"
#include "repo/chunks.h"
#include "repo/content_search.h"
#include "repo/reading.h"
#include "text/chunker.h"

namespace stackmere::commands {

namespace {

// Search hits when the page gives no limit.
constexpr int64_t kDefaultContentSearchLimit = 50;

// The `pages` argument, already checked by the dispatcher: objects with
// page, text, heading (string or null) and chapterStart (boolean or null).
Result<std::vector<text::PageText>> read_pages(const Json& pages) {
  std::vector<text::PageText> out;
  if (!pages.is_array()) return AppError::invalid_input("pages must be a list");
  out.reserve(pages.size());
  for (const Json& item : pages) {
    if (!item.is_object()) return AppError::invalid_input("a page must be a record");
    auto page = item.find("page");
    auto text = item.find("text");
    if (page == item.end() || !page->is_number_integer() || text == item.end() || !text->is_string())
      return AppError::invalid_input("a page needs an integer page and a text");
    text::PageText entry;
    entry.page = page->get<int64_t>();
    entry.text = text->get<std::string>();
    if (auto heading = item.find("heading"); heading != item.end() && heading->is_string())
      entry.heading = heading->get<std::string>();
    if (auto chapter = item.find("chapterStart"); chapter != item.end() && chapter->is_boolean())
      entry.chapter_start = chapter->get<bool>();
    out.push_back(std::move(entry));
  }
  return out;
}

}  // namespace

Result<Reply> update_reading_position(CommandContext& ctx, const CommandArgs& args) {
  const std::string id = args.str("id");
  const std::string notebook_id = args.str("notebookId");
  auto conn = ctx.state.db.lock();
  SM_TRY_ASSIGN(bool stored, repo::store_reading_position(*conn, id, notebook_id, args.str("anchor")));
  if (!stored)
    return AppError::invalid_input("document " + id + " is not attached to notebook " + notebook_id);
  return Reply::json(nullptr);
}

Result<Reply> reset_reading_progress(CommandContext& ctx, const CommandArgs& args) {
  const std::string id = args.str("id");
  auto conn = ctx.state.db.lock();
  SM_TRY_ASSIGN(bool cleared, repo::clear_reading_position(*conn, id));
  if (!cleared) return AppError::not_found("document " + id);
  return Reply::json(nullptr);
}

Result<Reply> index_document_content(CommandContext& ctx, const CommandArgs& args) {
  const std::string document_id = args.str("documentId");
  SM_TRY_ASSIGN(std::vector<text::PageText> pages, read_pages(args.at("pages")));

  auto conn = ctx.state.db.lock();
  // Chunks first, in their own transaction: when they fail, the page rows and
  // the indexed time stay untouched; when the page rows fail later, the new
  // chunks stay.
  // Between the steps the program's end is heeded: each step is one
  // transaction, so stopping there leaves what a kill there would.
  const std::vector<text::DocumentChunk> chunks = text::chunk_document_text(pages);
  SM_TRY(unless_program_ending(&ctx.state.ending));
  SM_TRY(repo::store_document_chunks(*conn, document_id, chunks));
  SM_TRY(unless_program_ending(&ctx.state.ending));

  std::vector<repo::PageRow> rows;
  rows.reserve(pages.size());
  for (const text::PageText& page : pages) rows.push_back({page.page, page.text});
  SM_TRY(repo::index_document_pages(*conn, document_id, rows, now_millis()));
  return Reply::json(nullptr);
}

Result<Reply> is_document_indexed(CommandContext& ctx, const CommandArgs& args) {
  const std::string document_id = args.str("documentId");
  auto conn = ctx.state.db.lock();
  SM_TRY_ASSIGN(bool indexed, repo::is_document_indexed(*conn, document_id));
  return Reply::json(indexed);
}

Result<Reply> search_document_content(CommandContext& ctx, const CommandArgs& args) {
  const std::string query = args.str("query");
  const int64_t limit = args.opt_integer("limit").value_or(kDefaultContentSearchLimit);
  auto conn = ctx.state.db.lock();
  SM_TRY_ASSIGN(std::vector<repo::ContentSearchHit> hits, repo::search_page_text(*conn, query, limit));
  Json out = Json::array();
  for (const repo::ContentSearchHit& hit : hits) out.push_back(repo::content_search_hit_to_json(hit));
  return Reply::json(std::move(out));
}

Result<Reply> record_reading_session(CommandContext& ctx, const CommandArgs& args) {
  repo::NewReadingSession session;
  session.document_id = args.str("documentId");
  session.started_at = args.integer("startedAt");
  session.ended_at = args.integer("endedAt");
  session.active_ms = args.integer("activeMs");
  session.listened_ms = args.integer("listenedMs");
  session.pages_read = args.number("pagesRead");
  auto conn = ctx.state.db.lock();
  SM_TRY(repo::insert_reading_session(*conn, session));
  return Reply::json(nullptr);
}

Result<Reply> reading_activity(CommandContext& ctx, const CommandArgs& args) {
  const int64_t day_offset_ms = args.integer("dayOffsetMs");
  const int64_t from_day = args.integer("fromDay");
  const int64_t to_day = args.integer("toDay");
  auto conn = ctx.state.db.lock();
  SM_TRY_ASSIGN(repo::ReadingActivity activity,
                repo::aggregate_reading_activity(*conn, day_offset_ms, from_day, to_day));
  return Reply::json(repo::reading_activity_to_json(activity));
}

Result<Reply> reading_day_detail(CommandContext& ctx, const CommandArgs& args) {
  const int64_t day_offset_ms = args.integer("dayOffsetMs");
  const int64_t day = args.integer("day");
  auto conn = ctx.state.db.lock();
  SM_TRY_ASSIGN(repo::ReadingDayDetail detail, repo::collect_reading_day_detail(*conn, day_offset_ms, day));
  return Reply::json(repo::reading_day_detail_to_json(detail));
}

}  // namespace stackmere::commands
