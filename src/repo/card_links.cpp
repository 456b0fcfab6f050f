// Card links; see card_links.h.
#include "repo/card_links.h"

#include "base/unicode_text.h"
#include "repo/record_json.h"

namespace stackmere::repo {

Json card_link_to_json(const CardLink& link) {
  // Page contract: these keys, in this order.
  Json j = Json::object();
  append_field(j, "fromCardId", link.from_card_id);
  append_field(j, "toCardId", link.to_card_id);
  append_field(j, "label", json_text(link.label));
  return j;
}

// Only the from-card is tied to the notebook: a link from a card of notebook N to one of M is
// listed under N and not under M.
Result<std::vector<CardLink>> list_links_for_notebook(db::Connection& conn, const std::string& notebook_id) {
  SM_TRY_ASSIGN(db::Statement stmt,
                conn.cached("SELECT l.from_card_id, l.to_card_id, l.label FROM card_links l "
                            "JOIN cards a ON a.id = l.from_card_id AND a.deleted_at IS NULL "
                            "JOIN cards b ON b.id = l.to_card_id AND b.deleted_at IS NULL "
                            "WHERE a.notebook_id = ?1"));
  stmt.bind(1, notebook_id);
  std::vector<CardLink> links;
  while (true) {
    SM_TRY_ASSIGN(bool row, stmt.step());
    if (!row) break;
    // The braces fill CardLink by position, so the SELECT columns and the struct's fields must
    // keep the same order.
    links.push_back({stmt.get_text(0), stmt.get_text(1), stmt.get_opt_text(2)});
  }
  return links;
}

Status upsert_card_link(db::Connection& conn, const std::string& from_card_id, const std::string& to_card_id,
                        const std::optional<std::string>& label) {
  if (from_card_id == to_card_id) return AppError::invalid_input("cannot link a card to itself");
  // Stays nullopt for a label such as "  ", so NULL is stored and a label read back is never an
  // empty string.
  std::optional<std::string> normalized;
  if (label) {
    std::string collapsed = text::collapse_whitespace(*label);
    if (!collapsed.empty()) normalized = std::move(collapsed);
  }
  // Counted after collapsing: "a", three spaces and "b" make 3 characters, not 5.
  if (normalized && text::char_count(*normalized) > kMaxLinkLabelChars) {
    return AppError::invalid_input("link label must be at most 80 characters");
  }
  // REPLACE removes the row of the same ordered pair and inserts a new one. A to B and B to A are
  // separate rows, so relabelling one leaves the other alone.
  SM_TRY_ASSIGN(db::Statement stmt,
                conn.cached("INSERT OR REPLACE INTO card_links (from_card_id, to_card_id, label) VALUES (?1, ?2, ?3)"));
  stmt.bind(1, from_card_id).bind(2, to_card_id).bind(3, normalized);
  return stmt.run();
}

// The count of changed rows is not consulted, unlike in delete_canvas_view_row, so repeating a
// removal succeeds.
Status delete_card_link(db::Connection& conn, const std::string& from_card_id, const std::string& to_card_id) {
  SM_TRY_ASSIGN(db::Statement stmt,
                conn.cached("DELETE FROM card_links WHERE from_card_id = ?1 AND to_card_id = ?2"));
  stmt.bind(1, from_card_id).bind(2, to_card_id);
  return stmt.run();
}

}  // namespace stackmere::repo
