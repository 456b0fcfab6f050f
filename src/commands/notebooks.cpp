// Notebooks and which documents they hold. Not built yet: each body answers "not implemented yet".
#include "commands/notebooks.h"

namespace stackmere::commands {

Result<Reply> create_notebook(CommandContext&, const CommandArgs&) { return not_implemented("create_notebook"); }
Result<Reply> rename_notebook(CommandContext&, const CommandArgs&) { return not_implemented("rename_notebook"); }
Result<Reply> delete_notebook(CommandContext&, const CommandArgs&) { return not_implemented("delete_notebook"); }
Result<Reply> list_notebooks(CommandContext&, const CommandArgs&) { return not_implemented("list_notebooks"); }
Result<Reply> attach_document_to_notebook(CommandContext&, const CommandArgs&) { return not_implemented("attach_document_to_notebook"); }
Result<Reply> detach_document_from_notebook(CommandContext&, const CommandArgs&) { return not_implemented("detach_document_from_notebook"); }
Result<Reply> list_notebook_documents(CommandContext&, const CommandArgs&) { return not_implemented("list_notebook_documents"); }
Result<Reply> resolve_document_notebook(CommandContext&, const CommandArgs&) { return not_implemented("resolve_document_notebook"); }

}  // namespace stackmere::commands
