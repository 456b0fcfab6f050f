// Documents of the library: import, listing, metadata, covers, chapters. Not built yet: each body answers "not implemented yet".
#include "commands/documents.h"

namespace stackmere::commands {

Result<Reply> get_document(CommandContext&, const CommandArgs&) { return not_implemented("get_document"); }
Result<Reply> list_documents(CommandContext&, const CommandArgs&) { return not_implemented("list_documents"); }
Result<Reply> import_documents(CommandContext&, const CommandArgs&) { return not_implemented("import_documents"); }
Result<Reply> remove_document(CommandContext&, const CommandArgs&) { return not_implemented("remove_document"); }
Result<Reply> update_document_meta(CommandContext&, const CommandArgs&) { return not_implemented("update_document_meta"); }
Result<Reply> mark_document_opened(CommandContext&, const CommandArgs&) { return not_implemented("mark_document_opened"); }
Result<Reply> save_document_cover(CommandContext&, const CommandArgs&) { return not_implemented("save_document_cover"); }
Result<Reply> list_document_chapters(CommandContext&, const CommandArgs&) { return not_implemented("list_document_chapters"); }
Result<Reply> set_document_chapters(CommandContext&, const CommandArgs&) { return not_implemented("set_document_chapters"); }

}  // namespace stackmere::commands
