// The Markdown outline of a notebook: one bullet per live card, children
// indented two spaces under their parent, a card's source passage and note
// as sub-bullets. Page contract (the user's exported file):
//   "# {title}\n", then per card at depth d (indent = 2·d spaces)
//   "\n{indent}- {card title}"
//   "\n{indent}  - _Source:_ {excerpt}"  when it has a display title and an excerpt
//   "\n{indent}  - *{note}*"             when it has a note and a title or excerpt
// Card title: display title, else excerpt, else note, else "(image excerpt)".
// Every LF inside a text becomes one space; nothing else is changed. Siblings
// follow sortOrder (IEEE total order, so -0 before +0), ties in creation
// order. A card whose parent chain does not reach a root through live cards
// is left out with its descendants.
//
// The file is written like the backup archive (backup/export_output.h): the
// chosen folder shows the old file or the whole outline, never a working
// file, and what a killed export left is swept at the next start.
//
// Threading: render_markdown_outline is pure; render_notebook_markdown and
// write_notebook_markdown run under the database mutex held by the caller.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "backup/export_output.h"
#include "base/app_error.h"
#include "db/sqlite.h"
#include "repo/cards.h"

namespace stackmere::backup {

// The notebook title used when the notebook is not in the notebook list.
inline constexpr const char* kFallbackNotebookTitle = "Notebook";

// The outline of `cards` (a notebook's live cards, oldest first).
std::string render_markdown_outline(std::string_view title, const std::vector<repo::Card>& cards);

// Reads the notebook's live cards and renders them. Database error on a
// failed read.
Result<std::string> render_notebook_markdown(db::Connection& conn, const std::string& notebook_id,
                                             std::string_view title);

// Renders the notebook and writes the outline to `dest`, replacing a file
// there. Failure leaves `dest` as it was and nothing else in its folder:
//  - `dest` inside the data directory: InvalidInput, before anything else;
//  - `dest` holding a NUL, or an existing pipe, device or other thing that
//    is not a file: InvalidInput; an existing folder: Io;
//  - a failed read: the Database error;
//  - `dest`'s folder missing or not writable, or the write failing: Io with
//    the system's text.
// `at` (may be empty) is called at each ExportStep.
Status write_notebook_markdown(db::Connection& conn, const std::filesystem::path& data_dir,
                               const std::string& notebook_id, std::string_view title,
                               const std::filesystem::path& dest, const ExportHook& at = {});

}  // namespace stackmere::backup
