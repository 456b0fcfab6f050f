// The Data section's two operations and the notebook's Markdown export:
// a native dialog, then the command, with the outcome in a notice. A
// cancelled dialog is no failure and shows nothing. A failed backup or
// restore offers "Retry" with the same path, under the same guard.
import { toast } from "sonner";
import { call, notifyOperationFailed, openDialog, saveDialog } from "../ipc";
import type { ExclusiveOperation } from "../lib/exclusive_operation";

/** "stackmere-backup-2026-01-15.zip": today's date in UTC, not local. */
export function backupFileName(now: Date = new Date()): string {
  return `stackmere-backup-${now.toISOString().slice(0, 10)}.zip`;
}

/** The proposed name of a notebook's export; the title is kept as it is. */
export function markdownFileName(title: string | undefined): string {
  return (title ?? "notebook") + ".md";
}

const BACKUP_FILTER = [{ name: "Backup", extensions: ["zip"] }];

async function writeBackup(guard: ExclusiveOperation, dest: string): Promise<void> {
  try {
    await call("export_backup", { dest });
    toast.success("Backup exported");
  } catch (error) {
    notifyOperationFailed("backup", error, () => void guard.run("export", () => writeBackup(guard, dest)));
  }
}

async function stageRestore(guard: ExclusiveOperation, src: string): Promise<void> {
  try {
    await call("import_backup", { src });
    toast.success("Backup staged — restart the app to apply it");
  } catch (error) {
    notifyOperationFailed("restore", error, () => void guard.run("restore", () => stageRestore(guard, src)));
  }
}

export function exportBackup(guard: ExclusiveOperation): Promise<void> {
  return guard
    .run("export", async () => {
      const dest = await saveDialog({ defaultPath: backupFileName(), filters: BACKUP_FILTER });
      if (dest !== null) await writeBackup(guard, dest);
    })
    .then(() => undefined);
}

export function restoreBackup(guard: ExclusiveOperation): Promise<void> {
  return guard
    .run("restore", async () => {
      const chosen = await openDialog({ multiple: false, filters: BACKUP_FILTER });
      const src = chosen?.[0];
      if (src !== undefined) await stageRestore(guard, src);
    })
    .then(() => undefined);
}

/** No guard: a second click while one export runs starts another. */
export async function exportNotebookMarkdown(notebookId: string, title: string | undefined): Promise<void> {
  const dest = await saveDialog({ defaultPath: markdownFileName(title), filters: [{ name: "Markdown", extensions: ["md"] }] });
  if (dest === null) return;
  try {
    await call("export_notebook_markdown", { notebookId, dest });
    toast.success("Notebook exported");
  } catch (error) {
    notifyOperationFailed("export", error);
  }
}
