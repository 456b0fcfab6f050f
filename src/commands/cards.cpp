// Cards of a notebook map: excerpts, tree, groups, links, tags, views, search. Not built yet: each body answers "not implemented yet".
#include "commands/cards.h"

namespace stackmere::commands {

Result<Reply> create_excerpt(CommandContext&, const CommandArgs&) { return not_implemented("create_excerpt"); }
Result<Reply> update_card(CommandContext&, const CommandArgs&) { return not_implemented("update_card"); }
Result<Reply> list_cards(CommandContext&, const CommandArgs&) { return not_implemented("list_cards"); }
Result<Reply> list_document_cards(CommandContext&, const CommandArgs&) { return not_implemented("list_document_cards"); }
Result<Reply> delete_card(CommandContext&, const CommandArgs&) { return not_implemented("delete_card"); }
Result<Reply> restore_card(CommandContext&, const CommandArgs&) { return not_implemented("restore_card"); }
Result<Reply> reparent_card(CommandContext&, const CommandArgs&) { return not_implemented("reparent_card"); }
Result<Reply> set_card_collapsed(CommandContext&, const CommandArgs&) { return not_implemented("set_card_collapsed"); }
Result<Reply> set_card_group(CommandContext&, const CommandArgs&) { return not_implemented("set_card_group"); }
Result<Reply> set_card_position(CommandContext&, const CommandArgs&) { return not_implemented("set_card_position"); }
Result<Reply> set_frame_size(CommandContext&, const CommandArgs&) { return not_implemented("set_frame_size"); }
Result<Reply> tidy_notebook_map(CommandContext&, const CommandArgs&) { return not_implemented("tidy_notebook_map"); }
Result<Reply> search_cards(CommandContext&, const CommandArgs&) { return not_implemented("search_cards"); }
Result<Reply> save_excerpt_image(CommandContext&, const CommandArgs&) { return not_implemented("save_excerpt_image"); }
Result<Reply> create_card_group(CommandContext&, const CommandArgs&) { return not_implemented("create_card_group"); }
Result<Reply> set_card_group_active(CommandContext&, const CommandArgs&) { return not_implemented("set_card_group_active"); }
Result<Reply> set_card_placements(CommandContext&, const CommandArgs&) { return not_implemented("set_card_placements"); }
Result<Reply> add_card_link(CommandContext&, const CommandArgs&) { return not_implemented("add_card_link"); }
Result<Reply> remove_card_link(CommandContext&, const CommandArgs&) { return not_implemented("remove_card_link"); }
Result<Reply> list_card_links(CommandContext&, const CommandArgs&) { return not_implemented("list_card_links"); }
Result<Reply> tag_card(CommandContext&, const CommandArgs&) { return not_implemented("tag_card"); }
Result<Reply> untag_card(CommandContext&, const CommandArgs&) { return not_implemented("untag_card"); }
Result<Reply> list_notebook_tags(CommandContext&, const CommandArgs&) { return not_implemented("list_notebook_tags"); }
Result<Reply> create_canvas_view(CommandContext&, const CommandArgs&) { return not_implemented("create_canvas_view"); }
Result<Reply> update_canvas_view(CommandContext&, const CommandArgs&) { return not_implemented("update_canvas_view"); }
Result<Reply> delete_canvas_view(CommandContext&, const CommandArgs&) { return not_implemented("delete_canvas_view"); }
Result<Reply> list_canvas_views(CommandContext&, const CommandArgs&) { return not_implemented("list_canvas_views"); }

}  // namespace stackmere::commands
