// Cards of a notebook map: excerpts, tree, groups, links, tags, views, search: the command bodies of this family.
// Each reads only the arguments its row in cards_rows.cpp declares.
#pragma once

#include "dispatch/command.h"

namespace stackmere::commands {

// The bodies from here to tidy_notebook_map are in cards.cpp. Each takes the database mutex itself
// and makes one repository call under it.
Result<Reply> create_excerpt(CommandContext& ctx, const CommandArgs& args);
Result<Reply> update_card(CommandContext& ctx, const CommandArgs& args);
Result<Reply> list_cards(CommandContext& ctx, const CommandArgs& args);
Result<Reply> list_document_cards(CommandContext& ctx, const CommandArgs& args);
// Deletion is soft: the row, its links and its tag pairs survive, and restore_card makes them
// visible again.
Result<Reply> delete_card(CommandContext& ctx, const CommandArgs& args);
Result<Reply> restore_card(CommandContext& ctx, const CommandArgs& args);
Result<Reply> reparent_card(CommandContext& ctx, const CommandArgs& args);
Result<Reply> set_card_collapsed(CommandContext& ctx, const CommandArgs& args);
Result<Reply> set_card_group(CommandContext& ctx, const CommandArgs& args);
Result<Reply> set_card_position(CommandContext& ctx, const CommandArgs& args);
Result<Reply> set_frame_size(CommandContext& ctx, const CommandArgs& args);
Result<Reply> tidy_notebook_map(CommandContext& ctx, const CommandArgs& args);
Result<Reply> search_cards(CommandContext& ctx, const CommandArgs& args);
Result<Reply> save_excerpt_image(CommandContext& ctx, const CommandArgs& args);
// The three group and placement commands are in cards_groups.cpp. They parse the members list
// before locking, so a malformed list is refused without touching the database.
Result<Reply> create_card_group(CommandContext& ctx, const CommandArgs& args);
Result<Reply> set_card_group_active(CommandContext& ctx, const CommandArgs& args);
Result<Reply> set_card_placements(CommandContext& ctx, const CommandArgs& args);
// Links have a direction: the pair (a, b) is separate from (b, a), and removing one leaves the
// other.
Result<Reply> add_card_link(CommandContext& ctx, const CommandArgs& args);
Result<Reply> remove_card_link(CommandContext& ctx, const CommandArgs& args);
Result<Reply> list_card_links(CommandContext& ctx, const CommandArgs& args);
// Tagging goes by name and returns the tag's id; untagging needs that id.
Result<Reply> tag_card(CommandContext& ctx, const CommandArgs& args);
Result<Reply> untag_card(CommandContext& ctx, const CommandArgs& args);
Result<Reply> list_notebook_tags(CommandContext& ctx, const CommandArgs& args);
Result<Reply> create_canvas_view(CommandContext& ctx, const CommandArgs& args);
Result<Reply> update_canvas_view(CommandContext& ctx, const CommandArgs& args);
Result<Reply> delete_canvas_view(CommandContext& ctx, const CommandArgs& args);
Result<Reply> list_canvas_views(CommandContext& ctx, const CommandArgs& args);

}  // namespace stackmere::commands
