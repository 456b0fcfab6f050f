// Backup archive, staged restore and Markdown export. Not built yet: each body answers "not implemented yet".
#include "commands/backup.h"

namespace stackmere::commands {

Result<Reply> export_backup(CommandContext&, const CommandArgs&) { return not_implemented("export_backup"); }
Result<Reply> import_backup(CommandContext&, const CommandArgs&) { return not_implemented("import_backup"); }
Result<Reply> export_notebook_markdown(CommandContext&, const CommandArgs&) { return not_implemented("export_notebook_markdown"); }

}  // namespace stackmere::commands
