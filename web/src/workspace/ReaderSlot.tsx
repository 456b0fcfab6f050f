// The reader pane's content: the e-book reader for EPUB documents, the PDF
// reader for everything else. Each reader's code is loaded on first use and
// drawn as soon as it is in (PaneCode.tsx, reader_code.ts).
import type { ReaderProps } from "../reader/reader_contract";
import { PaneCode } from "./PaneCode";
import { epubReaderCode, pdfReaderCode } from "./reader_code";

export function ReaderSlot(props: ReaderProps) {
  return (
    <div data-testid="reader-slot" className="h-full min-h-0">
      <PaneCode code={props.document.kind === "epub" ? epubReaderCode : pdfReaderCode} waitingText="Opening…">
        {(Reader) => <Reader key={props.document.id} {...props} />}
      </PaneCode>
    </div>
  );
}
