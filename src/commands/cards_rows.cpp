// The cards family's rows: excerpts, the card tree, groups, links, tags, canvas
// views and search.
// The rows sit here, beside the family's bodies (commands/cards*.cpp), so a
// row and the body that reads its arguments change together;
// app/command_table.cpp joins the families and checks them.
//
// Every argument key, field key and record name below is page contract:
// renaming one breaks the page's calls and changes rejection texts.
#include "commands/families.h"

#include "commands/cards.h"
#include "dispatch/command_rows.h"

namespace stackmere::commands {

using namespace rows;  // NOLINT: the row shorthands

namespace {

// The input of both create_canvas_view and update_canvas_view, so a field added or made required
// here changes both calls at once. Only focusedCardId may be left out: a view can be saved with no
// card in focus, but its name, viewport, density and outline state must come with each call. An
// update therefore sends the complete record again, not just the fields that changed.
constexpr FieldSpec kCanvasViewInputFields[] = {
    {"name", T::String, kReq},        {"focusedCardId", T::String, kOpt}, {"viewportX", T::Number, kReq},
    {"viewportY", T::Number, kReq},   {"viewportZoom", T::Number, kReq},  {"density", T::String, kReq},
    {"outlineOpen", T::Boolean, kReq},
};
// The name and the field table are joined here once and used by two rows through record("input",
// ...), which takes one record under that key. Being constexpr at namespace scope, the schema and
// its fields live as long as the program, so rows that outlast the call building them can go on
// referring to both.
constexpr RecordSchema kCanvasViewInput{"CanvasViewInput", kCanvasViewInputFields};

// One member of a placement list. x and y are optional one by one, so this table lets through a
// member that has x but no y; any rule about the two as a pair has to be kept by the code that
// reads them. parentCardId may also be absent, while id and sortOrder must be given for each
// member.
constexpr FieldSpec kCardPlacementInputFields[] = {
    {"id", T::String, kReq}, {"parentCardId", T::String, kOpt}, {"sortOrder", T::Number, kReq},
    {"x", T::Number, kOpt},  {"y", T::Number, kOpt},            {"attachToGroup", T::Boolean, kDef},
};
// Shared by create_card_group, set_card_group_active and set_card_placements, each of which takes
// it through records("members", ...) as a list instead of a single record. A change to the member
// shape reaches all three commands, so check their bodies together.
constexpr RecordSchema kCardPlacementInput{"CardPlacementInput", kCardPlacementInputFields};

}  // namespace

// Builds the rows afresh on each call and returns them by value, so the caller owns its copy. A
// row gives, in order, the command name, its kind, the arguments, what is injected, the database
// lock, the body to call, the reply type and a help sentence. The rows are kept in alphabetical
// order of command name, which makes a duplicate easy to spot when adding one.
std::vector<CommandSpec> cards_command_rows() {
  // Argument keys and types must agree with what the bodies ask for: search_cards declares limit
  // as an optional Integer because its body reads opt_integer("limit") and falls back to a default
  // when it is absent, and save_excerpt_image declares png as a ByteList because its body reads
  // bytes("png"). save_excerpt_image is also the one row that is Async with DbLock::None; its body
  // touches only the data directory, and a database call added there would need this row changed
  // too. A reply type written as a pair with true marks a command that answers a list.
  return {
      {"add_card_link", CommandKind::Sync, {req("fromCardId", T::String), req("toCardId", T::String), opt("label", T::String)}, kInjectState, DbLock::Whole, add_card_link, "null",
       "Links two cards of a notebook, with an optional label."},
      {"create_canvas_view", CommandKind::Sync, {req("notebookId", T::String), record("input", kCanvasViewInput)}, kInjectState, DbLock::Whole, create_canvas_view, "CanvasView",
       "Saves a named view of a notebook's canvas."},
      {"create_card_group", CommandKind::Sync, {req("notebookId", T::String), req("title", T::String), req("x", T::Number), req("y", T::Number), records("members", kCardPlacementInput)}, kInjectState, DbLock::Whole, create_card_group, "Card",
       "Creates a group frame and places its member cards."},
      {"create_excerpt", CommandKind::Sync, {req("notebookId", T::String), opt("documentId", T::String), opt("anchor", T::String), opt("excerptText", T::String), opt("excerptImage", T::String), opt("noteMd", T::String), opt("displayTitle", T::String), req("color", T::String)}, kInjectState, DbLock::Whole, create_excerpt, "Card",
       "Creates an excerpt card (text or image) in a notebook."},
      {"delete_canvas_view", CommandKind::Sync, {req("id", T::String), req("notebookId", T::String)}, kInjectState, DbLock::Whole, delete_canvas_view, "null",
       "Deletes a saved canvas view."},
      {"delete_card", CommandKind::Sync, {req("id", T::String)}, kInjectState, DbLock::Whole, delete_card, "null",
       "Deletes a card softly, with its subtree."},
      {"list_canvas_views", CommandKind::Sync, {req("notebookId", T::String)}, kInjectState, DbLock::Whole, list_canvas_views, {"CanvasView", true},
       "Lists a notebook's saved canvas views."},
      {"list_card_links", CommandKind::Sync, {req("notebookId", T::String)}, kInjectState, DbLock::Whole, list_card_links, {"CardLink", true},
       "Lists the links between a notebook's live cards."},
      {"list_cards", CommandKind::Sync, {req("notebookId", T::String)}, kInjectState, DbLock::Whole, list_cards, {"Card", true},
       "Lists a notebook's live cards."},
      {"list_document_cards", CommandKind::Sync, {req("notebookId", T::String), req("documentId", T::String)}, kInjectState, DbLock::Whole, list_document_cards, {"Card", true},
       "Lists a notebook's live cards taken from one document."},
      {"list_notebook_tags", CommandKind::Sync, {req("notebookId", T::String)}, kInjectState, DbLock::Whole, list_notebook_tags, {"CardTag", true},
       "Lists the tag pairs of a notebook's live cards."},
      {"remove_card_link", CommandKind::Sync, {req("fromCardId", T::String), req("toCardId", T::String)}, kInjectState, DbLock::Whole, remove_card_link, "null",
       "Removes the link between two cards."},
      {"reparent_card", CommandKind::Sync, {req("id", T::String), opt("parentCardId", T::String), req("sortOrder", T::Number), opt("x", T::Number), opt("y", T::Number)}, kInjectState, DbLock::Whole, reparent_card, "null",
       "Moves a card under a new parent and sort order."},
      {"restore_card", CommandKind::Sync, {req("id", T::String), req("childIds", T::StringList)}, kInjectState, DbLock::Whole, restore_card, "null",
       "Restores a softly deleted card and the given children."},
      {"save_excerpt_image", CommandKind::Async, {req("png", T::ByteList)}, kInjectState, DbLock::None, save_excerpt_image, "string",
       "Stores an excerpt image and answers its file name."},
      {"search_cards", CommandKind::Sync, {req("query", T::String), opt("limit", T::Integer)}, kInjectState, DbLock::Whole, search_cards, {"CardSearchHit", true},
       "Searches the text of live cards."},
      {"set_card_collapsed", CommandKind::Sync, {req("id", T::String), req("collapsed", T::Boolean)}, kInjectState, DbLock::Whole, set_card_collapsed, "null",
       "Collapses or expands a card's subtree on the canvas."},
      {"set_card_group", CommandKind::Sync, {req("id", T::String), req("isGroup", T::Boolean)}, kInjectState, DbLock::Whole, set_card_group, "null",
       "Makes a card a group frame or a plain card."},
      {"set_card_group_active", CommandKind::Sync, {req("id", T::String), req("active", T::Boolean), records("members", kCardPlacementInput)}, kInjectState, DbLock::Whole, set_card_group_active, "null",
       "Switches a group frame on or off and places its members."},
      {"set_card_placements", CommandKind::Sync, {req("notebookId", T::String), records("members", kCardPlacementInput)}, kInjectState, DbLock::Whole, set_card_placements, "null",
       "Places several cards at once."},
      {"set_card_position", CommandKind::Sync, {req("id", T::String), opt("x", T::Number), opt("y", T::Number)}, kInjectState, DbLock::Whole, set_card_position, "null",
       "Sets or clears a card's manual canvas position."},
      {"set_frame_size", CommandKind::Sync, {req("id", T::String), opt("w", T::Number), opt("h", T::Number)}, kInjectState, DbLock::Whole, set_frame_size, "null",
       "Sets or clears a group frame's manual size."},
      {"tag_card", CommandKind::Sync, {req("cardId", T::String), req("name", T::String)}, kInjectState, DbLock::Whole, tag_card, "Tag",
       "Tags a card, making the tag when needed."},
      {"tidy_notebook_map", CommandKind::Sync, {req("notebookId", T::String), opt("rootCardId", T::String)}, kInjectState, DbLock::Whole, tidy_notebook_map, "null",
       "Clears manual positions so the canvas lays cards out again."},
      {"untag_card", CommandKind::Sync, {req("cardId", T::String), req("tagId", T::String)}, kInjectState, DbLock::Whole, untag_card, "null",
       "Removes a tag from a card."},
      {"update_canvas_view", CommandKind::Sync, {req("id", T::String), req("notebookId", T::String), record("input", kCanvasViewInput)}, kInjectState, DbLock::Whole, update_canvas_view, "CanvasView",
       "Replaces every field of a saved canvas view."},
      {"update_card", CommandKind::Sync, {req("id", T::String), opt("displayTitle", T::String), opt("noteMd", T::String), opt("color", T::String), opt("excerptText", T::String), opt("inInbox", T::Boolean)}, kInjectState, DbLock::Whole, update_card, "Card",
       "Changes the given fields of a card."},
  };
}

}  // namespace stackmere::commands
