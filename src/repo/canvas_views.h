// Canvas views: named, saved cameras of one notebook's map (viewport offset and
// zoom, the focused branch, the card density, the outline panel). Card
// positions are not part of a view. Names are unique per notebook regardless
// of ASCII letter case (the column's NOCASE collation).
//
// Threading: call with the database mutex held; nothing here locks.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/app_error.h"
#include "base/json.h"
#include "db/sqlite.h"

namespace stackmere::repo {

// The longest view name, in Unicode scalar values, after collapsing.
inline constexpr size_t kMaxViewNameChars = 80;

struct CanvasViewInput {
  std::string name;
  std::optional<std::string> focused_card_id;
  double viewport_x = 0;
  double viewport_y = 0;
  double viewport_zoom = 1;
  std::string density;  // "compact", "standard" or "study"
  bool outline_open = false;
};

struct CanvasView {
  std::string id;
  std::string notebook_id;
  std::string name;
  std::optional<std::string> focused_card_id;
  double viewport_x = 0;
  double viewport_y = 0;
  double viewport_zoom = 1;
  std::string density;
  bool outline_open = false;
  int64_t created_at = 0;
  int64_t modified_at = 0;
};

Json canvas_view_to_json(const CanvasView& view);

// Reads the `input` argument (keys name, focusedCardId, viewportX, viewportY,
// viewportZoom, density, outlineOpen). A value of the wrong JSON type fails
// with InvalidInput.
Result<CanvasViewInput> canvas_view_input_from_json(const Json& input);

// White_Space runs become one space, ends trimmed; empty or longer than 80
// scalar values fails with InvalidInput. Pure.
Result<std::string> normalize_view_name(std::string_view name);

// The checks, in order, stopping at the first: viewport finite with zoom in
// [0.2, 2.0] ("invalid canvas viewport"); density one of the three words
// ("invalid canvas density"); the focused card, when given, a live card of the
// notebook ("focused card does not belong to this notebook"); the name.
// Returns the normalised name.
Result<std::string> validate_view_input(db::Connection& conn, const std::string& notebook_id,
                                        const CanvasViewInput& input);

// The notebook's views, most recently changed first, ties by name ignoring
// ASCII case. Unknown notebook: empty.
Result<std::vector<CanvasView>> list_views_for_notebook(db::Connection& conn, const std::string& notebook_id);

// One view of the notebook; NotFound "canvas view " + id.
Result<CanvasView> load_canvas_view(db::Connection& conn, const std::string& id, const std::string& notebook_id);

// Checks, inserts and reads back. A clashing name or unknown notebook fails on
// the database's constraint; nothing is written on any failure.
Result<CanvasView> insert_canvas_view(db::Connection& conn, const std::string& notebook_id,
                                      const CanvasViewInput& input);

// Checks, replaces every field (an absent focus clears it; created_at stays)
// and reads back. NotFound "canvas view " + id when the view is not one of
// this notebook's.
Result<CanvasView> update_canvas_view_row(db::Connection& conn, const std::string& id,
                                          const std::string& notebook_id, const CanvasViewInput& input);

// Deletes the view; NotFound "canvas view " + id when it is not one of this
// notebook's.
Status delete_canvas_view_row(db::Connection& conn, const std::string& id, const std::string& notebook_id);

}  // namespace stackmere::repo
