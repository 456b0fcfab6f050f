// Canvas views; see canvas_views.h.
#include "repo/canvas_views.h"

#include <cmath>

#include "base/ids.h"
#include "base/unicode_text.h"
#include "repo/record_json.h"

namespace stackmere::repo {

namespace {

// The eleven columns in table order; canvas_view_from_row reads them by index.
constexpr char kViewColumns[] =
    "id, notebook_id, name, focused_card_id, viewport_x, viewport_y, viewport_zoom, density, outline_open, "
    "created_at, modified_at";

// Both SELECTs that return views are built from kViewColumns, so this one reader serves the list
// and the single load. The statement must stand on a row: step() has just returned true.
CanvasView canvas_view_from_row(const db::Statement& row) {
  CanvasView v;
  v.id = row.get_text(0);
  v.notebook_id = row.get_text(1);
  v.name = row.get_text(2);
  v.focused_card_id = row.get_opt_text(3);
  v.viewport_x = row.get_double(4);
  v.viewport_y = row.get_double(5);
  v.viewport_zoom = row.get_double(6);
  v.density = row.get_text(7);
  // SQLite has no boolean storage class, so the flag comes back as an integer and any nonzero
  // value reads as true.
  v.outline_open = row.get_int(8) != 0;
  v.created_at = row.get_int(9);
  v.modified_at = row.get_int(10);
  return v;
}

// A missing key and an explicit null look the same to the caller. The null is static because a
// reference to it is returned; otherwise the reference points into `object` and lasts only as long
// as that does.
const Json& member(const Json& object, const char* key) {
  static const Json kNull = nullptr;
  auto it = object.find(key);
  return it == object.end() ? kNull : *it;
}

AppError wrong_type(const char* key, const char* expected) {
  return AppError::invalid_input(std::string("canvas view field `") + key + "` must be " + expected);
}

}  // namespace

Json canvas_view_to_json(const CanvasView& view) {
  // Page contract: these keys, in this order.
  Json j = Json::object();
  append_field(j, "id", view.id);
  append_field(j, "notebookId", view.notebook_id);
  append_field(j, "name", view.name);
  append_field(j, "focusedCardId", json_text(view.focused_card_id));
  append_field(j, "viewportX", json_number(view.viewport_x));
  append_field(j, "viewportY", json_number(view.viewport_y));
  append_field(j, "viewportZoom", json_number(view.viewport_zoom));
  append_field(j, "density", view.density);
  append_field(j, "outlineOpen", view.outline_open);
  append_field(j, "createdAt", view.created_at);
  append_field(j, "modifiedAt", view.modified_at);
  return j;
}

// Checks JSON types only, stopping at the first wrong field; ranges and words are left to
// validate_view_input, so a viewportZoom of 5 passes here and is refused there. The defaults of
// CanvasViewInput never stand in for a missing key: it reads as null and fails, except for the
// focus. Unknown keys are ignored.
Result<CanvasViewInput> canvas_view_input_from_json(const Json& input) {
  if (!input.is_object()) return AppError::invalid_input("canvas view input must be an object");
  CanvasViewInput out;
  const Json& name = member(input, "name");
  if (!name.is_string()) return wrong_type("name", "a string");
  out.name = name.get<std::string>();
  const Json& focus = member(input, "focusedCardId");
  // The focus is the one field that may be null or absent. It then stays nullopt, which an update
  // stores as a cleared focus.
  if (!focus.is_null() && !focus.is_string()) return wrong_type("focusedCardId", "a string");
  if (focus.is_string()) out.focused_card_id = focus.get<std::string>();
  // The targets point into `out`, so the loop fills the fields directly. JSON integers count as
  // numbers too: a viewportX of 3 becomes 3.0.
  const struct {
    const char* key;
    double* target;
  } numbers[] = {{"viewportX", &out.viewport_x}, {"viewportY", &out.viewport_y}, {"viewportZoom", &out.viewport_zoom}};
  for (const auto& n : numbers) {
    const Json& v = member(input, n.key);
    if (!v.is_number()) return wrong_type(n.key, "a number");
    *n.target = v.get<double>();
  }
  const Json& density = member(input, "density");
  if (!density.is_string()) return wrong_type("density", "a string");
  out.density = density.get<std::string>();
  const Json& outline = member(input, "outlineOpen");
  if (!outline.is_boolean()) return wrong_type("outlineOpen", "a boolean");
  out.outline_open = outline.get<bool>();
  return out;
}

// The length is taken after collapsing and in scalar values, not bytes: 80 two-byte letters (160
// bytes) with spaces around them still pass. A name of only white space collapses to nothing and
// is refused as empty.
Result<std::string> normalize_view_name(std::string_view name) {
  std::string collapsed = text::collapse_whitespace(name);
  if (collapsed.empty()) return AppError::invalid_input("canvas view name cannot be empty");
  if (text::char_count(collapsed) > kMaxViewNameChars) {
    return AppError::invalid_input("canvas view name must be at most 80 characters");
  }
  return collapsed;
}

// Insert and update both call this before they write, and must store the returned name, not
// input.name, which may still hold padding.
Result<std::string> validate_view_input(db::Connection& conn, const std::string& notebook_id,
                                        const CanvasViewInput& input) {
  const double zoom = input.viewport_zoom;
  // The finite test on zoom is needed beside the range: NaN compares false with both bounds and
  // would slip through. The bounds themselves, 0.2 and 2.0, are accepted.
  if (!std::isfinite(input.viewport_x) || !std::isfinite(input.viewport_y) || !std::isfinite(zoom) || zoom < 0.2 ||
      zoom > 2.0) {
    return AppError::invalid_input("invalid canvas viewport");
  }
  // The comparison is exact, so "Compact" is refused.
  if (input.density != "compact" && input.density != "standard" && input.density != "study") {
    return AppError::invalid_input("invalid canvas density");
  }
  // The query asks for notebook and live state along with the id, so a card of another notebook, a
  // deleted card and an unknown id all give the same error. Loading or listing a view does not
  // repeat this check.
  if (input.focused_card_id) {
    SM_TRY_ASSIGN(db::Statement stmt,
                  conn.cached("SELECT 1 FROM cards WHERE id = ?1 AND notebook_id = ?2 AND deleted_at IS NULL"));
    stmt.bind(1, *input.focused_card_id).bind(2, notebook_id);
    SM_TRY_ASSIGN(bool row, stmt.step());
    if (!row) return AppError::invalid_input("focused card does not belong to this notebook");
  }
  return normalize_view_name(input.name);
}

Result<std::vector<CanvasView>> list_views_for_notebook(db::Connection& conn, const std::string& notebook_id) {
  static const std::string sql = std::string("SELECT ") + kViewColumns +
                                 " FROM canvas_views WHERE notebook_id = ?1"
                                 " ORDER BY modified_at DESC, name COLLATE NOCASE";
  SM_TRY_ASSIGN(db::Statement stmt, conn.cached(sql));
  stmt.bind(1, notebook_id);
  std::vector<CanvasView> views;
  while (true) {
    SM_TRY_ASSIGN(bool row, stmt.step());
    if (!row) break;
    // The row is copied out before the next step() moves the statement on. If a later step fails,
    // the error is returned and the views gathered so far are dropped.
    views.push_back(canvas_view_from_row(stmt));
  }
  return views;
}

// Matching on both ids makes a view of another notebook indistinguishable from a missing one.
// Insert and update also use this to return what the table holds.
Result<CanvasView> load_canvas_view(db::Connection& conn, const std::string& id, const std::string& notebook_id) {
  static const std::string sql =
      std::string("SELECT ") + kViewColumns + " FROM canvas_views WHERE id = ?1 AND notebook_id = ?2";
  SM_TRY_ASSIGN(db::Statement stmt, conn.cached(sql));
  stmt.bind(1, id).bind(2, notebook_id);
  SM_TRY_ASSIGN(bool row, stmt.step());
  if (!row) return AppError::not_found("canvas view " + id);
  return canvas_view_from_row(stmt);
}

Result<CanvasView> insert_canvas_view(db::Connection& conn, const std::string& notebook_id,
                                      const CanvasViewInput& input) {
  SM_TRY_ASSIGN(std::string name, validate_view_input(conn, notebook_id, input));
  const std::string id = new_uuid_v7();
  // One clock reading is bound to ?10, which fills both created_at and modified_at, so the two are
  // equal in a new view.
  const int64_t now = now_millis();
  {
    SM_TRY_ASSIGN(db::Statement insert,
                  conn.cached("INSERT INTO canvas_views (id, notebook_id, name, focused_card_id, viewport_x, "
                              "viewport_y, viewport_zoom, density, outline_open, created_at, modified_at) "
                              "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?10)"));
    insert.bind(1, id)
        .bind(2, notebook_id)
        .bind(3, name)
        .bind(4, input.focused_card_id)
        .bind(5, input.viewport_x)
        .bind(6, input.viewport_y)
        .bind(7, input.viewport_zoom)
        .bind(8, input.density)
        .bind(9, input.outline_open)
        .bind(10, now);
    SM_TRY(insert.run());
  }
  return load_canvas_view(conn, id, notebook_id);
}

// Input is checked before the view is looked for, so bad input for a missing view reports
// InvalidInput, not NotFound.
Result<CanvasView> update_canvas_view_row(db::Connection& conn, const std::string& id,
                                          const std::string& notebook_id, const CanvasViewInput& input) {
  SM_TRY_ASSIGN(std::string name, validate_view_input(conn, notebook_id, input));
  {
    // modified_at moves even when no other value differs, so saving an unchanged view still brings
    // it to the front of the list.
    SM_TRY_ASSIGN(db::Statement update,
                  conn.cached("UPDATE canvas_views SET name = ?3, focused_card_id = ?4, viewport_x = ?5, "
                              "viewport_y = ?6, viewport_zoom = ?7, density = ?8, outline_open = ?9, "
                              "modified_at = ?10 WHERE id = ?1 AND notebook_id = ?2"));
    update.bind(1, id)
        .bind(2, notebook_id)
        .bind(3, name)
        .bind(4, input.focused_card_id)
        .bind(5, input.viewport_x)
        .bind(6, input.viewport_y)
        .bind(7, input.viewport_zoom)
        .bind(8, input.density)
        .bind(9, input.outline_open)
        .bind(10, now_millis());
    SM_TRY(update.run());
  }
  // SQLite counts the rows an UPDATE matched, even if their values stay the same, so 0 means no
  // such view here. Read the count before any other write on this connection replaces it.
  if (conn.changes() == 0) return AppError::not_found("canvas view " + id);
  return load_canvas_view(conn, id, notebook_id);
}

Status delete_canvas_view_row(db::Connection& conn, const std::string& id, const std::string& notebook_id) {
  SM_TRY_ASSIGN(db::Statement stmt, conn.cached("DELETE FROM canvas_views WHERE id = ?1 AND notebook_id = ?2"));
  stmt.bind(1, id).bind(2, notebook_id);
  SM_TRY(stmt.run());
  // Deleting no row is a success to SQLite; only the count tells a missing view apart.
  if (conn.changes() == 0) return AppError::not_found("canvas view " + id);
  return {};
}

}  // namespace stackmere::repo
