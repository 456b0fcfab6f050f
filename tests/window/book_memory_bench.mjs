// Benchmark of the real window's web process memory with a real book (not a
// test: it asserts nothing and only prints figures), run by bench.sh (which
// provides the display, the session bus, the driver and a fresh data
// directory). The book is R's reference manual from Debian's r-doc-pdf
// (about 2,400 pages), fetched by the benchmark's own set-up; beside it a
// 10-page book. Every figure is the resident set of the program's
// WebKitWebProcess (the page, its workers and its drawing), each in a fresh
// launch of the program:
//   - a book open (first page drawn, then 3 s): the real book against the
//     10-page one;
//   - a not yet indexed copy of the real book opened: every 0.5 s until
//     `is_document_indexed` is true (the peak from the first page drawn),
//     then 3 s and 15 s after, each against the open figure;
//   - the reader's speed in the same runs: the first page drawn, from the
//     route's change, and from there to indexed.
// With several builds (main's and this one, say) the rounds take them in
// turn, in alternating order, and the figures of each build are printed as
// medians with their ranges, the times of the last build also against the
// first's of the same round. Skips with a message when the book cannot be
// had.
//
// Usage: node book_memory_bench.mjs <driver-url> <driver-pid> <data-home> <rounds> [name=]binary...
//   STACKMERE_BENCH_TIMELINE=1 also prints each indexing run's samples.
import { mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { loadavg } from "node:os";
import path from "node:path";
import { performance } from "node:perf_hooks";

import { webDriver } from "./driver.mjs";
import { ended, programPid, webProcessMemory } from "./web_process_memory.mjs";
import { rReferenceManual } from "../../web/tests/browser/real_books.mjs";
import { buildPdf, pageLines } from "../../web/tests/browser/reader_fixtures.mjs";

const [driverUrl, driverPidText, dataHome, roundsText, ...builds] = process.argv.slice(2);
const driverPid = Number(driverPidText);
const rounds = Number(roundsText) || 3;
const driver = webDriver(driverUrl);
const FIRST_PAGE = '[data-page-number="1"] .textLayer span';
const SAMPLE_MS = 500;
const SETTLE_MS = 3_000;
const LATER_MS = 15_000;
const timeline = process.env.STACKMERE_BENCH_TIMELINE === "1";

const sleep = (time) => new Promise((resolve) => setTimeout(resolve, time));
const load = () => loadavg().map((l) => l.toFixed(1)).join(" ");
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

const named = builds.map((arg) => {
  const at = arg.indexOf("=");
  return at > 0 ? { name: arg.slice(0, at), binary: arg.slice(at + 1) } : { name: arg, binary: arg };
});

function unwrap(envelope, what) {
  if (!envelope.ok) throw new Error(`${what}: ${JSON.stringify(envelope).slice(0, 200)}`);
  return envelope.value;
}

/** Launches `binary`, waits for its page, runs `work(session, program)`, and
 * waits for the program to end. */
async function withProgram(binary, work) {
  const session = await driver.startSession(binary);
  let program = null;
  try {
    for (let i = 0; i < 100 && program === null; i++) {
      program = programPid(driverPid);
      if (program === null) await sleep(100);
    }
    if (program === null) throw new Error(`no process of ${binary} under the driver (${driverPid})`);
    // Bounds for a broken program, not speed checks.
    await driver.setScriptTimeout(session, 900_000);
    await driver.waitForElementText(session, "[data-testid=health]", "ok (schema v22)");
    return await work(session, program);
  } finally {
    await driver.endSession(session);
    if (program !== null) await ended(program);
  }
}

/** Milliseconds, timed in the page, from the route's change to `id`'s
 * document until its first page's text layer is drawn. */
const openDocument = (session, id) =>
  driver.runAsync(
    session,
    `const [path, selector, done] = arguments;
     const started = performance.now();
     history.pushState(null, "", path);
     dispatchEvent(new PopStateEvent("popstate"));
     const drawn = () => document.querySelector(selector) !== null;
     if (drawn()) return done(performance.now() - started);
     const observer = new MutationObserver(() => {
       if (drawn()) { observer.disconnect(); done(performance.now() - started); }
     });
     observer.observe(document.documentElement, { subtree: true, childList: true });`,
    ["/document/" + encodeURIComponent(id), FIRST_PAGE],
  );

const indexed = async (session, id) => unwrap(await driver.invoke(session, "is_document_indexed", { documentId: id }), "is_document_indexed");

async function waitIndexed(session, id) {
  while (!(await indexed(session, id))) await sleep(SAMPLE_MS);
}

const importBook = async (session, file) =>
  unwrap(await driver.invoke(session, "import_documents", { paths: [file] }), "import_documents")[0].document.id;

/** The web process's memory with document `id` open and settled. */
function openRun(binary, id) {
  return withProgram(binary, async (session, program) => {
    const firstPage = await openDocument(session, id);
    await sleep(SETTLE_MS);
    return { firstPage, ...webProcessMemory(program) };
  });
}

/** Opens the not yet indexed document `id` and follows the memory until
 * 15 s after it is indexed; removes the document afterwards. */
function indexRun(binary, id) {
  return withProgram(binary, async (session, program) => {
    const started = performance.now();
    const samples = [];
    const sampler = setInterval(() => samples.push({ at: performance.now() - started, ...webProcessMemory(program) }), SAMPLE_MS);
    try {
      const firstPage = await openDocument(session, id);
      await waitIndexed(session, id);
      const indexedAt = performance.now() - started;
      samples.push({ at: indexedAt, ...webProcessMemory(program) });
      const during = samples.filter((s) => s.at >= firstPage);
      const peak = Math.max(...during.map((s) => s.rss));
      const peakAnonymous = Math.max(...during.map((s) => s.anonymous));
      await sleep(SETTLE_MS);
      const after = webProcessMemory(program);
      await sleep(LATER_MS - SETTLE_MS);
      const later = webProcessMemory(program);
      return { firstPage, indexedAt, peak, peakAnonymous, after, later, samples };
    } finally {
      clearInterval(sampler);
      unwrap(await driver.invoke(session, "remove_document", { id }), "remove_document");
    }
  });
}

const mb = (value) => `${value.toFixed(0)} MB`;
const ratio = (value, base) => `${(value / base).toFixed(2)}×`;
const spread = (values, show) => `${show(median(values))} (${show(Math.min(...values))}–${show(Math.max(...values))})`;

async function main() {
  const book = rReferenceManual();
  if (!book) return;
  const folder = path.join(dataHome, "..", "books");
  mkdirSync(folder, { recursive: true });
  const bytes = readFileSync(book);
  const realFile = path.join(folder, "refman.pdf");
  writeFileSync(realFile, bytes);
  const tenFile = path.join(folder, "ten.pdf");
  writeFileSync(tenFile, buildPdf({ pages: Array.from({ length: 10 }, (_, i) => ({ lines: pageLines("ten", i + 1, 30) })) }));

  // The open figures are of books already indexed, as a book is on every
  // opening but its first.
  const ids = await withProgram(named[0].binary, async (session) => {
    const real = await importBook(session, realFile);
    const ten = await importBook(session, tenFile);
    for (const id of [real, ten]) {
      await openDocument(session, id);
      await waitIndexed(session, id);
    }
    return { real, ten };
  });
  console.log(`real book: ${book}; ${rounds} rounds of ${named.map((b) => b.name).join(", ")}`);

  const results = new Map(named.map((b) => [b.name, []]));
  let copy = 0;
  for (let round = 0; round < rounds; round++) {
    const order = round % 2 === 0 ? named : [...named].reverse();
    for (const { name, binary } of order) {
      const loadBefore = load();
      const ten = await openRun(binary, ids.ten);
      const real = await openRun(binary, ids.real);
      // A copy with its own bytes, so it is a new document that is not indexed.
      const copyFile = path.join(folder, `refman-${++copy}.pdf`);
      writeFileSync(copyFile, Buffer.concat([bytes, Buffer.from(`\n% copy ${copy}\n`)]));
      const fresh = await withProgram(binary, (session) => importBook(session, copyFile));
      const run = await indexRun(binary, fresh);
      const loadAfter = load();
      results.get(name).push({ ten, real, run });
      console.log(
        `round ${round + 1} ${name} (load ${loadBefore} → ${loadAfter}): open ${mb(real.rss)} vs ${mb(ten.rss)} ` +
          `(${ratio(real.rss, ten.rss)}); indexing peak ${mb(run.peak)} (${ratio(run.peak, real.rss)}), ` +
          `3 s after ${mb(run.after.rss)} (${ratio(run.after.rss, real.rss)}), 15 s after ${mb(run.later.rss)} ` +
          `(${ratio(run.later.rss, real.rss)}); anonymous open ${mb(real.anonymous)}, peak ${mb(run.peakAnonymous)}, ` +
          `3 s ${mb(run.after.anonymous)}, 15 s ${mb(run.later.anonymous)}; first page ${run.firstPage.toFixed(0)} ms ` +
          `(indexed book ${real.firstPage.toFixed(0)} ms), open to indexed ${(run.indexedAt / 1000).toFixed(1)} s; ` +
          `web processes ${real.processes}`,
      );
      if (timeline) {
        console.log(`  samples (s: MB): ${run.samples.map((s) => `${(s.at / 1000).toFixed(1)}:${s.rss.toFixed(0)}`).join(" ")}`);
      }
    }
  }

  console.log("\nmedians (ranges) over the rounds:");
  for (const { name } of named) {
    const runs = results.get(name);
    const of = (pick) => runs.map(pick);
    console.log(
      `${name}: open ${spread(of((r) => r.real.rss), mb)}, 10-page ${spread(of((r) => r.ten.rss), mb)}; ` +
        `open/10-page ${spread(of((r) => r.real.rss / r.ten.rss), (v) => v.toFixed(2) + "×")} (aim ≤ 1.5×); ` +
        `against open: peak ${spread(of((r) => r.run.peak / r.real.rss), (v) => v.toFixed(2) + "×")}, ` +
        `3 s after ${spread(of((r) => r.run.after.rss / r.real.rss), (v) => v.toFixed(2) + "×")}, ` +
        `15 s after ${spread(of((r) => r.run.later.rss / r.real.rss), (v) => v.toFixed(2) + "×")} (aim ≤ 1.2×); ` +
        `first page ${spread(of((r) => r.run.firstPage), (v) => v.toFixed(0) + " ms")}, ` +
        `open to indexed ${spread(of((r) => r.run.indexedAt / 1000), (v) => v.toFixed(1) + " s")}`,
    );
  }
  if (named.length > 1) {
    const base = results.get(named[0].name);
    const last = named.at(-1);
    const runs = results.get(last.name);
    const against = (pick) => spread(runs.map((r, i) => pick(r) / pick(base[i])), (v) => v.toFixed(2) + "×");
    console.log(
      `${last.name} against ${named[0].name}, round by round: first page ${against((r) => r.run.firstPage)}, ` +
        `first page of the indexed book ${against((r) => r.real.firstPage)}, open to indexed ${against((r) => r.run.indexedAt)}`,
    );
  }
}

try {
  await main();
} catch (error) {
  console.error(String(error?.stack ?? error));
  process.exit(1);
}
