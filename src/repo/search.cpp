// Card search over the cards_fts index; see search.h.
#include "repo/search.h"

#include "repo/long_text_snippet.h"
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
  // Page contract: the snippet shape the page shows ([mark]…[/mark], cut ends "…").
  // A long card has no FTS5 snippet here (NULL): it is made below in one pass.
  static const std::string sql =
      std::string("SELECT ") + CARD_COLUMNS +
      ", CASE WHEN coalesce(length(cards.display_title), 0) + coalesce(length(cards.excerpt_text), 0)"
      " + coalesce(length(cards.note_md), 0) <= " +
      std::to_string(kLongSnippetTextChars) +
      " THEN snippet(cards_fts, -1, '[mark]', '[/mark]', '\xE2\x80\xA6', 12) END"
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
    std::string snippet;
    if (stmt.is_null(kCardColumnCount)) {
      auto text_of = [](const std::optional<std::string>& column) {
        return column ? std::string_view(*column) : std::string_view();
      };
      const std::vector<std::string_view> columns = {text_of(card.display_title), text_of(card.excerpt_text),
                                                     text_of(card.note_md)};
      snippet = long_text_snippet(columns, query, {"[mark]", "[/mark]", "\xE2\x80\xA6"}, 12);
    } else {
      snippet = stmt.get_text(kCardColumnCount);
    }
    hits.push_back({std::move(card), std::move(snippet)});
  }
  return hits;
}

}  // namespace stackmere::repo
