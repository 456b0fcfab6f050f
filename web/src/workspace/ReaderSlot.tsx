// The reader pane's content: the e-book reader for EPUB documents, the PDF
// reader for everything else. Each reader is loaded on first use, and drawn
// at once when its code is in already (reader_code.ts).
import { lazy, Suspense, useState } from "react";
import type { ReaderProps } from "../reader/reader_contract";
import { loadedReader, loadEpubReader, loadPdfReader } from "./reader_code";

const PdfReader = lazy(() => loadPdfReader().then((reader) => ({ default: reader })));
const EpubReader = lazy(() => loadEpubReader().then((reader) => ({ default: reader })));

export function ReaderSlot(props: ReaderProps) {
  const kind = props.document.kind;
  // Chosen once per document: the loaded component and the lazy one are
  // different types to React, and swapping them would mount the reader
  // afresh.
  const [chosen] = useState(() => ({ kind, reader: loadedReader(kind) }));
  const Reader = (chosen.kind === kind ? chosen.reader : null) ?? (kind === "epub" ? EpubReader : PdfReader);
  return (
    <div data-testid="reader-slot" className="h-full min-h-0">
      <Suspense fallback={<p className="p-6 text-sm text-muted-foreground">Opening…</p>}>
        <Reader key={props.document.id} {...props} />
      </Suspense>
    </div>
  );
}
