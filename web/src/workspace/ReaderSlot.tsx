// The reader pane: the one place the workspace mounts a reader. Until the
// readers exist it names the document and says so, with no stand-in content.
import { BookOpen } from "lucide-react";
import type { ReaderProps } from "./reader_contract";

export function ReaderSlot({ document }: ReaderProps) {
  return (
    <div data-testid="reader-slot" className="flex h-full flex-col items-center justify-center gap-3 p-8 text-center">
      <BookOpen className="size-8 text-muted-foreground" strokeWidth={1.5} />
      <h2 className="max-w-md text-base font-semibold">{document.title}</h2>
      <p className="text-sm text-muted-foreground">The reader is not built yet.</p>
    </div>
  );
}
