// Benchmark of e-books at size (not a test: it asserts nothing and only
// prints its numbers), in a fresh `stackmere --serve`, each book against a
// small one of the same shape opened the same way in the same run:
//   - a dictionary's Contents: 20,000 entries over 2,000 sections, against
//     200 entries over the same sections, once indexed (its chapters
//     stored), opened with the Contents tab open and five pages turned;
//   - 10,000 pictures in one section, against 10;
//   - a zip of 100,000 files, against the same book alone;
//   - a Contents of 20,000 entries in one section of 20,000 paragraphs,
//     against 200 entries in the same section, opened at a stored place
//     near the section's end and five pages turned there;
//   - a section of 20,000 paragraphs against one of 200, each opened at a
//     stored place near its end and ten pages turned there (five timed);
//   - a book of 10,000 excerpts opened with the sidebar's Excerpts tab
//     open, against one of 10.
// "stall" is the longest gap of a 20 ms interval timer in the page.
//
//   node tests/browser/epub_size.bench.mjs   (STACKMERE_BINARY, STACKMERE_CHROMIUM as for the suite)
//   BENCH_EPUB_ONLY=contents|pictures|zip|section|turn|excerpts runs one case; STACKMERE_BASE_BINARY
//   names another build to take turns with in every round (the places its turns report are
//   compared with this build's); BENCH_ROUNDS (3); BENCH_PROFILE=open|after.
import { strToU8, unzipSync, zipSync } from "fflate";
import { binary, median, printProfile, withBrowser } from "./bench_support.mjs";
import { startBackend } from "./harness.mjs";
import { buildEpub, importInNotebook, TINY_PNG as PNG } from "./reader_fixtures.mjs";

const ROUNDS = Number(process.env.BENCH_ROUNDS ?? 3);
const ONLY = process.env.BENCH_EPUB_ONLY ?? "";
/** BENCH_PROFILE=open|after: the sampling profile of each opening, or of
 * what follows it (the page turns). */
const PROFILE = process.env.BENCH_PROFILE ?? "";
const ENTRIES = 20_000;
const SECTIONS = 2_000;
const PICTURES = 10_000;
const FILES = 100_000;
const SECTION_ENTRIES = 20_000;
const EXCERPTS = 10_000;
/** The paragraph of the one-section book its stored place is at. */
const PLACE_PARAGRAPH = 19_500;
/** The paragraphs of the short section the long one's page turns are
 * measured against. */
const SHORT_SECTION = 600;
/** Where the short section's stored place is: as many pages ahead. */
const SHORT_PLACE = 50;

/** A dictionary: `SECTIONS` sections of ten entries each, a Contents of
 * `entries` links spread evenly over them. */
function dictionary(tag, entries) {
  const perSection = ENTRIES / SECTIONS;
  const step = ENTRIES / entries;
  return buildEpub({
    title: `Dictionary ${tag}`,
    identifier: `${tag}-${entries}`,
    sections: Array.from({ length: SECTIONS }, (_, s) => ({
      id: `s${s}`,
      title: `Letters ${s}`,
      body:
        `<h2>Letters ${s}</h2>` +
        Array.from({ length: perSection }, (_, e) => {
          const k = s * perSection + e;
          return `<p id="e${k}"><b>${tag}word${k}</b> the meaning of word ${k}, with an example of its use.</p>`;
        }).join(""),
    })),
    toc: Array.from({ length: entries }, (_, i) => {
      const k = i * step;
      return { label: `${tag}word${k}`, href: `s${Math.floor(k / perSection)}.xhtml#e${k}` };
    }),
  });
}

/** One section showing `count` pictures, each a file of its own. */
function picturesBook(tag, count) {
  return buildEpub({
    title: `Pictures ${tag}`,
    identifier: `${tag}-${count}`,
    toc: [{ label: "Pictures", href: "c1.xhtml" }],
    sections: [
      {
        id: "c1",
        title: "Pictures",
        body: `<h1>${tag} pictures</h1>` + Array.from({ length: count }, (_, i) => `<div><img src="img/p${i}.png" alt="picture ${i}"/></div>`).join(""),
      },
    ],
    resources: Array.from({ length: count }, (_, i) => ({ href: `img/p${i}.png`, type: "image/png", bytes: PNG })),
  });
}

/** A short book, with `extra` files in its zip that nothing names. */
function crowdedBook(tag, extra) {
  const book = buildEpub({
    title: `Crowded ${tag}`,
    identifier: `${tag}-${extra}`,
    toc: [{ label: "One", href: "c1.xhtml" }],
    sections: [{ id: "c1", title: "One", body: `<h1>One</h1><p>${tag} crowded words.</p>` }],
  });
  if (extra === 0) return book;
  const files = unzipSync(new Uint8Array(book));
  for (let i = 0; i < extra; i++) files[`OEBPS/extra/f${i}.txt`] = strToU8(`file ${i}`);
  return Buffer.from(zipSync(files, { level: 1 }));
}

/** One section of `SECTION_ENTRIES` paragraphs after a heading, and a
 * Contents of `entries` links spread evenly over them. */
function sectionDictionary(tag, entries) {
  const step = SECTION_ENTRIES / entries;
  return buildEpub({
    title: `Section dictionary ${tag}`,
    identifier: `${tag}-section-${entries}`,
    sections: [
      {
        id: "s0",
        title: "Letters",
        body:
          `<h2>Letters</h2>` +
          Array.from({ length: SECTION_ENTRIES }, (_, k) => `<p id="e${k}"><b>${tag}word${k}</b> the meaning of word ${k}, with an example of its use.</p>`).join(""),
      },
    ],
    toc: Array.from({ length: entries }, (_, i) => ({ label: `${tag}word${i * step}`, href: `s0.xhtml#e${i * step}` })),
  });
}

/** One section of `paragraphs` paragraphs after a heading, a Contents
 * entry for every hundredth. */
function longSection(tag, paragraphs) {
  return buildEpub({
    title: `Long section ${tag}`,
    identifier: `${tag}-long-${paragraphs}`,
    sections: [
      {
        id: "s0",
        title: "Letters",
        body: `<h2>Letters</h2>` + Array.from({ length: paragraphs }, (_, k) => `<p id="e${k}"><b>${tag}word${k}</b> the meaning of word ${k}, with an example of its use.</p>`).join(""),
      },
    ],
    toc: Array.from({ length: paragraphs / 100 }, (_, i) => ({ label: `${tag}word${i * 100}`, href: `s0.xhtml#e${i * 100}` })),
  });
}

/** Stores a place at paragraph `paragraph` of `paragraphs` in the one
 * section (the body's first child is its heading). */
async function placeNearTheEnd(app, opened, paragraph = PLACE_PARAGRAPH, paragraphs = SECTION_ENTRIES) {
  const cfi = `epubcfi(/6/2!/4/${4 + 2 * paragraph})`;
  const anchor = JSON.stringify({ kind: "epub", cfi, fraction: paragraph / paragraphs });
  await app.invoke("update_reading_position", { id: opened.document.id, notebookId: opened.notebook.id, anchor });
  return opened;
}

/** A short book with `count` excerpts in its notebook, every tenth
 * anchored in its text. */
async function bookWithExcerpts(app, tag, count) {
  const opened = await importInNotebook(
    app,
    `${tag}-excerpts.epub`,
    buildEpub({
      title: `Excerpts ${tag}`,
      identifier: `${tag}-excerpts-${count}`,
      toc: [{ label: "One", href: "c1.xhtml" }],
      sections: [{ id: "c1", title: "One", body: `<h1>One</h1><p>${tag} excerpted words to read.</p>` }],
    }),
  );
  const anchor = JSON.stringify({ kind: "epub", cfi: "epubcfi(/6/2!/4/4,/1:0,/1:5)", quote: { exact: tag } });
  for (let start = 0; start < count; start += 8) {
    await Promise.all(
      Array.from({ length: Math.min(8, count - start) }, (_, k) =>
        app.invoke("create_excerpt", {
          notebookId: opened.notebook.id,
          documentId: opened.document.id,
          anchor: (start + k) % 10 === 0 ? anchor : undefined,
          excerptText: `Excerpt ${start + k} of the ${tag} book`,
          color: "yellow",
        }),
      ),
    );
  }
  return opened;
}

/** Counts the longest gap of a 20 ms timer in `window.__stall`. */
const STALL_WATCH = () => {
  window.__stall = 0;
  let last = performance.now();
  setInterval(() => {
    const now = performance.now();
    window.__stall = Math.max(window.__stall, now - last - 20);
    last = now;
  }, 20);
};

/** In the page: whether the shown section holds `text` and, with a
 * sidebar tab ("Contents", "Excerpts"), that tab lists its rows. */
function isShown([text, tab]) {
  const shown = document.querySelector("foliate-view")?.renderer?.getContents?.()[0]?.doc?.body?.textContent?.includes(text) ?? false;
  return shown && (!tab || Boolean(document.querySelector(`[role="tabpanel"][aria-label="${tab}"] button`)));
}

/** Opens `opened` in a fresh page and answers {ms, stall} until the text
 * `ready` is shown; then runs `after` on the page, answering its stall too. */
async function openRound(chromium, app, opened, ready, { sidebar = null, after } = {}) {
  const context = await chromium.browser.newContext({ viewport: { width: 1440, height: 900 } });
  const page = await context.newPage();
  page.on("pageerror", (error) => console.log("page error:", error.message));
  page.on("crash", () => console.log(`the page crashed on ${opened.document.title}`));
  await page.addInitScript(STALL_WATCH);
  if (sidebar) {
    await page.addInitScript(([key, tab]) => localStorage.setItem(key, tab), [`stackmere:reader-sidebar:${opened.document.id}`, sidebar.toLowerCase()]);
  }
  try {
    return await measureRound(page, app, opened, ready, after, sidebar);
  } catch (error) {
    // A page that crashed or never showed the book: no figure, said so.
    console.log(`no figure for ${opened.document.title}: ${String(error).split("\n")[0]}`);
    return { ms: NaN, stall: NaN, afterStall: NaN };
  } finally {
    await context.close().catch(() => {});
  }
}

/** Starts the sampling profiler when BENCH_PROFILE names `what`; answers
 * the function printing what it sampled. */
async function profiled(page, what, title) {
  if (PROFILE !== what) return async () => {};
  const cdp = await page.context().newCDPSession(page);
  await cdp.send("Profiler.enable");
  await cdp.send("Profiler.setSamplingInterval", { interval: 200 });
  await cdp.send("Profiler.start");
  return async () => {
    const { profile } = await cdp.send("Profiler.stop");
    printProfile(profile, { title, top: 25 });
    printProfile(longestBusyStretch(profile), { title: "  the longest stretch without idle samples (the longest task, or tasks back to back):", top: 25 });
  };
}

/** `profile` cut to its longest run of samples with no idle one between. */
function longestBusyStretch(profile) {
  const byId = new Map(profile.nodes.map((n) => [n.id, n]));
  let best = { from: 0, to: 0, ms: 0 };
  let from = 0;
  let at = profile.startTime;
  let began = at;
  profile.samples.forEach((id, i) => {
    at += profile.timeDeltas[i];
    if (byId.get(id).callFrame.functionName !== "(idle)") return;
    if (at - began > best.ms) best = { from, to: i, ms: at - began };
    from = i + 1;
    began = at;
  });
  console.log(`  longest busy stretch: ${(best.ms / 1000).toFixed(0)} ms`);
  const samples = profile.samples.slice(best.from, best.to);
  const span = profile.timeDeltas.slice(best.from, best.to).reduce((a, b) => a + b, 0);
  return { ...profile, samples, startTime: 0, endTime: span };
}

async function measureRound(page, app, opened, ready, after, sidebar) {
  const opening = await profiled(page, "open", `opening ${opened.document.title}:`);
  const started = Date.now();
  await page.goto(app.pageUrl(`/notebook/${opened.notebook.id}?doc=${opened.document.id}&view=reader`), { waitUntil: "commit" });
  await page.waitForFunction(isShown, [ready, sidebar], { timeout: 600_000, polling: 100 });
  const ms = Date.now() - started;
  // What the opening leaves running (the Contents drawn, pictures) is
  // part of it: a second to settle.
  await page.waitForTimeout(1000);
  const stall = await page.evaluate(() => window.__stall);
  await opening();
  let afterStall = null;
  let more = {};
  if (after) {
    await page.evaluate(() => (window.__stall = 0));
    const afterwards = await profiled(page, "after", `after opening ${opened.document.title}:`);
    more = (await after(page)) ?? {};
    await afterwards();
    afterStall = await page.evaluate(() => window.__stall);
  }
  return { ms, stall, afterStall, ...more };
}

const fmt = (all) => {
  const values = all.filter((v) => Number.isFinite(v));
  const failed = all.length - values.length;
  if (values.length === 0) return `no figure (${failed} failed)`;
  return `${Math.round(median(values))} ms (${Math.round(Math.min(...values))}–${Math.round(Math.max(...values))}${failed ? `, ${failed} failed` : ""})`;
};

/** Per build: the big book against the small one, field by field. */
function print(label, results, fields) {
  for (const [field, what] of fields) {
    for (const { build, bigs, smalls } of results) {
      const b = bigs.map((r) => r[field]);
      const s = smalls.map((r) => r[field]);
      const ratio = median(b.filter(Number.isFinite)) / Math.max(1, median(s.filter(Number.isFinite)));
      console.log(`${label}, ${what} [${build}]: ${fmt(b)} vs ${fmt(s)} (${ratio.toFixed(2)}×)`);
    }
  }
}

/** Rounds of the small and then the big book, each round taking every
 * build in turn, so that a busy machine weighs on all alike. */
async function compare(chromium, builds, label, pick, ready, options = {}) {
  const results = builds.map(({ build }) => ({ build, bigs: [], smalls: [] }));
  for (let round = 0; round < ROUNDS; round++) {
    for (const [i, entry] of builds.entries()) {
      const { small, big } = pick(entry);
      results[i].smalls.push(await openRound(chromium, entry.app, small, ready(entry, small), options));
      results[i].bigs.push(await openRound(chromium, entry.app, big, ready(entry, big), options));
      // Each round as it ends: a round of an old build may take minutes.
      const brief = ({ places, ...figures }) => JSON.stringify(figures);
      console.log(`round ${round + 1} [${entry.build}]: small ${brief(results[i].smalls.at(-1))}, big ${brief(results[i].bigs.at(-1))}`);
    }
  }
  const fields = [
    ["ms", "opening"],
    ["stall", "longest stall at opening"],
  ];
  if (options.after) fields.push(["afterStall", options.afterLabel]);
  if (options.after === turnPages) fields.push(["turn", "a turn's time, next() to the frame painted (median of five)"]);
  print(label, results, fields);
  if (options.after === turnPages) samePlaces(label, results);
}

/** Whether every build's turns reported the same places (CFI, fraction,
 * Contents entry) as the first build's, book by book. */
function samePlaces(label, results) {
  const [first, ...others] = results;
  for (const other of others) {
    for (const book of ["smalls", "bigs"]) {
      const want = JSON.stringify(first[book].map((r) => r.places));
      const got = JSON.stringify(other[book].map((r) => r.places));
      console.log(`${label}, ${book === "bigs" ? "big" : "small"} book's places [${other.build}]: ${want === got ? "the same as" : "NOT the same as"} [${first.build}]'s`);
      if (want !== got) console.log(`  ${first.build}: ${want}\n  ${other.build}: ${got}`);
    }
  }
}

async function indexed(app, opened) {
  for (let i = 0; i < 6000 && !(await app.invoke("is_document_indexed", { documentId: opened.document.id })); i++) {
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}

/** In the page: one turn of the view, from `next()` to the frame painted
 * after the place it reports (the reader's render of it included), ms; and
 * that place. (`next()` itself holds the paginator for a fixed 100 ms.) */
async function timedTurn() {
  const view = document.querySelector("foliate-view");
  // No relocation (the book's end): no figure rather than no end.
  const relocated = new Promise((resolve, reject) => {
    view.addEventListener("relocate", resolve, { once: true });
    setTimeout(() => reject(new Error("the turn reported no place")), 10_000);
  });
  const started = performance.now();
  const turned = view.next();
  await relocated;
  await new Promise((resolve) => requestAnimationFrame(() => {
    const channel = new MessageChannel();
    channel.port1.onmessage = resolve;
    channel.port2.postMessage(0);
  }));
  const took = performance.now() - started;
  await turned;
  const at = view.lastLocation ?? {};
  return { took, place: [at.cfi, at.fraction, at.tocItem?.label ?? null] };
}

/** Five turns by the button (the stall), then five timed ones; answers the
 * median timed turn and the places every turn reported. */
async function turnPages(page) {
  const places = [];
  const where = () => page.evaluate(() => {
    const at = document.querySelector("foliate-view")?.lastLocation ?? {};
    return [at.cfi, at.fraction, at.tocItem?.label ?? null];
  });
  for (let i = 0; i < 5; i++) {
    await page.getByRole("button", { name: "Next page", exact: true }).click({ timeout: 300_000 });
    await page.waitForTimeout(400);
    places.push(await where());
  }
  const took = [];
  for (let i = 0; i < 5; i++) {
    const turn = await page.evaluate(timedTurn);
    took.push(turn.took);
    places.push(turn.place);
    await page.waitForTimeout(200);
  }
  return { turn: median(took), places };
}

/** The books of every case, imported into the backend of one build. */
async function importBooks(app) {
  const books = {};
  if (!ONLY || ONLY === "contents") {
    books.contents = {
      small: await importInNotebook(app, "small-dictionary.epub", dictionary("small", ENTRIES / 100)),
      big: await importInNotebook(app, "big-dictionary.epub", dictionary("big", ENTRIES)),
    };
  }
  if (!ONLY || ONLY === "pictures") {
    books.pictures = {
      small: await importInNotebook(app, "few-pictures.epub", picturesBook("few", 10)),
      big: await importInNotebook(app, "many-pictures.epub", picturesBook("many", PICTURES)),
    };
  }
  if (!ONLY || ONLY === "zip") {
    books.zip = {
      small: await importInNotebook(app, "plain.epub", crowdedBook("plain", 0)),
      big: await importInNotebook(app, "crowded.epub", crowdedBook("crowded", FILES)),
    };
  }
  if (!ONLY || ONLY === "section") {
    books.section = {
      small: await placeNearTheEnd(app, await importInNotebook(app, "small-section.epub", sectionDictionary("small", SECTION_ENTRIES / 100))),
      big: await placeNearTheEnd(app, await importInNotebook(app, "big-section.epub", sectionDictionary("big", SECTION_ENTRIES))),
    };
  }
  if (!ONLY || ONLY === "turn") {
    books.turn = {
      small: await placeNearTheEnd(app, await importInNotebook(app, "short-section.epub", longSection("short", SHORT_SECTION)), SHORT_PLACE, SHORT_SECTION),
      big: await placeNearTheEnd(app, await importInNotebook(app, "long-section.epub", longSection("long", SECTION_ENTRIES))),
    };
  }
  if (!ONLY || ONLY === "excerpts") {
    books.excerpts = { small: await bookWithExcerpts(app, "few", 10), big: await bookWithExcerpts(app, "many", EXCERPTS) };
  }
  return books;
}

const binaries = [{ build: "this build", binary }];
if (process.env.STACKMERE_BASE_BINARY) binaries.unshift({ build: "base build", binary: process.env.STACKMERE_BASE_BINARY });
const builds = [];
try {
  for (const { build, binary: path } of binaries) {
    const app = await startBackend(path);
    builds.push({ build, app, books: await importBooks(app) });
  }
  await withBrowser(async (chromium) => {
    if (!ONLY || ONLY === "contents") {
      const pick = (entry) => entry.books.contents;
      const ready = (entry, opened) => {
        // Any section: page turns move the stored place on, section by section.
        return opened === entry.books.contents.small ? "smallword" : "bigword";
      };
      // Opened once and left open until indexed: the chapters are stored
      // from then on, as for a book read before.
      for (const entry of builds) {
        for (const opened of [entry.books.contents.small, entry.books.contents.big]) {
          const started = Date.now();
          await openRound(chromium, entry.app, opened, ready(entry, opened), { after: () => indexed(entry.app, opened) });
          console.log(`${entry.build}: ${opened.document.title} indexed in ${((Date.now() - started) / 1000).toFixed(1)} s`);
        }
      }
      await compare(chromium, builds, `Contents of ${ENTRIES} entries against ${ENTRIES / 100}, the Contents tab open`, pick, ready, {
        sidebar: "Contents",
        after: turnPages,
        afterLabel: "longest stall over five page turns",
      });
    }
    if (!ONLY || ONLY === "pictures") {
      const ready = (entry, opened) => (opened === entry.books.pictures.small ? "few pictures" : "many pictures");
      await compare(chromium, builds, `${PICTURES} pictures in one section against 10`, (entry) => entry.books.pictures, ready);
    }
    if (!ONLY || ONLY === "zip") {
      const ready = (entry, opened) => (opened === entry.books.zip.small ? "plain crowded words" : "crowded crowded words");
      await compare(chromium, builds, `A zip of ${FILES} more files against the book alone`, (entry) => entry.books.zip, ready);
    }
    if (!ONLY || ONLY === "section") {
      const ready = (entry, opened) => `${opened === entry.books.section.small ? "small" : "big"}word${PLACE_PARAGRAPH}`;
      await compare(chromium, builds, `A Contents of ${SECTION_ENTRIES} entries in one section against ${SECTION_ENTRIES / 100}, near its end`, (entry) => entry.books.section, ready, {
        after: turnPages,
        afterLabel: "longest stall over five page turns",
      });
    }
    if (!ONLY || ONLY === "turn") {
      const ready = (entry, opened) => (opened === entry.books.turn.small ? `shortword${SHORT_PLACE}` : `longword${PLACE_PARAGRAPH}`);
      await compare(chromium, builds, `A section of ${SECTION_ENTRIES} paragraphs against ${SHORT_SECTION}, near its end`, (entry) => entry.books.turn, ready, {
        after: turnPages,
        afterLabel: "longest stall over five page turns",
      });
    }
    if (!ONLY || ONLY === "excerpts") {
      const ready = (entry, opened) => `${opened === entry.books.excerpts.small ? "few" : "many"} excerpted words`;
      await compare(chromium, builds, `${EXCERPTS} excerpts against 10, the Excerpts tab open`, (entry) => entry.books.excerpts, ready, { sidebar: "Excerpts" });
    }
  });
} finally {
  for (const { app } of builds) await app.stop();
}
