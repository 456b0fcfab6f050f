// The settings screen's Data section: a backup to one zip, a restore staged
// for the next start, and where the data lives.
import { useQuery } from "@tanstack/react-query";
import { DatabaseBackup, LoaderCircle, Upload } from "lucide-react";
import { useState } from "react";
import { queries } from "../ipc";
import { createExclusiveOperation } from "../lib/exclusive_operation";
import { SettingsSection } from "../ui/settings_section";
import { Button } from "../ui/button";
import { exportBackup, restoreBackup } from "./data_actions";

export function DataSection() {
  const [running, setRunning] = useState<string | null>(null);
  // One guard for the screen's lifetime; a retry from a notice runs under it.
  const [guard] = useState(() => createExclusiveOperation(setRunning));
  const paths = useQuery(queries.dataPaths());
  return (
    <SettingsSection title="Data" description="Everything is stored locally. A backup is one zip: database plus files.">
      <div className="flex flex-wrap gap-2">
        <Button variant="outline" size="sm" disabled={running !== null} onClick={() => void exportBackup(guard)}>
          {running === "export" ? <LoaderCircle className="animate-spin" /> : <DatabaseBackup />}
          {running === "export" ? "Exporting…" : "Export backup…"}
        </Button>
        <Button variant="outline" size="sm" disabled={running !== null} onClick={() => void restoreBackup(guard)}>
          {running === "restore" ? <LoaderCircle className="animate-spin" /> : <Upload />}
          {running === "restore" ? "Staging restore…" : "Restore backup…"}
        </Button>
      </div>
      {paths.data && (
        <p className="mt-3 font-mono text-[11px] break-all text-muted-foreground" data-testid="data-dir">
          {paths.data.dataDir}
        </p>
      )}
    </SettingsSection>
  );
}
