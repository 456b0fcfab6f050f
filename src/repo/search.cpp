// Card search over the cards_fts index; see search.h.
#include "repo/search.h"

#include "repo/match_query.h"
#include "repo/record_json.h"

namespace stackmere::repo {

Json card_search_hit_to_json(const CardSearchHit& hit) {
  // Page contract: these keys, in this order.
  Json j = Json::object();
  append_field(j, "card", card_to_json(hit.card));
  append_field(j, "snippet", hit.snippet);
  return j;
}

Result<std::vector<CardSearchHit>> search_card_text(db::Connection& conn, std::string_view query, int64_t limit) {
  std::optional<std::string> match = build_match_query(query);
  if (!match) return std::vector<CardSearchHit>();
  static const std::string sql = std::string("SELECT ") + CARD_COLUMNS +
                                 ", snippet(cards_fts, -1, '[mark]', '[/mark]', '…', 12)"
                                 " FROM cards_fts JOIN cards ON cards.rowid = cards_fts.rowid"
                                 " WHERE cards_fts MATCH ?1 AND cards.deleted_at IS NULL"
                                 " ORDER BY bm25(cards_fts) LIMIT ?2";
  SM_TRY_ASSIGN(db::Statement stmt, conn.cached(sql));
  stmt.bind(1, *match).bind(2, limit);
  std::vector<CardSearchHit> hits;
  while (true) {
    SM_TRY_ASSIGN(bool row, stmt.step());
    if (!row) break;
    SM_TRY_ASSIGN(Card card, card_from_row(stmt));
    hits.push_back({std::move(card), stmt.get_text(kCardColumnCount)});
  }
  return hits;
}

}  // namespace stackmere::repo
