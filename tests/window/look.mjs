// The window's look held against Chromium's. Each screen of LOOK_SCREENS is
// opened in the real window and, through `stackmere --serve` on the same
// data directory, in Chromium at the window's viewport size; then
//   - every style sheet of the window's page must have rules applied,
//   - a few computed tokens (body background and text colour, font family,
//     font features, navigation rail width, a primary button's background, a map card's
//     marker border, the read-aloud highlight of the spoken sentence) must
//     be equal,
//   - the two screenshots must match: both are blurred by BLUR_SIGMA pixels
//     (fonts antialias differently in the two engines; layout must not
//     differ), and at most MAX_DIFFERING_SHARE of the pixels may differ by
//     more than PIXEL_FUZZ of the colour range.
// The screenshots of a screen that fails, with a diff image, stay in
// ARTEFACT_DIR; a screen that passes leaves nothing behind (unless
// STACKMERE_KEEP_LOOK is set, for looking at them by hand).
//
// To add a screen, append one entry to LOOK_SCREENS:
//   { name, route, setUp?, ready, open?, opened?, cleanUp? }
// `name` names its artefacts; `route` is the page path opened in both;
// `setUp(ctx)` (optional) makes the data it needs before the route opens,
// through ctx.app (the serve-mode backend: invoke, answerDialogs) and
// ctx.chromium / ctx.window (the two surfaces below); `ready` is the source
// of a page function that answers true once the route shows what is to be
// compared; `open(surface)` (optional) then acts on it in each engine, e.g.
// presses a shortcut, and `opened` says when that has settled;
// `cleanUp(ctx)` (optional) undoes what must not outlive the screen. Entries
// run in order and share the data directory, so an entry sees what earlier
// ones made.
import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync, readdirSync, rmdirSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";

import { launchBrowser, startBackend } from "../../web/tests/browser/harness.mjs";
import { pdfBytes, writeFixture } from "../../web/tests/browser/library_fixtures.mjs";
import { buildEpub, buildPdf, pageLines } from "../../web/tests/browser/reader_fixtures.mjs";
import { reply, startFakeModelEndpoint } from "../../web/tests/browser/fake_model_endpoint.mjs";
import { showAskTab } from "./ask_tab.mjs";
import { WAIT_BOUND_MS } from "./driver.mjs";
import { DARK_LOOK_SCREENS } from "./look_dark_screens.mjs";
import { LIST_LOOK_SCREENS } from "./look_list_screens.mjs";
import { READ_ALOUD_LOOK_SCREENS } from "./look_read_aloud_screens.mjs";
import { SETTINGS_LOOK_SCREENS } from "./look_settings_screens.mjs";
import { STUDY_LOOK_SCREENS } from "./look_study_screens.mjs";

export const ARTEFACT_DIR = path.join(tmpdir(), "stackmere-window-look");
export const BLUR_SIGMA = 2.5;
export const PIXEL_FUZZ = "20%";
export const MAX_DIFFERING_SHARE = 0.003;

const PAGE_ORIGIN = "stackmere://app";

async function clearLibrary(app) {
  for (const document of await app.invoke("list_documents")) await app.invoke("remove_document", { id: document.id });
  for (const notebook of await app.invoke("list_notebooks")) await app.invoke("delete_notebook", { id: notebook.id });
}

const libraryShows = (count) => `() => {
  if (!document.querySelector("h1")?.textContent.includes("Library")) return false;
  const covers = [...document.querySelectorAll('[data-testid="document-card"] img')];
  return document.querySelectorAll('[data-testid="document-card"]').length === ${count} &&
    covers.length === ${count} && covers.every((img) => img.complete && img.naturalWidth > 0);
}`;

// Two PDFs imported the way a user does it, through the picker of the page
// in Chromium, so their covers are rendered by the page's own import flow.
async function importTwoDocuments({ app, chromium, workDir }) {
  const folder = path.join(workDir, "look-fixtures");
  mkdirSync(folder, { recursive: true });
  const files = [
    writeFixture(folder, "Meditations.pdf", pdfBytes({ text: "What we do now echoes", pages: 3 })),
    writeFixture(folder, "The Art of Memory.pdf", pdfBytes({ text: "Places and images", pages: 2 })),
  ];
  await chromium.goto("/library");
  await chromium.page.getByRole("heading", { name: "Library", exact: true }).waitFor();
  await app.answerDialogs(files);
  await chromium.page.getByRole("button", { name: /^Import/ }).first().click();
  // The covers are rendered in the background; a reload would cut that
  // short, so the page is left to finish, and reaches the library by its
  // own link when the import opened a notebook.
  const openedNotebook = `() => location.pathname.startsWith("/notebook/")`;
  await chromium.waitUntil(`() => (${openedNotebook})() || (${libraryShows(2)})()`);
  if (await chromium.evaluate(openedNotebook)) {
    await chromium.page.locator('nav[aria-label="Main"] a[href="/library"]').click();
    await chromium.waitUntil(libraryShows(2));
  }
}

// The reader on a one-page PDF with the translation panel open over a
// selection, still asking for consent (so nothing is sent anywhere).
let translationRoute = "/library";
async function openBookForTranslation({ app, workDir }) {
  const folder = path.join(workDir, "look-fixtures");
  mkdirSync(folder, { recursive: true });
  const file = writeFixture(folder, "Translation.pdf", pdfBytes({ text: "Memory is the treasury of all things", pages: 1 }));
  const [{ document }] = await app.invoke("import_documents", { paths: [file] });
  const notebook = await app.invoke("resolve_document_notebook", { documentId: document.id });
  translationRoute = `/notebook/${notebook.id}?doc=${document.id}&view=reader`;
}

const SELECT_TREASURY = `() => {
  const span = [...document.querySelectorAll(".textLayer span")].find((s) => s.textContent.includes("treasury"));
  const node = span.firstChild;
  const range = document.createRange();
  range.setStart(node, node.data.indexOf("Memory"));
  range.setEnd(node, node.data.indexOf("treasury") + "treasury".length);
  getSelection().removeAllRanges();
  getSelection().addRange(range);
  span.dispatchEvent(new MouseEvent("mouseup", { bubbles: true }));
  return true;
}`;

/** Selects the passage and presses the popover's `label` button until
 * `panel` shows. On a busy machine a text layer drawn again after the
 * selection was made drops it, and the press then finds no popover; the
 * whole gesture is tried again, a few times at most. */
async function pressOnSelection(surface, label, panel) {
  const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
  const button = `document.querySelector('[aria-label="${label}"]')`;
  for (let attempt = 1; ; attempt++) {
    // The page's layers settle before the selection is made, and the
    // popover before its button is pressed.
    await pause(1000);
    await surface.evaluate(SELECT_TREASURY);
    await surface.waitUntil(`() => !!${button}`);
    await pause(500);
    await surface.evaluate(`() => { ${button}?.click(); return true; }`);
    for (let poll = 0; poll < 50; poll++) {
      if (await surface.evaluate(`() => !!document.querySelector('${panel}')`)) return;
      await pause(100);
    }
    if (attempt === 3) throw new Error(`"${label}" never opened its panel`);
  }
}

/** The one-page book with `panel` opened by the selection popover's `label`
 * button over the selected passage, settled once it shows `text`. */
function selectionPanelScreen(name, label, panel, text, setUp) {
  return {
    name,
    get route() {
      return translationRoute;
    },
    setUp,
    ready: `() => [...document.querySelectorAll(".textLayer span")].some((s) => s.textContent.includes("treasury"))`,
    open: (surface) => pressOnSelection(surface, label, panel),
    opened: `() => {
      const shown = document.querySelector('${panel}');
      return !!shown && shown.innerText.includes("${text}") &&
        document.getAnimations().every((animation) => animation.playState === "finished");
    }`,
  };
}

export const LOOK_SCREENS = [
  {
    name: "library-empty",
    route: "/library",
    setUp: ({ app }) => clearLibrary(app),
    ready: `() => document.body.innerText.includes("Library") && !!document.querySelector('[data-slot="button"]')`,
  },
  { name: "library-two-documents", route: "/library", setUp: importTwoDocuments, ready: libraryShows(2) },
  {
    name: "palette-over-library",
    route: "/library",
    ready: libraryShows(2),
    open: (surface) => surface.pressControl("k"),
    // Settled means its opening animation has run to its end.
    opened: `() => {
      const palette = document.querySelector('[data-slot="dialog-content"]');
      return !!palette?.querySelector('[data-slot="command-input"]') &&
        palette.getAnimations().every((animation) => animation.playState === "finished");
    }`,
  },
  {
    name: "settings",
    route: "/settings",
    ready: `() => document.querySelector("h1")?.textContent === "Settings"`,
  },
  // The translation panel still asking for consent, so nothing is sent.
  selectionPanelScreen("translation-panel", "Translate selection", '[data-testid="translation-panel"]', "Translate now", openBookForTranslation),
  // The explanation panel over the same selection; the assistant is not set
  // up yet, so the panel says how to set it up.
  selectionPanelScreen("explain-panel", "Explain selection", '[data-testid="floating-panel"]', "Set up a model"),
  ...READ_ALOUD_LOOK_SCREENS,
  askTabScreen(),
  askThreadScreen(),
  askLongAnswerScreen(),
  ...STUDY_LOOK_SCREENS,
  ...SETTINGS_LOOK_SCREENS,
];

// A document imported straight through the backend and the route that
// shows it alone in its notebook's reader.
async function importForReading({ app, workDir }, name, bytes) {
  const folder = path.join(workDir, "look-fixtures");
  mkdirSync(folder, { recursive: true });
  const [{ document }] = await app.invoke("import_documents", { paths: [writeFixture(folder, name, bytes)] });
  const notebook = await app.invoke("resolve_document_notebook", { documentId: document.id });
  return { document, route: `/notebook/${notebook.id}?doc=${document.id}&view=reader` };
}

const readerRoutes = {};

// Page 1 drawn: its text layer is complete and the figure in its lower half
// has reached the canvas.
const pdfPageDrawn = `() => {
  const page = document.querySelector('[data-page-number="1"]');
  const canvas = page?.querySelector("canvas");
  if (!canvas || !page.querySelector(".textLayer .endOfContent") || canvas.width === 0) return false;
  const [r, g, b] = canvas.getContext("2d").getImageData(Math.floor(canvas.width / 2), Math.floor(canvas.height * 0.75), 1, 1).data;
  return r < 100 && g < 150 && b > 150;
}`;

const epubSectionShown = `() => {
  const doc = document.querySelector("foliate-view")?.renderer?.getContents?.()[0]?.doc;
  return !!doc?.body?.textContent.includes("The first chapter begins") && doc.fonts.status === "loaded";
}`;

export const READER_LOOK_SCREENS = [
  {
    name: "workspace-open-pdf",
    get route() {
      return readerRoutes.pdf;
    },
    setUp: async (ctx) => {
      const lines = pageLines("Look", 1, 9);
      const bytes = buildPdf({ pages: [{ lines, figure: true }, { lines: pageLines("Look", 2) }] });
      readerRoutes.pdf = (await importForReading(ctx, "Reading Look.pdf", bytes)).route;
    },
    ready: pdfPageDrawn,
  },
  {
    name: "workspace-open-epub",
    get route() {
      return readerRoutes.epub;
    },
    setUp: async (ctx) => {
      const para = (n) => `<p>The first chapter begins with paragraph ${n}, set in the reader's own type.</p>`;
      const bytes = buildEpub({
        title: "Reading Look",
        identifier: "reading-look",
        author: "Ann Author",
        toc: [{ label: "One", href: "c1.xhtml" }, { label: "Two", href: "c2.xhtml" }],
        sections: [
          { id: "c1", title: "One", body: `<h1>One</h1>${[1, 2, 3, 4, 5, 6].map(para).join("")}` },
          { id: "c2", title: "Two", body: "<h2>Two</h2><p>The second chapter.</p>" },
        ],
      });
      const { document, route } = await importForReading(ctx, "Reading Look.epub", bytes);
      readerRoutes.epub = route;
      // The first opening stores the book's title and page count; it is made
      // here, so both engines show the same later opening.
      await ctx.chromium.goto(route);
      await ctx.chromium.waitUntil(epubSectionShown);
      for (const started = Date.now(); Date.now() - started < WAIT_BOUND_MS; ) {
        const stored = (await ctx.app.invoke("list_documents")).find((d) => d.id === document.id);
        if (stored?.pageCount !== null && stored?.title === "Reading Look") break;
        await new Promise((resolve) => setTimeout(resolve, 100));
      }
    },
    ready: epubSectionShown,
  },
  {
    // The card editor over a PDF page: an excerpt painted on the page and
    // clicked, its note field left so no caret blinks in the shot.
    name: "reader-card-editor",
    get route() {
      return readerRoutes.editor;
    },
    setUp: async (ctx) => {
      const bytes = buildPdf({ pages: [{ lines: pageLines("Editor", 1, 9), figure: true }] });
      const { document, route } = await importForReading(ctx, "Editor Look.pdf", bytes);
      readerRoutes.editor = route;
      const notebook = await ctx.app.invoke("resolve_document_notebook", { documentId: document.id });
      await ctx.app.invoke("create_excerpt", {
        notebookId: notebook.id,
        documentId: document.id,
        anchor: JSON.stringify({ kind: "pdf", page: 1, rects: [{ x: 0.09, y: 0.152, w: 0.5, h: 0.028 }], quote: { exact: "Editor page 1 line 3" } }),
        excerptText: "Editor page 1 line 3 alpha beta gamma",
        displayTitle: "A line worth keeping",
        noteMd: "Why it matters, in **two** words.",
        color: "blue",
      });
    },
    ready: `() => (${pdfPageDrawn})() && !!document.querySelector('[data-page-number="1"] [data-excerpt]')`,
    // The click as the reader receives it: a release over the painted excerpt.
    open: (surface) =>
      surface.evaluate(`() => {
        const painted = document.querySelector('[data-page-number="1"] [data-excerpt]').getBoundingClientRect();
        const under = document.elementFromPoint(painted.left + 24, painted.top + painted.height / 2);
        under.dispatchEvent(new MouseEvent("mouseup", { bubbles: true, clientX: painted.left + 24, clientY: painted.top + painted.height / 2 }));
        const timer = setInterval(() => {
          const note = document.querySelector('[role="dialog"][aria-label="Edit card"] textarea');
          if (note && document.activeElement === note) { clearInterval(timer); note.blur(); }
        }, 20);
        return true;
      }`),
    opened: `() => {
      const editor = document.querySelector('[role="dialog"][aria-label="Edit card"]');
      return !!editor && !editor.contains(document.activeElement) &&
        editor.querySelector('[role="switch"]')?.disabled === false &&
        document.getAnimations().every((animation) => animation.playState === "finished");
    }`,
  },
  {
    // A book whose stored copy was damaged after import: the reader's error
    // state, its tools and page field off.
    name: "reader-open-failure",
    get route() {
      return readerRoutes.damaged.route;
    },
    setUp: async (ctx) => {
      const bytes = buildPdf({ pages: [{ lines: pageLines("Damaged", 1) }] });
      readerRoutes.damaged = await importForReading(ctx, "Damaged Look.pdf", bytes);
      writeFileSync(readerRoutes.damaged.document.filePath, "%PDF-1.7\n1 0 obj\n<< /Type /Catalog");
    },
    ready: `() => !!document.querySelector('[data-testid="reader-open-error"]') &&
      !document.body.innerText.includes("Opening…")`,
    // A copy that does not hash to its name would make later backups refused.
    cleanUp: ({ app }) => app.invoke("remove_document", { id: readerRoutes.damaged.document.id }),
  },
];
// The long lists last: their notebooks and conversations would show on the
// screens of the library and the review.
LOOK_SCREENS.push(...READER_LOOK_SCREENS, ...DARK_LOOK_SCREENS, ...LIST_LOOK_SCREENS);

// The workspace's Ask tab over the map view, the assistant set up (its
// endpoint is never called: nothing is asked). The route names the notebook
// of a document the library entries imported, so it is filled in by setUp.
function askTabScreen() {
  const screen = {
    name: "ask-tab",
    route: "/library",
    setUp: async ({ app }) => {
      await app.invoke("save_llm_settings", {
        patch: { enabled: true, preset: "ollama", baseUrl: "http://127.0.0.1:9/v1", chatModel: "look-chat", embeddingModel: "", strict: true, temperature: 0.2 },
      });
      const [document] = await app.invoke("list_documents");
      const notebook = await app.invoke("resolve_document_notebook", { documentId: document.id });
      screen.route = `/notebook/${notebook.id}?doc=${document.id}&view=map`;
    },
    ready: `() => !!document.querySelector('[data-testid="workspace"] [role="tab"]')`,
    open: (surface) => surface.pressControl("j"),
    opened: `() => !!document.querySelector('[data-testid="assistant-panel"]') &&
      document.body.innerText.includes("Ask about what you are reading.")`,
  };
  return screen;
}

// The Ask tab on a conversation of the notebook's first document, shown
// with the workspace's map: `answer` is what our fake endpoint streams for
// each of `questions`, asked in one new conversation; the endpoint is gone
// again before the screen opens.
function askConversationScreen({ name, answer, questions, opened }) {
  const screen = {
    name,
    route: "/library",
    setUp: async ({ app }) => {
      const [document] = await app.invoke("list_documents");
      const notebook = await app.invoke("resolve_document_notebook", { documentId: document.id });
      const endpoint = await startFakeModelEndpoint();
      const settings = { enabled: true, preset: "ollama", chatModel: "look-chat", embeddingModel: "", strict: true, temperature: 0.2 };
      try {
        await app.invoke("save_llm_settings", { patch: { ...settings, baseUrl: endpoint.baseUrl } });
        endpoint.on("POST", "/v1/chat/completions", reply.chatStream([answer]));
        const thread = await app.invoke("create_chat_thread", { notebookId: notebook.id, documentId: document.id });
        for (const [i, question] of questions.entries()) {
          await app.invoke("llm_ask", { question: { requestId: `${name}-${i}`, threadId: thread.id, question } });
        }
      } finally {
        await app.invoke("save_llm_settings", { patch: { ...settings, baseUrl: "http://127.0.0.1:9/v1" } });
        await endpoint.stop();
      }
      screen.route = `/notebook/${notebook.id}?doc=${document.id}&view=map`;
    },
    ready: `() => !!document.querySelector('[data-testid="workspace"] [role="tab"]')`,
    // The screen before may have left the Ask tab shown.
    open: showAskTab,
    opened,
  };
  return screen;
}

// A conversation of 40 messages, windowed: it must open at its end in both
// engines, where the screenshots compare where each engine's scroll came to
// rest.
function askThreadScreen() {
  return askConversationScreen({
    name: "ask-thread",
    answer: "The river floods in spring.\n\n```\nflow = 12\n```\n\n- one\n- two",
    questions: Array.from({ length: 20 }, (_, i) => "Question " + i),
    opened: `() => [...document.querySelectorAll('[data-testid="user-message"]')].some((m) => m.textContent === "Question 19")`,
  });
}

// A new conversation whose one answer is 3,000 blocks long, drawn a part at
// a time: it must open at its end, the parts near it laid out alike in both
// engines.
function askLongAnswerScreen() {
  const blocks = Array.from({ length: 3000 }, (_, i) =>
    i % 10 === 4 ? "```\nflow = " + i + "\n```" : i % 10 === 7 ? `- point ${i}\n- and its **second** half` : `Paragraph ${i} says the river _rose_ in spring [1].`,
  );
  return askConversationScreen({
    name: "ask-long-answer",
    answer: [...blocks, "The last words of the long answer [1]."].join("\n\n"),
    questions: ["Everything about the river"],
    opened: `() => [...document.querySelectorAll('[data-testid="assistant-message"]')].some((m) => m.textContent.includes("The last words of the long answer"))`,
  });
}

// The page values compared between the engines, read the same way in both.
const TOKENS = `() => {
  const body = getComputedStyle(document.body);
  const rail = document.querySelector('nav[aria-label="Main"]');
  const primary = document.querySelector('[data-slot="button"][data-variant="default"]');
  // A card's marker border on the map: its left edge, wider than the rest.
  // Only a drawn card counts: a map kept mounted behind another tab is not
  // on screen, and whether it was shown before that tab differs by timing.
  const card = [...document.querySelectorAll('[data-testid="card-node"]')].find((node) => node.getClientRects().length > 0);
  const edge = card && getComputedStyle(card);
  // The spoken sentence: the text under the custom highlight and its colour.
  const speaking = globalThis.CSS?.highlights?.get("tts-speaking");
  const spoken = speaking && [...speaking][0];
  const spokenIn = spoken?.startContainer.parentElement;
  return {
    speaking: spokenIn ? [spoken.toString(), getComputedStyle(spokenIn, "::highlight(tts-speaking)").backgroundColor].join(" | ") : null,
    cardMarker: edge ? [edge.borderLeftWidth, edge.borderLeftStyle, edge.borderLeftColor, edge.borderTopWidth].join(" ") : null,
    bodyBackground: body.backgroundColor,
    bodyColor: body.color,
    fontFamily: body.fontFamily,
    // Contextual alternates off where text from outside shows, so quoted
    // code such as "<-" is not drawn as an arrow.
    fontFeatures: (edge ?? body).fontFeatureSettings,
    railWidth: rail ? rail.getBoundingClientRect().width : null,
    primaryBackground: primary ? getComputedStyle(primary).backgroundColor : null,
  };
}`;

const STYLE_SHEETS = `() => [...document.styleSheets].map((sheet) => {
  let rules = -1;
  try { rules = sheet.cssRules.length; } catch {}
  return { href: sheet.href ?? "inline", rules };
})`;

// Images finished, fonts loaded, and the screen's own condition; then a
// short pause for anything that settles after its last change.
const settled = (ready) => `() => document.fonts.status === "loaded" &&
  [...document.images].every((img) => img.complete) && (${ready})()`;

/** The real window as a surface: routes are opened as stackmere:// URLs. */
export function windowSurface(driver, session) {
  const { wd, run, runAsync } = driver;
  return {
    engine: "window",
    goto: (route) => wd("POST", `/session/${session}/url`, { url: PAGE_ORIGIN + route }),
    evaluate: (fn) => run(session, `return (${fn})();`),
    // Polled on a timer: animation frames are not something to wait on here.
    waitUntil: (fn) =>
      runAsync(
        session,
        `const done = arguments[0]; const test = ${fn};
         if (test()) return done(true);
         const timer = setInterval(() => { if (test()) { clearInterval(timer); done(true); } }, 50);`,
      ),
    pressControl: (key) =>
      wd("POST", `/session/${session}/actions`, {
        actions: [{
          type: "key",
          id: "keyboard",
          actions: [
            { type: "keyDown", value: "\uE009" },
            { type: "keyDown", value: key },
            { type: "keyUp", value: key },
            { type: "keyUp", value: "\uE009" },
          ],
        }],
      }),
    screenshot: async () => Buffer.from(await wd("GET", `/session/${session}/screenshot`), "base64"),
  };
}

/** A Chromium page on the serve-mode backend as a surface. */
export function chromiumSurface(page, app) {
  return {
    engine: "chromium",
    page,
    goto: (route) => page.goto(app.pageUrl(route)),
    evaluate: (fn) => page.evaluate(`(${fn})()`),
    // Polled from here: the page's content policy refuses the evaluated
    // predicate that waitForFunction would install.
    waitUntil: async (fn) => {
      for (const started = Date.now(); Date.now() - started < WAIT_BOUND_MS; ) {
        if (await page.evaluate(`(${fn})()`)) return true;
        await new Promise((resolve) => setTimeout(resolve, 50));
      }
      throw new Error(`Chromium never showed: ${fn}`);
    },
    pressControl: (key) => page.keyboard.press(`Control+${key}`),
    screenshot: () => page.screenshot(),
  };
}

async function show(surface, screen) {
  const pause = () => new Promise((resolve) => setTimeout(resolve, 250));
  await surface.goto(screen.route);
  await surface.waitUntil(settled(screen.ready));
  await pause();
  if (screen.open) {
    await screen.open(surface);
    await surface.waitUntil(settled(screen.opened));
    await pause();
  }
}

/** A screenshot equal to the one taken a moment before it. The window
 * paints a decoded image (a cover) up to a few hundred milliseconds after the
 * page reports it complete, and later still on a loaded machine, so one shot
 * after a fixed pause can catch the screen half drawn. A screen that keeps
 * changing (a caret, an animation) gives its last shot after a few tries. */
async function steadyScreenshot(surface) {
  let last = await surface.screenshot();
  for (let tries = 0; tries < 8; tries++) {
    await new Promise((resolve) => setTimeout(resolve, 250));
    const next = await surface.screenshot();
    if (next.equals(last)) return next;
    last = next;
  }
  return last;
}

/** Pixels that differ beyond the fuzz after both shots are blurred, counted
 * by ImageMagick, which also draws the diff image. */
function differingPixels(windowPng, chromiumPng, diffPng) {
  const blurred = (file) => {
    const out = file.replace(/\.png$/, ".blurred.png");
    execFileSync("convert", [file, "-alpha", "off", "-blur", `0x${BLUR_SIGMA}`, out]);
    return out;
  };
  const a = blurred(windowPng);
  const b = blurred(chromiumPng);
  try {
    const output = execFileSync("compare", ["-metric", "AE", "-fuzz", PIXEL_FUZZ, a, b, diffPng], {
      encoding: "utf8",
      stdio: ["ignore", "pipe", "pipe"],
    });
    return Number.parseFloat(output || "0");
  } catch (error) {
    // compare exits 1 when the images differ, and prints the count on stderr.
    const text = String(error.stderr ?? "");
    const count = Number.parseFloat(text);
    if (error.status === 1 && Number.isFinite(count)) return count;
    throw new Error(`compare failed: ${text.trim()}`);
  }
}

/**
 * Runs every screen of LOOK_SCREENS against the window `session` and a
 * Chromium of its own; `check(name, ok, detail)` records each result.
 * `dataHome` is the window's XDG data home, `workDir` a folder for fixtures.
 */
export async function checkLook({ driver, session, binary, dataHome, workDir, check }) {
  rmSync(ARTEFACT_DIR, { recursive: true, force: true });
  const window = windowSurface(driver, session);
  const size = await window.evaluate(`() => ({ width: innerWidth, height: innerHeight })`);
  const app = await startBackend(binary, { dataHome, besideWindow: true });
  const browser = await launchBrowser(process.env.STACKMERE_CHROMIUM ?? "/usr/bin/chromium", { scrollbars: true });
  try {
    const context = await browser.browser.newContext({ viewport: size, deviceScaleFactor: 1 });
    const chromium = chromiumSurface(await context.newPage(), app);
    for (const screen of LOOK_SCREENS) {
      if (screen.setUp) await screen.setUp({ app, chromium, window, workDir });
      const shots = {};
      const tokens = {};
      for (const surface of [window, chromium]) {
        await show(surface, screen);
        tokens[surface.engine] = await surface.evaluate(TOKENS);
        shots[surface.engine] = await steadyScreenshot(surface);
      }

      const sheets = await window.evaluate(STYLE_SHEETS);
      const bare = sheets.filter((sheet) => sheet.rules <= 0);
      check(`${screen.name}: every style sheet has rules in the window`, sheets.length > 0 && bare.length === 0,
        JSON.stringify(sheets));
      const sorted = (record) => JSON.stringify(Object.fromEntries(Object.entries(record).sort()));
      const same = sorted(tokens.window) === sorted(tokens.chromium);
      const complete = tokens.window.railWidth !== null && tokens.window.bodyBackground !== "";
      check(`${screen.name}: tokens equal Chromium's`, same && complete,
        same ? JSON.stringify(tokens.window) : `window ${JSON.stringify(tokens.window)} chromium ${JSON.stringify(tokens.chromium)}`);

      const folder = path.join(ARTEFACT_DIR, screen.name);
      mkdirSync(folder, { recursive: true });
      const files = { window: path.join(folder, "window.png"), chromium: path.join(folder, "chromium.png") };
      writeFileSync(files.window, shots.window);
      writeFileSync(files.chromium, shots.chromium);
      const diff = path.join(folder, "diff.png");
      let detail;
      let ok = false;
      try {
        const count = differingPixels(files.window, files.chromium, diff);
        const share = count / (size.width * size.height);
        ok = share <= MAX_DIFFERING_SHARE;
        detail = `${count} of ${size.width}×${size.height} pixels differ (${(share * 100).toFixed(2)}%, at most ${MAX_DIFFERING_SHARE * 100}%)`;
      } catch (error) {
        detail = String(error.message ?? error);
      }
      if (ok && !process.env.STACKMERE_KEEP_LOOK) rmSync(folder, { recursive: true, force: true });
      else detail += `; screenshots in ${folder}`;
      check(`${screen.name}: screenshot matches Chromium's`, ok, detail);
      if (screen.cleanUp) await screen.cleanUp({ app, chromium, window, workDir });
    }
    await context.close();
  } finally {
    await browser.close().catch(() => {});
    await app.stop().catch(() => {});
  }
  // Removed when empty; kept when a screen failed and left its artefacts.
  if (existsSync(ARTEFACT_DIR) && readdirSync(ARTEFACT_DIR).length === 0) rmdirSync(ARTEFACT_DIR);
}
