// Values the bundler writes into the page (vite.config.ts).

/** The file names of the chunks of PDF.js and of the PDF reader's early
 * opening, comma-separated; empty outside a build. */
declare const __PDF_CODE_CHUNKS__: string;
