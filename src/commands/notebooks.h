// Notebooks and which documents they hold: the command bodies of this family.
// Each reads only the arguments its row in notebooks_rows.cpp declares.
#pragma once

#include "dispatch/command.h"

namespace stackmere::commands {

Result<Reply> create_notebook(CommandContext& ctx, const CommandArgs& args);
Result<Reply> rename_notebook(CommandContext& ctx, const CommandArgs& args);
Result<Reply> delete_notebook(CommandContext& ctx, const CommandArgs& args);
Result<Reply> list_notebooks(CommandContext& ctx, const CommandArgs& args);
Result<Reply> attach_document_to_notebook(CommandContext& ctx, const CommandArgs& args);
Result<Reply> detach_document_from_notebook(CommandContext& ctx, const CommandArgs& args);
Result<Reply> list_notebook_documents(CommandContext& ctx, const CommandArgs& args);
Result<Reply> resolve_document_notebook(CommandContext& ctx, const CommandArgs& args);

}  // namespace stackmere::commands
