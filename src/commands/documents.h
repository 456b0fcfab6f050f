// Documents of the library: import, listing, metadata, covers, chapters: the command bodies of this family.
// Each reads only the arguments its row in documents_rows.cpp declares.
#pragma once

#include "dispatch/command.h"

namespace stackmere::commands {

Result<Reply> get_document(CommandContext& ctx, const CommandArgs& args);
Result<Reply> list_documents(CommandContext& ctx, const CommandArgs& args);
Result<Reply> import_documents(CommandContext& ctx, const CommandArgs& args);
Result<Reply> remove_document(CommandContext& ctx, const CommandArgs& args);
Result<Reply> update_document_meta(CommandContext& ctx, const CommandArgs& args);
Result<Reply> mark_document_opened(CommandContext& ctx, const CommandArgs& args);
Result<Reply> save_document_cover(CommandContext& ctx, const CommandArgs& args);
Result<Reply> list_document_chapters(CommandContext& ctx, const CommandArgs& args);
Result<Reply> set_document_chapters(CommandContext& ctx, const CommandArgs& args);

}  // namespace stackmere::commands
