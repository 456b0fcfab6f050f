// Rendering a notebook's cards as a Markdown outline; see markdown_export.h.
//
// The tree is walked from the roots with an explicit stack over a
// parent -> children index, so a deep chain cannot exhaust the call stack
// and no card is looked for by scanning the list.
#include "backup/markdown_export.h"

#include <algorithm>
#include <compare>
#include <optional>
#include <unordered_map>
#include <system_error>
#include <utility>

#include "backup/backup_paths.h"

namespace stackmere::backup {

namespace {

// A line break inside the text would end the list item's line, so each one becomes a space.
void append_flat(std::string& out, std::string_view text) {
  for (char c : text) out += c == '\n' ? ' ' : c;
}

// The item's text is the title, else the excerpt, else the note. Whatever is left over follows as
// nested items, so nothing appears twice: an excerpt with a note but no title gives the excerpt as
// the item and the note in italics below it.
void append_card(std::string& out, const repo::Card& card, size_t depth) {
  const std::string indent(2 * depth, ' ');
  const std::optional<std::string>& shown = card.display_title  ? card.display_title
                                            : card.excerpt_text ? card.excerpt_text
                                                                : card.note_md;
  // Each line starts with its break instead of ending with one. After the heading's own "\n" this
  // leaves a blank line before the list, and the outline ends without a newline.
  out += '\n';
  out += indent;
  out += "- ";
  if (shown) {
    append_flat(out, *shown);
  } else {
    out += "(image excerpt)";
  }
  if (card.display_title && card.excerpt_text) {
    out += '\n';
    out += indent;
    out += "  - _Source:_ ";
    append_flat(out, *card.excerpt_text);
  }
  if (card.note_md && (card.display_title || card.excerpt_text)) {
    out += '\n';
    out += indent;
    out += "  - *";
    append_flat(out, *card.note_md);
    out += '*';
  }
}

// Stable sort of card indices by sort order in IEEE total order.
void sort_siblings(std::vector<size_t>& siblings, const std::vector<repo::Card>& cards) {
  // A plain `<` is no valid ordering once a NaN is among the values; strong_order ranks those too.
  // Equal values keep the order of `cards`.
  std::stable_sort(siblings.begin(), siblings.end(), [&](size_t a, size_t b) {
    return std::strong_order(cards[a].sort_order, cards[b].sort_order) < 0;
  });
}

}  // namespace

std::string render_markdown_outline(std::string_view title, const std::vector<repo::Card>& cards) {
  std::vector<size_t> roots;
  // The keys are views into the parent ids held by `cards`, which must stay unchanged while this
  // index is in use.
  std::unordered_map<std::string_view, std::vector<size_t>> children;
  for (size_t i = 0; i < cards.size(); ++i) {
    if (cards[i].parent_card_id) {
      children[*cards[i].parent_card_id].push_back(i);
    } else {
      roots.push_back(i);
    }
  }
  sort_siblings(roots, cards);
  for (auto& [parent, list] : children) sort_siblings(list, cards);

  std::string out = "# " + std::string(title) + "\n";
  std::vector<std::pair<size_t, size_t>> stack;  // (card index, depth), next on top
  // Pushed in reverse so that the first sibling is popped first. With roots A and B and a child C
  // of A, the stack holds B, A; popping A pushes C above B, giving A, C, B.
  for (auto it = roots.rbegin(); it != roots.rend(); ++it) stack.emplace_back(*it, 0);
  while (!stack.empty()) {
    // Copied by value, since pop_back destroys the element.
    auto [index, depth] = stack.back();
    stack.pop_back();
    append_card(out, cards[index], depth);
    auto found = children.find(cards[index].id);
    if (found == children.end()) continue;
    for (auto it = found->second.rbegin(); it != found->second.rend(); ++it) stack.emplace_back(*it, depth + 1);
  }
  return out;
}

Result<std::string> render_notebook_markdown(db::Connection& conn, const std::string& notebook_id,
                                             std::string_view title) {
  SM_TRY_ASSIGN(std::vector<repo::Card> cards, repo::list_cards_for_notebook(conn, notebook_id));
  return render_markdown_outline(title, cards);
}

Status write_notebook_markdown(db::Connection& conn, const std::filesystem::path& data_dir,
                               const std::string& notebook_id, std::string_view title,
                               const std::filesystem::path& dest_arg, const ExportHook& at) {
  SM_TRY(refuse_inside_data_dir(dest_arg, data_dir));
  std::error_code ec;
  // export_file needs an absolute path: it opens the destination's parent folder, which would be
  // empty for a bare "notes.md".
  const std::filesystem::path dest = std::filesystem::absolute(dest_arg, ec);
  if (ec) return AppError::io(ec);
  // The text is complete before export_file opens anything, so a failed query leaves the
  // destination's folder untouched.
  SM_TRY_ASSIGN(std::string text, render_notebook_markdown(conn, notebook_id, title));
  return export_file(dest, data_dir, text, at);
}

}  // namespace stackmere::backup
