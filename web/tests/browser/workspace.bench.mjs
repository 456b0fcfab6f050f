// Benchmark of the notebook workspace in split view, the reader beside the
// map (not a test: it asserts nothing and only prints its numbers), in a
// fresh `stackmere --serve`. Two books, made here: a PDF of BENCH_PAGES
// pages and an EPUB of 40 sections; for each, a notebook of BENCH_CARDS
// excerpts spread over the whole book (a tree of ten roots, as a map grows)
// against a notebook of 10 excerpts of the same book. Each gesture is timed
// from the press to the frame after its result is on screen, and the
// longest main-thread task while it ran is read from Chromium's trace:
//   - selecting a card on the map;
//   - an excerpt captured from the reader (until the header counts it);
//   - deleting a card on the map and its Undo;
//   - the header's tag filter on and off;
//   - the study tabs: Excerpts, then Map again; Ask, then Map again;
//   - a card's double-click on the map, until the reader shows its place.
// Medians of BENCH_ROUNDS (3) openings of each notebook, the small and the
// big one in turn; BENCH_BOOKS=pdf or epub runs one book only. BENCH_PROFILE=1 also prints, per gesture, the functions with the
// most self time at the big size (the sampling profiler). With
// STACKMERE_BASE_BINARY, that build runs too, in its own backend seeded
// alike, the two builds taking turns round by round (which goes first
// alternates), and each prints its own table.
//
//   node tests/browser/workspace.bench.mjs   (STACKMERE_BINARY, STACKMERE_CHROMIUM as for the suite)
//   STACKMERE_BASE_BINARY=/path/to/other/stackmere node tests/browser/workspace.bench.mjs
import { binary, median, printProfile, withBrowser } from "./bench_support.mjs";
import { startBackend } from "./harness.mjs";
import { buildEpub, buildPdf, importInNotebook } from "./reader_fixtures.mjs";

const BIG = Number(process.env.BENCH_CARDS ?? 10_000);
const SMALL = 10;
const PAGES = Number(process.env.BENCH_PAGES ?? 2_000);
const SECTIONS = 40;
const PARAGRAPHS = 25;
const ROUNDS = Number(process.env.BENCH_ROUNDS ?? 3);
/** Which books: "pdf", "epub" or both (the default), comma-separated. */
const BOOKS = (process.env.BENCH_BOOKS ?? "pdf,epub").split(",");
const PROFILE = process.env.BENCH_PROFILE === "1";
const IN_FLIGHT = 8;
const TRACE_CATEGORIES = ["devtools.timeline", "disabled-by-default-devtools.timeline", "toplevel"];

const words = "alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu nu xi omicron pi rho sigma tau upsilon".split(" ");
const paragraphText = (s, p) => `Section ${s + 1} paragraph ${p + 1} ` + Array.from({ length: 40 }, (_, i) => words[(i + p) % words.length]).join(" ");

function pdfBook() {
  const pages = Array.from({ length: PAGES }, (_, i) => ({
    lines: Array.from({ length: 6 }, (_, l) => `Bench page ${i + 1} line ${l + 1} ${words.slice(l, l + 6).join(" ")}`),
  }));
  return buildPdf({ pages });
}

function epubBook() {
  const sections = Array.from({ length: SECTIONS }, (_, s) => ({
    id: `s${s + 1}`,
    title: `Section ${s + 1}`,
    body: `<h2>Section ${s + 1}</h2>` + Array.from({ length: PARAGRAPHS }, (_, p) => `<p>${paragraphText(s, p)}</p>`).join(""),
  }));
  return buildEpub({
    title: "Workspace bench book",
    identifier: "workspace-bench-" + Date.now(),
    author: "Bench",
    sections,
    toc: sections.map((s) => ({ label: s.title, href: `${s.id}.xhtml` })),
  });
}

/** Where excerpt `i` of `count` lies: spread evenly over the book, the
 * first cards (the map's roots) far apart. */
function pdfAnchor(i) {
  const page = 1 + ((i * 997) % PAGES);
  const line = i % 6;
  return { page, anchor: { kind: "pdf", page, rects: [{ x: 0.1, y: (80 + line * 28 - 16) / 792, w: 0.6, h: 20 / 792 }], quote: { exact: `line ${line + 1}` } } };
}

function epubAnchor(i) {
  const spot = (i * 997) % (SECTIONS * PARAGRAPHS * 10);
  const s = Math.floor(spot / (PARAGRAPHS * 10));
  const p = Math.floor(spot / 10) % PARAGRAPHS;
  const offset = (spot % 10) * 24;
  const cfi = `epubcfi(/6/${2 * (s + 1)}!/4/${2 * (p + 2)},/1:${offset},/1:${offset + 12})`;
  return { page: s + 1, anchor: { kind: "epub", cfi, label: `Section ${s + 1}`, quote: { exact: paragraphText(s, p).slice(offset, offset + 12) } } };
}

/** A notebook holding `document` and `count` of its excerpts in a tree of
 * ten roots, one in ten tagged "alpha"; answers it with each card's page. */
async function seedNotebook(app, document, count, place) {
  const notebook = await app.invoke("create_notebook", { title: `Bench ${document.kind} ${count} ${Date.now()}` });
  await app.invoke("attach_document_to_notebook", { notebookId: notebook.id, documentId: document.id });
  const ids = [];
  const pages = new Map();
  for (let start = 0; start < count; start += IN_FLIGHT) {
    const made = [];
    for (let i = start; i < Math.min(count, start + IN_FLIGHT); i++) {
      const { page, anchor } = place(i);
      made.push(
        app
          .invoke("create_excerpt", { notebookId: notebook.id, documentId: document.id, anchor: JSON.stringify(anchor), excerptText: anchor.quote.exact + " " + i, color: "yellow" })
          .then((card) => {
            pages.set(card.id, page);
            return card;
          }),
      );
    }
    for (const card of await Promise.all(made)) ids.push(card.id);
  }
  for (let start = 10; start < count; start += 500) {
    const members = [];
    for (let i = start; i < Math.min(count, start + 500); i++) members.push({ id: ids[i], parentCardId: ids[Math.floor((i - 10) / 4)], sortOrder: i, x: null, y: null });
    await app.invoke("set_card_placements", { notebookId: notebook.id, members });
  }
  for (let start = 0; start < count; start += 10 * IN_FLIGHT) {
    const tagged = [];
    for (let i = start; i < Math.min(count, start + 10 * IN_FLIGHT); i += 10) tagged.push(app.invoke("tag_card", { cardId: ids[i], name: "alpha" }));
    await Promise.all(tagged);
  }
  return { notebook, document, count, pages };
}

/** The longest task of the page's main thread in a trace, in ms. */
function longestTask(trace) {
  const events = JSON.parse(trace.toString()).traceEvents;
  const main = new Set(events.filter((e) => e.name === "thread_name" && e.args?.name === "CrRendererMain").map((e) => `${e.pid}:${e.tid}`));
  let longest = 0;
  for (const e of events) {
    if (e.ph === "X" && (e.name === "RunTask" || e.name === "ThreadControllerImpl::RunTask") && main.has(`${e.pid}:${e.tid}`)) longest = Math.max(longest, e.dur / 1000);
  }
  return longest;
}

/**
 * Times `act` from its first press (or, for a press inside a book frame, from
 * just before it) until `done` holds in the page and two frames have
 * passed; answers {took, longest} in ms, both -1 when `done` did not come
 * about within 20 s.
 */
async function timed(session, act, done, arg = null) {
  const { page, browser, cdp } = session;
  await page.evaluate(() => {
    window.__pressed = 0;
    const note = () => (window.__pressed ||= performance.now());
    for (const type of ["pointerdown", "keydown"]) window.addEventListener(type, note, { capture: true, once: true });
  });
  await browser.startTracing(page, { categories: TRACE_CATEGORIES });
  if (cdp) await cdp.send("Profiler.start");
  const armed = await page.evaluate(() => performance.now());
  await act();
  const seen = await page.waitForFunction(done, arg, { polling: "raf", timeout: 20_000 }).then(
    () => true,
    () => false,
  );
  if (!seen) {
    if (cdp) await cdp.send("Profiler.stop");
    await browser.stopTracing();
    console.log("a gesture's result was not seen in 20 s; left out");
    return { took: -1, longest: -1, profile: null };
  }
  const took = await page.evaluate(
    (since) => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(() => resolve(performance.now() - (window.__pressed || since))))),
    armed,
  );
  const profile = cdp ? (await cdp.send("Profiler.stop")).profile : null;
  const longest = longestTask(await browser.stopTracing());
  return { took, longest, profile };
}

const cardCount = (n) => [...document.querySelectorAll('[data-testid="workspace"] span')].some((s) => s.textContent === `${n} cards`);

/** A drawn card node other than the selected one, with a page other than
 * `avoid`; waits for one while the map draws. */
async function pickCard(page, seeded, avoid = null) {
  for (let tries = 0; tries < 50; tries++) {
    // Only a node whose middle is its own on screen: a click there reaches it.
    const ids = await page.evaluate(() =>
      [...document.querySelectorAll(".react-flow__node:not(.selected)")]
        .filter((node) => {
          const r = node.getBoundingClientRect();
          return document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2)?.closest(".react-flow__node") === node;
        })
        .map((node) => node.dataset.id),
    );
    const id = ids.find((id) => seeded.pages.has(id) && seeded.pages.get(id) !== avoid) ?? ids.find((id) => seeded.pages.has(id));
    if (id) return id;
    await page.waitForTimeout(200);
  }
  await page.screenshot({ path: "/tmp/workspace-bench-no-card.png" });
  throw new Error("no card of the notebook to click on the map (screenshot /tmp/workspace-bench-no-card.png)");
}

async function cardNode(page, id) {
  return page.locator(`.react-flow__node[data-id="${id}"]`).boundingBox();
}

/** Opens the notebook in split view and waits for the map's cards and the reader's first page. */
async function openSplit(page, app, seeded) {
  await page.goto(app.pageUrl(`/notebook/${seeded.notebook.id}?doc=${seeded.document.id}&view=split`));
  await page.locator('[data-testid="card-node"]').first().waitFor({ timeout: 120_000 });
  if (seeded.document.kind === "epub") await page.locator('input[aria-label^="Book progress"]').waitFor({ timeout: 60_000 });
  else await page.locator(".textLayer span").first().waitFor({ timeout: 60_000 });
  // The map's pane is narrow beside the reader: zoomed out, it shows cards enough to click.
  await page.waitForTimeout(1000);
  for (let i = 0; i < 2; i++) {
    await page.getByRole("button", { name: "Zoom out", exact: true }).last().click();
    await page.waitForTimeout(300);
  }
  await page.waitForTimeout(1000);
}

const GESTURES = ["select", "excerpt", "delete", "undo", "tag on", "tag off", "Excerpts tab", "Map tab", "Ask tab", "Map after Ask", "jump"];

async function bookFrame(page) {
  for (let i = 0; i < 100; i++) {
    for (const frame of page.frames()) {
      if (frame === page.mainFrame()) continue;
      if (await frame.evaluate(() => document.querySelector("p") !== null).catch(() => false)) return frame;
    }
    await page.waitForTimeout(100);
  }
  throw new Error("no book frame");
}

/** Every gesture once on the opened notebook; answers {gesture: {took, longest}}. */
async function gestures(session, seeded) {
  const { page } = session;
  const out = {};
  const keep = (name, result) => {
    out[name] = result;
    if (result.took < 0) console.log(`  (${name}, ${seeded.count} cards: left out)`);
    if (result.profile) printProfile(result.profile, { title: `profile of "${name}":`, top: 12 });
  };
  // Read from the header: each opening adds one excerpt to the notebook.
  let count = await page.evaluate(() => {
    const label = [...document.querySelectorAll('[data-testid="workspace"] span')].find((s) => /^\d+ cards$/.test(s.textContent));
    return Number.parseInt(label.textContent, 10);
  });

  // Selecting a card on the map.
  const chosen = await pickCard(page, seeded);
  const box = await cardNode(page, chosen);
  keep(
    "select",
    await timed(session, () => page.mouse.click(box.x + box.width / 2, box.y + box.height / 2), (id) => document.querySelector(`.react-flow__node[data-id="${id}"]`)?.classList.contains("selected"), chosen),
  );

  // An excerpt from the reader.
  if (seeded.document.kind === "pdf") {
    await page.evaluate(() => {
      const span = [...document.querySelectorAll(".textLayer span")].find((s) => s.textContent.includes("line 3"));
      const text = span.firstChild;
      const range = document.createRange();
      range.setStart(text, text.data.indexOf("line 3"));
      range.setEnd(text, text.data.indexOf("line 3") + "line 3".length);
      getSelection().removeAllRanges();
      getSelection().addRange(range);
      span.dispatchEvent(new MouseEvent("mouseup", { bubbles: true }));
    });
    await page.getByTestId("selection-popover").waitFor();
    keep("excerpt", await timed(session, () => page.keyboard.press("1"), cardCount, count + 1));
  } else {
    const frame = await bookFrame(page);
    await frame.evaluate(() => {
      const p = document.querySelectorAll("p")[1];
      const text = p.firstChild;
      const range = document.createRange();
      range.setStart(text, 0);
      range.setEnd(text, 9);
      getSelection().removeAllRanges();
      getSelection().addRange(range);
      p.dispatchEvent(new MouseEvent("mouseup", { bubbles: true }));
    });
    await page.getByTestId("selection-popover").waitFor();
    keep("excerpt", await timed(session, () => frame.press("body", "1"), cardCount, count + 1));
  }
  count += 1;
  await page.waitForTimeout(800);

  // Deleting a card on the map, and Undo.
  const doomed = await pickCard(page, seeded);
  const doomedBox = await cardNode(page, doomed);
  for (let tries = 0; tries < 5; tries++) {
    await page.mouse.click(doomedBox.x + doomedBox.width / 2, doomedBox.y + doomedBox.height / 2);
    const picked = await page
      .waitForFunction((id) => document.querySelector(`.react-flow__node[data-id="${id}"]`)?.classList.contains("selected"), doomed, { timeout: 3000 })
      .then(() => true, () => false);
    if (picked) break;
  }
  await page.waitForTimeout(500);
  keep("delete", await timed(session, () => page.keyboard.press("Delete"), cardCount, count - 1));
  await page.waitForTimeout(800);
  keep("undo", await timed(session, () => page.keyboard.press("Control+z"), cardCount, count));
  await page.waitForTimeout(800);

  // The header's tag filter.
  const filterTo = async (name, label) => {
    await page.getByRole("button", { name: "Filter cards by tag" }).click();
    const item = page.getByRole("menuitemradio", { name });
    await item.waitFor();
    const itemBox = await item.boundingBox();
    return timed(
      session,
      () => page.mouse.click(itemBox.x + itemBox.width / 2, itemBox.y + itemBox.height / 2),
      (text) => !document.querySelector('[role="menu"]') && document.querySelector('button[aria-label="Filter cards by tag"]')?.textContent === text,
      label,
    );
  };
  keep("tag on", await filterTo("#alpha", "#alpha"));
  await page.waitForTimeout(800);
  keep("tag off", await filterTo("All tags", "All tags"));
  await page.waitForTimeout(800);

  // The study tabs.
  // Shown, not merely in the page: a build may keep a tab's content mounted, hidden, behind another.
  const tab = (name, shown) => timed(session, () => page.getByRole("tab", { name }).click(), shown);
  const mapShown = () => [...document.querySelectorAll('[data-testid="card-node"]')].some((node) => node.checkVisibility());
  keep("Excerpts tab", await tab("Excerpts", () => [...document.querySelectorAll('[data-testid="excerpt-entry"]')].some((entry) => entry.checkVisibility())));
  await page.waitForTimeout(500);
  keep("Map tab", await tab("Map", mapShown));
  await page.waitForTimeout(800);
  keep("Ask tab", await tab("Ask", () => (document.querySelector('[role="tabpanel"][data-state="active"]')?.childElementCount ?? 0) > 0 && document.querySelector('[role="tab"][data-state="active"]')?.textContent === "Ask"));
  await page.waitForTimeout(500);
  keep("Map after Ask", await tab("Map", mapShown));
  await page.waitForTimeout(800);

  // A card's source, from the map.
  if (seeded.document.kind === "pdf") {
    const now = Number(await page.locator('input[aria-label^="Page "]').inputValue());
    const target = await pickCard(page, seeded, now);
    const targetBox = await cardNode(page, target);
    keep(
      "jump",
      await timed(
        session,
        () => page.mouse.dblclick(targetBox.x + targetBox.width / 2, targetBox.y + targetBox.height / 2),
        (p) => document.querySelector('input[aria-label^="Page "]')?.value === String(p) && document.querySelector(`[data-page-number="${p}"] canvas`) !== null,
        seeded.pages.get(target),
      ),
    );
  } else {
    const before = await page.locator('input[aria-label^="Book progress"]').inputValue();
    const target = await pickCard(page, seeded, seeded.document.lastUnit ?? 1);
    seeded.document.lastUnit = seeded.pages.get(target);
    const targetBox = await cardNode(page, target);
    keep(
      "jump",
      await timed(
        session,
        () => page.mouse.dblclick(targetBox.x + targetBox.width / 2, targetBox.y + targetBox.height / 2),
        (value) => document.querySelector('input[aria-label^="Book progress"]')?.value !== value,
        before,
      ),
    );
  }
  return out;
}

async function measureOnce(chromium, app, seeded, profile) {
  const context = await chromium.browser.newContext({ viewport: { width: 1440, height: 900 } });
  const page = await context.newPage();
  page.on("pageerror", (error) => console.log("page error:", error.message));
  try {
    await openSplit(page, app, seeded);
    let cdp = null;
    if (profile) {
      cdp = await context.newCDPSession(page);
      await cdp.send("Profiler.enable");
      await cdp.send("Profiler.setSamplingInterval", { interval: 200 });
    }
    return await gestures({ page, browser: chromium.browser, cdp }, seeded);
  } finally {
    await context.close();
  }
}

const fmt = (values) => {
  const ok = values.filter((v) => v >= 0);
  if (ok.length === 0) return { median: NaN, text: "not seen" };
  const m = median(ok);
  return { median: m, text: `${m.toFixed(0)} [${Math.min(...ok).toFixed(0)}–${Math.max(...ok).toFixed(0)}]` };
};

/** Each build's own backend, with its books and notebooks seeded alike. */
async function seedBuild(build) {
  build.app = await startBackend(build.binary);
  const books = [
    { kind: "pdf", bytes: pdfBook(), name: "workspace-bench.pdf", place: pdfAnchor, units: PAGES },
    { kind: "epub", bytes: epubBook(), name: "workspace-bench.epub", place: epubAnchor, units: SECTIONS },
  ];
  build.notebooks = [];
  for (const book of books.filter((b) => BOOKS.includes(b.kind))) {
    const { document } = await importInNotebook(build.app, book.name, book.bytes);
    // Indexed here, so the readers do not extract the book's text while the gestures are timed.
    const pages = Array.from({ length: book.units }, (_, i) => ({ page: i + 1, text: `unit ${i + 1}`, heading: null, chapterStart: false }));
    await build.app.invoke("index_document_content", { documentId: document.id, pages });
    build.notebooks.push({ kind: book.kind, small: await seedNotebook(build.app, document, SMALL, book.place), big: await seedNotebook(build.app, document, BIG, book.place) });
  }
}

function printTable(label, kind, samples) {
  console.log(`${label}${kind}, split view: ${BIG} cards vs ${SMALL}, medians of ${ROUNDS} [range], ms`);
  for (const name of GESTURES) {
    const big = samples.big[name] ?? [];
    const small = samples.small[name] ?? [];
    const took = [fmt(big.map((v) => v.took)), fmt(small.map((v) => v.took))];
    const longest = [fmt(big.map((v) => v.longest)), fmt(small.map((v) => v.longest))];
    console.log(
      `  ${name.padEnd(14)} press to paint ${took[0].text} vs ${took[1].text} (${(took[0].median / took[1].median).toFixed(2)}×);` +
        ` longest task ${longest[0].text} vs ${longest[1].text} (${(longest[0].median / Math.max(1, longest[1].median)).toFixed(2)}×)`,
    );
  }
}

const builds = [{ name: "this build", binary }];
if (process.env.STACKMERE_BASE_BINARY) builds.unshift({ name: "other build", binary: process.env.STACKMERE_BASE_BINARY });

try {
  const seededStarted = Date.now();
  for (const build of builds) await seedBuild(build);
  console.log(`seeded in ${((Date.now() - seededStarted) / 1000).toFixed(0)} s`);
  await withBrowser(async (chromium) => {
    for (let k = 0; k < builds[0].notebooks.length; k++) {
      const kind = builds[0].notebooks[k].kind;
      for (const build of builds) build.samples = { small: {}, big: {} };
      for (let round = 0; round < ROUNDS; round++) {
        // The builds in turn, first one then the other, so a busy machine weighs on both alike.
        for (const build of round % 2 === 0 ? builds : [...builds].reverse()) {
          const { small, big } = build.notebooks[k];
          const order = round % 2 === 0 ? ["small", "big"] : ["big", "small"];
          for (const size of order) {
            const seeded = size === "small" ? small : big;
            const one = await measureOnce(chromium, build.app, seeded, PROFILE && size === "big" && round === 0);
            for (const [name, value] of Object.entries(one)) (build.samples[size][name] ??= []).push(value);
          }
        }
      }
      for (const build of builds) printTable(builds.length > 1 ? `${build.name}: ` : "", kind, build.samples);
    }
  });
} finally {
  for (const build of builds) await build.app?.stop();
}
