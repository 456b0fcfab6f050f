// Benchmark of the library screen (not a test: it asserts nothing and only
// prints its numbers): a library of 1,000 documents, each with a cover, in a
// fresh `stackmere --serve`; the time to the first paint of the full shelf,
// and the time from a keystroke in the filter to the next frame showing its
// result.
//
//   npm run bench:browser            (STACKMERE_BINARY, STACKMERE_CHROMIUM as for the suite)
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { deflateSync } from "node:zlib";
import { launchBrowser, resolveBinary, startBackend } from "./harness.mjs";
import { pdfBytes } from "./library_fixtures.mjs";

const DOCUMENTS = Number(process.env.BENCH_DOCUMENTS ?? 1000);
const BATCH = 100;
const ROUNDS = 5;

// ---- a small valid PNG, made without any image library ----------------------------

const CRC_TABLE = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});

function crc32(bytes) {
  let c = 0xffffffff;
  for (const b of bytes) c = CRC_TABLE[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function chunk(type, data) {
  const head = Buffer.alloc(8);
  head.writeUInt32BE(data.length, 0);
  head.write(type, 4, "latin1");
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), data])), 0);
  return Buffer.concat([head, data, crc]);
}

/** A `width` × `height` PNG of one colour with a darker band. */
function pngBytes(width, height, [r, g, b]) {
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header.set([8, 2, 0, 0, 0], 8); // 8-bit RGB
  const rows = Buffer.alloc((width * 3 + 1) * height);
  for (let y = 0; y < height; y++) {
    const band = y > height * 0.3 && y < height * 0.45 ? 0.6 : 1;
    for (let x = 0; x < width; x++) rows.set([r * band, g * band, b * band], y * (width * 3 + 1) + 1 + x * 3);
  }
  const signature = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
  return Buffer.concat([signature, chunk("IHDR", header), chunk("IDAT", deflateSync(rows)), chunk("IEND", Buffer.alloc(0))]);
}

// ---- the library ------------------------------------------------------------------------

async function fillLibrary(app) {
  const dir = mkdtempSync(join(tmpdir(), "stackmere-library-bench-"));
  try {
    for (let start = 0; start < DOCUMENTS; start += BATCH) {
      const paths = [];
      for (let i = start; i < Math.min(DOCUMENTS, start + BATCH); i++) {
        const path = join(dir, `Book number ${i} (Author ${i % 37}).pdf`);
        writeFileSync(path, pdfBytes({ text: `bench book ${i}` }));
        paths.push(path);
      }
      const results = await app.invoke("import_documents", { paths });
      for (const [offset, { document }] of results.entries()) {
        const i = start + offset;
        await app.invoke("update_document_meta", { id: document.id, authors: `Author ${i % 37}`, pageCount: 100 + i });
        const png = pngBytes(90, 120, [60 + (i % 5) * 30, 90 + (i % 7) * 15, 128 + (i % 3) * 30]);
        await app.invoke("save_document_cover", { id: document.id, png: [...png] });
      }
    }
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

/** Milliseconds from the start of navigation until the frame after the
 * whole shelf is in the document. */
async function firstPaint(page, app) {
  await page.goto("about:blank");
  await page.goto(app.pageUrl("/library"), { waitUntil: "commit" });
  return page.evaluate(
    (count) =>
      new Promise((resolve) => {
        const check = () => {
          if (document.querySelectorAll('[data-testid="document-card"]').length >= count) {
            requestAnimationFrame(() => requestAnimationFrame(() => resolve(performance.now())));
          } else {
            requestAnimationFrame(check);
          }
        };
        check();
      }),
    DOCUMENTS,
  );
}

/** Milliseconds from typing `key` into the filter to the frame after the
 * count changed. */
async function keystroke(page, key) {
  const field = page.getByLabel("Filter documents");
  await field.focus();
  const measuring = page.evaluate(
    () =>
      new Promise((resolve) => {
        const count = document.querySelector('[data-testid="filter-count"]');
        const before = count.textContent;
        let started = 0;
        document.addEventListener("keydown", () => (started = performance.now()), { once: true, capture: true });
        const observer = new MutationObserver(() => {
          if (count.textContent === before) return;
          observer.disconnect();
          requestAnimationFrame(() => requestAnimationFrame(() => resolve(performance.now() - started)));
        });
        observer.observe(count, { characterData: true, childList: true, subtree: true });
      }),
  );
  try {
    await page.keyboard.press(key);
  } catch (error) {
    measuring.catch(() => {});
    throw error;
  }
  return measuring;
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const ms = (value) => `${value.toFixed(1)} ms`;

const here = dirname(fileURLToPath(import.meta.url));
const app = await startBackend(resolveBinary(join(here, "..", "..")));
const chromium = await launchBrowser(process.env.STACKMERE_CHROMIUM ?? "/usr/bin/chromium");
try {
  console.log(`filling a library of ${DOCUMENTS} documents with covers…`);
  await fillLibrary(app);
  const page = await (await chromium.browser.newContext({ viewport: { width: 1440, height: 900 } })).newPage();
  page.on("crash", () => console.log("the page crashed"));
  page.on("close", () => console.log("the page closed"));
  chromium.browser.on("disconnected", () => console.log("the browser went away"));
  page.on("pageerror", (error) => console.log("page error:", error.message));
  const paints = [];
  const narrowing = [];
  const widening = [];
  console.log("measuring…");
  for (let round = 0; round < ROUNDS; round++) {
    paints.push(await firstPaint(page, app));
    narrowing.push(await keystroke(page, "7"));
    widening.push(await keystroke(page, "Backspace"));
  }
  console.log(`first paint of the shelf (${DOCUMENTS} cards): median ${ms(median(paints))}, all ${paints.map(ms).join(", ")}`);
  console.log(`filter keystroke, narrowing: median ${ms(median(narrowing))}, all ${narrowing.map(ms).join(", ")}`);
  console.log(`filter keystroke, widening back: median ${ms(median(widening))}, all ${widening.map(ms).join(", ")}`);
} finally {
  await chromium.close();
  await app.stop();
}
