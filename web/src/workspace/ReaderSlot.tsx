// The reader pane's content: the e-book reader for EPUB documents, the PDF
// reader for everything else. Each reader is loaded on first use.
import { lazy, Suspense } from "react";
import type { ReaderProps } from "../reader/reader_contract";

const PdfReader = lazy(() => import("../reader/pdf/PdfReader").then((m) => ({ default: m.PdfReader })));
const EpubReader = lazy(() => import("../reader/epub/EpubReader").then((m) => ({ default: m.EpubReader })));

export function ReaderSlot(props: ReaderProps) {
  const Reader = props.document.kind === "epub" ? EpubReader : PdfReader;
  return (
    <div data-testid="reader-slot" className="h-full min-h-0">
      <Suspense fallback={<p className="p-6 text-sm text-muted-foreground">Opening…</p>}>
        <Reader key={props.document.id} {...props} />
      </Suspense>
    </div>
  );
}
