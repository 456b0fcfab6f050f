// Reading position, page-text index and reading activity. Not built yet: each body answers "not implemented yet".
#include "commands/reading.h"

namespace stackmere::commands {

Result<Reply> update_reading_position(CommandContext&, const CommandArgs&) { return not_implemented("update_reading_position"); }
Result<Reply> reset_reading_progress(CommandContext&, const CommandArgs&) { return not_implemented("reset_reading_progress"); }
Result<Reply> index_document_content(CommandContext&, const CommandArgs&) { return not_implemented("index_document_content"); }
Result<Reply> is_document_indexed(CommandContext&, const CommandArgs&) { return not_implemented("is_document_indexed"); }
Result<Reply> search_document_content(CommandContext&, const CommandArgs&) { return not_implemented("search_document_content"); }
Result<Reply> record_reading_session(CommandContext&, const CommandArgs&) { return not_implemented("record_reading_session"); }
Result<Reply> reading_activity(CommandContext&, const CommandArgs&) { return not_implemented("reading_activity"); }
Result<Reply> reading_day_detail(CommandContext&, const CommandArgs&) { return not_implemented("reading_day_detail"); }

}  // namespace stackmere::commands
