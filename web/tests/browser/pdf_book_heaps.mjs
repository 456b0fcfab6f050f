// Where the renderer's memory goes over time while the reader indexes the
// real book of pdf_book.bench.mjs: every half second from the first page
// drawn until 15 s after the book is indexed, the renderer's resident set
// and each thread's script heap, then once more after a forced collection of
// every heap. Not a test and not a benchmark (it compares nothing): a
// timeline to read beside the benchmark's figures.
//
//   node tests/browser/pdf_book_heaps.mjs   (STACKMERE_BINARY, STACKMERE_CHROMIUM as for the suite)
import { readFileSync } from "node:fs";
import { binary, withBrowser } from "./bench_support.mjs";
import { startBackend } from "./harness.mjs";
import { rReferenceManual } from "./real_books.mjs";
import { importInNotebook } from "./reader_fixtures.mjs";
import { rendererMb, threadHeaps } from "./renderer_memory.mjs";

const SAMPLE_MS = 500;
const LATER_MS = 15_000;
const sleep = (time) => new Promise((resolve) => setTimeout(resolve, time));

const book = rReferenceManual();
if (!book) process.exit(0);

const app = await startBackend(binary);
try {
  await withBrowser(async ({ browser }) => {
    const { notebook, document } = await importInNotebook(app, "refman.pdf", readFileSync(book));
    const context = await browser.newContext({ viewport: { width: 1440, height: 900 } });
    const page = await context.newPage();
    const heaps = await threadHeaps(page);
    const started = Date.now();
    const line = async (what) => {
      const seconds = ((Date.now() - started) / 1000).toFixed(1).padStart(6);
      console.log(`${seconds} s  ${what.padEnd(9)} renderer ${(await rendererMb(browser)).toFixed(0)} MB; ${await heaps.read()}`);
    };
    await page.goto(app.pageUrl(`/notebook/${notebook.id}?doc=${document.id}&view=reader`), { waitUntil: "commit" });
    await page.locator('[data-page-number="1"] .textLayer span').first().waitFor({ state: "attached", timeout: 180_000 });
    await line("drawn");
    while (!(await app.invoke("is_document_indexed", { documentId: document.id }))) {
      await line("indexing");
      await sleep(SAMPLE_MS);
    }
    await line("indexed");
    for (const indexed = Date.now(); Date.now() - indexed < LATER_MS; await sleep(SAMPLE_MS)) await line("after");
    await heaps.collect();
    await sleep(1_000);
    await line("collected");
    await context.close();
  });
} finally {
  await app.stop();
}
