// The reader pane's content: the e-book reader for EPUB documents, the PDF
// reader for everything else. Each reader's code is loaded on first use and
// drawn as soon as it is in (PaneCode.tsx, reader_code.ts).
//
// A reader whose code is already in when the pane first appears (the entry
// started loading it) is still drawn one render later, in a render of its
// own: drawn with the workspace's first full render, the reader's mount
// made that one task of the page the longest before the book's first page.
// The book itself is being opened meanwhile (pdf_preopen.ts).
import { useDeferredValue } from "react";
import type { ReaderProps } from "../reader/reader_contract";
import { PaneCode } from "./PaneCode";
import { epubReaderCode, pdfReaderCode } from "./reader_code";

export function ReaderSlot(props: ReaderProps) {
  const mounted = useDeferredValue(true, false);
  return (
    <div data-testid="reader-slot" className="h-full min-h-0">
      <PaneCode code={props.document.kind === "epub" ? epubReaderCode : pdfReaderCode} waitingText="Opening…">
        {(Reader) => (mounted ? <Reader key={props.document.id} {...props} /> : <p className="p-6 text-sm text-muted-foreground">Opening…</p>)}
      </PaneCode>
    </div>
  );
}
