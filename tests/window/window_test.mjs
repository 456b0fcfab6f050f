// The real-window checks: drives the built program through WebKitWebDriver's
// HTTP API (plain fetch, no WebDriver library) and checks what a user would
// see, and how it looks next to Chromium (look.mjs: add a screen there with
// one entry). Run by run.sh, which provides the display, the session bus,
// the keyring, the driver and a fresh data directory.
//
// Usage: node window_test.mjs <driver-url> <binary> <data-home>
// With STACKMERE_WINDOW_ONLY=books-at-size, only the checks of e-books at
// size run (after the health check), for working on them; with
// STACKMERE_WINDOW_ONLY=live-answer, only the checks of the Ask tab's answers; with
// STACKMERE_WINDOW_ONLY=keys-and-menu, only those of keys and menus; with
// STACKMERE_WINDOW_ONLY=file-drop, only the drop onto the empty library.
import { spawn, execFileSync } from "node:child_process";
import { existsSync, mkdirSync, readdirSync, readFileSync, writeFileSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";

import { PAGE_WAIT_BOUND_MS, WAIT_BOUND_MS, webDriver } from "./driver.mjs";
import { dropFiles } from "./file_drag.mjs";
import { checkExitDuringImport } from "./exit_during_import.mjs";
import { checkLargeBookImports } from "./large_book.mjs";
import { checkLiveAnswer } from "./live_answer.mjs";
import { checkLongContents, checkManyPictures } from "./epub_at_size.mjs";
import { checkLongSectionInParts } from "./long_section.mjs";
import { checkLook } from "./look.mjs";
import { checkPageViewMenu, checkShiftTab } from "./keys_and_menu.mjs";
import { checkMapAfterRestart, checkSeededMap } from "./workspace_map.mjs";
import { checkWorkKept, leaveWorkOpen } from "./quit_mid_work.mjs";
import { reportStuckProgram } from "./stuck_program.mjs";
import { pdfBytes } from "../../web/tests/browser/library_fixtures.mjs";
import { buildEpub } from "../../web/tests/browser/reader_fixtures.mjs";

const [driverUrl, binary, dataHome] = process.argv.slice(2);
const dataDir = path.join(dataHome, "com.stackmere.app");
// The page's build, which the program carries inside itself.
const pageDir = path.join(path.dirname(fileURLToPath(import.meta.url)), "..", "..", "web", "dist");
const results = [];

function check(name, ok, detail = "") {
  results.push({ name, ok });
  console.log(`${ok ? "PASS" : "FAIL"} ${name}${detail ? ` — ${detail}` : ""}`);
}

const driver = webDriver(driverUrl);
const { wd, run, runAsync, setScriptTimeout, endSession } = driver;
// Every wait of the suite is bounded by the session's script time-out.
async function startSession() {
  const session = await driver.startSession(binary);
  await setScriptTimeout(session, WAIT_BOUND_MS);
  return session;
}

// Waits (bounded by the driver's own script time-out, not by a clock here)
// until the page's body shows `text`.
async function waitForText(session, text) {
  await setScriptTimeout(session, WAIT_BOUND_MS);
  return runAsync(
    session,
    `const [text, done] = arguments;
     const seen = () => document.body && document.body.innerText.includes(text);
     if (seen()) return done(true);
     const observer = new MutationObserver(() => { if (seen()) { observer.disconnect(); done(true); } });
     observer.observe(document.documentElement, { subtree: true, childList: true, characterData: true });`,
    [text],
  );
}

// The program's own top-level windows. xdotool's name match ignores case,
// and GTK maps a small off-screen helper window (named after the program
// in lower case) once it has taken part in a drag, so names are compared
// exactly.
function visibleWindows() {
  const nameOf = (id) => {
    try {
      return execFileSync("xdotool", ["getwindowname", id], { encoding: "utf8" }).trim();
    } catch {
      return "";
    }
  };
  try {
    return execFileSync("xdotool", ["search", "--onlyvisible", "--name", "^Stackmere$"], { encoding: "utf8" })
      .trim()
      .split("\n")
      .filter((id) => id && nameOf(id) === "Stackmere");
  } catch {
    return [];
  }
}

function launchSecond(args = []) {
  return new Promise((resolve) => {
    const child = spawn(binary, args, { env: process.env, stdio: ["ignore", "ignore", "pipe"] });
    let stderr = "";
    child.stderr.on("data", (chunk) => (stderr += chunk));
    child.on("exit", (code) => resolve({ code, stderr }));
  });
}

async function fetchFromPage(session, url, headers = {}) {
  return runAsync(
    session,
    `const [url, headers, done] = arguments;
     fetch(url, { headers }).then(
       async (r) => done({ status: r.status, body: await r.text(), range: r.headers.get("content-range"),
                           type: r.headers.get("content-type") }),
       (e) => done({ error: String(e) }));`,
    [url, headers],
  );
}

const assetUrl = (file) => "asset://localhost/" + encodeURIComponent(file);

async function main() {
  // A stored document the page may read, made before the first start.
  mkdirSync(path.join(dataDir, "documents"), { recursive: true });
  writeFileSync(path.join(dataDir, "documents", "sample.txt"), "0123456789");

  let mapNotebook = null;
  let leftOpen = null;
  let session = await startSession();
  try {
    check("page shows the health check", await waitForText(session, "ok (schema v22)"));
    if (process.env.STACKMERE_WINDOW_ONLY === "books-at-size") return await checkBooksAtSize(session);
    if (process.env.STACKMERE_WINDOW_ONLY === "live-answer") return await checkLiveAnswer({ driver, session, dataHome, check });
    if (process.env.STACKMERE_WINDOW_ONLY === "keys-and-menu") return await checkKeysAndMenu(session);
    if (process.env.STACKMERE_WINDOW_ONLY === "file-drop") return await checkFileDrop(session);
    check("window title", (await wd("GET", `/session/${session}/title`)) === "Stackmere");
    const rect = await wd("GET", `/session/${session}/window/rect`);
    check("window is 1280×800", rect.width === 1280 && rect.height === 800, `${rect.width}×${rect.height}`);
    const windows = visibleWindows();
    check("one visible window", windows.length === 1, `${windows.length} found`);

    const privateFile = await fetchFromPage(session, assetUrl(path.join(dataDir, "stackmere.db")));
    check("asset outside the allowed folders is refused", privateFile.error !== undefined || privateFile.status === 403,
      JSON.stringify(privateFile).slice(0, 120));
    const escape = await fetchFromPage(session, assetUrl(path.join(dataDir, "documents", "..", "stackmere.db")));
    check("asset path escaping its folder is refused", escape.error !== undefined || escape.status === 403);
    const whole = await fetchFromPage(session, assetUrl(path.join(dataDir, "documents", "sample.txt")));
    check("stored document is served", whole.status === 200 && whole.body === "0123456789", JSON.stringify(whole));
    const part = await fetchFromPage(session, assetUrl(path.join(dataDir, "documents", "sample.txt")), {
      Range: "bytes=2-4",
    });
    check("byte range is served", part.status === 206 && part.body === "234" && part.range === "bytes 2-4/10",
      JSON.stringify(part));

    await checkContentTypes(session);
    await checkWorkerFetch(session);

    const evalBlocked = await run(session, `try { return eval("1 + 1") === 2 ? "ran" : "?"; } catch (e) { return "blocked"; }`);
    check("page policy forbids eval", evalBlocked === "blocked", evalBlocked);

    // The bridge itself: built-in calls, unknown names, malformed messages.
    const bridgeCases = [
      ["event sequence", { cmd: "__event_seq" }, (e) => e.ok && e.value === e.seq],
      ["unknown command", { cmd: "no_such_command", args: {} }, (e) => !e.ok && e.error === "Command no_such_command not found"],
      ["malformed message", "not json", (e) => !e.ok && e.error.startsWith("invalid bridge message")],
      ["bad built-in argument", { cmd: "__window_set_fullscreen", args: { fullscreen: "yes" } }, (e) => !e.ok],
      ["data paths", { cmd: "get_data_paths" },
        (e) => e.ok && e.value.dataDir === dataDir && Object.keys(e.value).join() === "imagesDir,dataDir"],
      ["enter full-screen", { cmd: "__window_set_fullscreen", args: { fullscreen: true } }, (e) => e.ok && e.value === null],
      ["leave full-screen", { cmd: "__window_set_fullscreen", args: { fullscreen: false } }, (e) => e.ok && e.value === null],
      ["full-screen state", { cmd: "__window_is_fullscreen" }, (e) => e.ok && typeof e.value === "boolean"],
    ];
    for (const [name, message, expected] of bridgeCases) {
      const text = typeof message === "string" ? message : JSON.stringify(message);
      // The envelope comes back as its text, so key order is checked as sent.
      const reply = await runAsync(
        session,
        `const [text, done] = arguments;
         window.webkit.messageHandlers.stackmere.postMessage(text).catch((e) => e.message).then(done, (e) => done(JSON.stringify({ thrown: String(e) })));`,
        [text],
      );
      const envelope = JSON.parse(reply);
      check(`bridge: ${name}`, expected(envelope), JSON.stringify(envelope).slice(0, 160));
    }

    await checkFileDrop(session);
    mapNotebook = await checkSeededMap(driver, session, check);
    await checkReaders(session);
    await checkKeysAndMenu(session);
    await checkLongSectionInParts({ driver, session, dataHome, check, waitForValue });
    await checkBooksAtSize(session);
    await checkLargeBookImports({ driver, session, dataHome, check });
    await checkLiveAnswer({ driver, session, dataHome, check });

    await run(session, `localStorage.setItem("stackmere.windowTest", "kept");`);

    const second = await launchSecond();
    check("second launch exits", second.code === 0, `exit ${second.code} ${second.stderr.trim().slice(0, 200)}`);
    check("still one window after the second launch", visibleWindows().length === 1);
    // As the desktop launches it to open a file: the running window comes
    // forward, and the new launch ends without a usage error.
    const withFile = await launchSecond([path.join(dataDir, "documents", "sample.txt")]);
    check("second launch with a file exits", withFile.code === 0, `exit ${withFile.code} ${withFile.stderr.trim().slice(0, 200)}`);
    check("still one window after the launch with a file", visibleWindows().length === 1);

    const shot = await wd("GET", `/session/${session}/screenshot`);
    writeFileSync("/tmp/stackmere-window.png", Buffer.from(shot, "base64"));

    // A new size, to be restored by the next start.
    await wd("POST", `/session/${session}/window/rect`, { width: 1000, height: 700 });
    // Last before the close: work left unsaved in the open window.
    leftOpen = await leaveWorkOpen({ driver, session, dataHome });
    // Closed as the user closes it, rather than ended by the driver, which
    // gives the page no say.
    await wd("DELETE", `/session/${session}/window`).catch(() => {});
    await programEnded("after its window was closed");
  } finally {
    await endSession(session);
  }
  await programEnded("after the first session");
  const statePath = path.join(dataDir, ".window-state.json");
  check("window state saved at exit", existsSync(statePath));
  // Last placed on a monitor that is gone since: the size is kept, but the
  // window must open where the one screen shows it.
  if (existsSync(statePath)) {
    const saved = JSON.parse(readFileSync(statePath, "utf8"));
    writeFileSync(statePath, JSON.stringify({ ...saved, x: -40000, y: -40000 }));
  }

  session = await startSession();
  try {
    await waitForText(session, "ok (schema v22)");
    const kept = await run(session, `return localStorage.getItem("stackmere.windowTest");`);
    check("local storage survives a restart", kept === "kept", String(kept));
    if (mapNotebook) await checkMapAfterRestart(driver, session, mapNotebook, check);
    if (leftOpen) await checkWorkKept({ driver, session, check }, leftOpen);
    const rect = await wd("GET", `/session/${session}/window/rect`);
    check("window size is restored", rect.width === 1000 && rect.height === 700, `${rect.width}×${rect.height}`);
    const onScreen = rect.x >= 0 && rect.y >= 0 && rect.x + rect.width <= 1920 && rect.y + rect.height <= 1080;
    check("a window stored off every screen opens on the screen", onScreen, JSON.stringify(rect));

    await wd("POST", `/session/${session}/window/rect`, { width: 1280, height: 800 });
    await checkLook({ driver, session, binary, dataHome, workDir: path.join(dataHome, ".."), check });
  } finally {
    await endSession(session);
  }
  await programEnded("after the look check");
  await checkExitDuringImport({ driver, binary, dataDir, visibleWindows, check });
}

// Every kind of file the page is built from, and the asset scheme's answers,
// reach the page with a Content-Type whose bare type is the expected one.
async function checkContentTypes(session) {
  const built = readdirSync(path.join(pageDir, "assets"));
  const builtFile = (pattern) => "/assets/" + built.find((name) => pattern.test(name));
  const cases = [
    ["page", "/library", "text/html"],
    ["style sheet", builtFile(/\.css$/), "text/css"],
    ["module script", builtFile(/^index-.*\.js$/), "text/javascript"],
    ["worker", builtFile(/\.mjs$/), "text/javascript"],
    ["wasm", builtFile(/\.wasm$/), "application/wasm"],
    ["font", builtFile(/\.woff2$/), "font/woff2"],
    ["CMap", builtFile(/\.bcmap$/), "application/octet-stream"],
    ["icon", "/favicon.svg", "image/svg+xml"],
    ["missing page file", "/assets/no-such-file.js", "text/plain"],
    ["stored document", assetUrl(path.join(dataDir, "documents", "sample.txt")), "text/plain"],
    ["refused asset", assetUrl(path.join(dataDir, "stackmere.db")), "text/plain"],
  ];
  for (const [what, url, expected] of cases) {
    const answer = await fetchFromPage(session, url);
    const bare = String(answer.type ?? "").split(";")[0].trim();
    check(`${what} is served with its Content-Type`, bare === expected, `${url}: ${answer.status} ${answer.type}`);
  }
}

// The readers fetch a book's bytes in a worker of their own, so the asset
// scheme must answer a worker's fetch as it answers the page's (else every
// opening silently falls back to fetching on the page's thread).
async function checkWorkerFetch(session) {
  const built = readdirSync(path.join(pageDir, "assets")).find((name) => /^pdf_fetch_worker-.*\.js$/.test(name));
  const answer = await runAsync(
    session,
    `const [script, url, done] = arguments;
     const worker = new Worker(script, { type: "module" });
     worker.onmessage = (m) => { worker.terminate(); done(m.data ? new TextDecoder().decode(m.data) : "no bytes"); };
     worker.onerror = (e) => done("worker failed: " + (e.message || "error"));
     worker.postMessage(url);`,
    ["/assets/" + built, assetUrl(path.join(dataDir, "documents", "sample.txt"))],
  );
  check("a worker's fetch through the asset scheme gets the document", answer === "0123456789", String(answer));
}

// A PDF dropped from another program onto the empty library is imported
// and opened; back on the library its page count and cover appear, the
// cover read through the asset scheme.
async function checkFileDrop(session) {
  const folder = path.join(dataHome, "..", "drop");
  mkdirSync(folder, { recursive: true });
  const file = path.join(folder, "Dropped Book [example.org].pdf");
  writeFileSync(file, pdfBytes({ text: "dropped onto the window", pages: 2 }));

  // The page opens a book dropped onto a library it has seen empty: the
  // drop waits for the library's list to be shown, which on a loaded
  // machine comes well after the window.
  await waitForText(session, "Start with a book");
  const rect = await wd("GET", `/session/${session}/window/rect`);
  const centre = { x: rect.x + Math.round(rect.width / 2), y: rect.y + Math.round(rect.height / 2) };
  // The files come over another screen; the library is opened while they
  // are held there, after the page has had their "drag-enter".
  const goTo = (route) => run(session, `history.pushState(null, "", "${route}"); dispatchEvent(new PopStateEvent("popstate"));`);
  await goTo("/search");
  await waitForValue(session, `document.querySelector('input[placeholder^="Search everything"]') ? true : null`);
  const eventsBefore = (await driver.call(session, "__event_seq")).value;
  await dropFiles(centre, [file], async () => {
    await eventAfter(session, eventsBefore);
    await goTo("/library");
    check("files held over the window show the drop overlay on a screen opened while they are held",
      await waitForText(session, "Drop to import"));
  });
  const opened = await waitForValue(session, `location.pathname.startsWith("/notebook/") ? location.pathname : null`);
  // What the program made of the drop, should the notebook not open.
  const stored = opened ? "" : `; ${JSON.stringify(await driver.call(session, "list_documents")).slice(0, 200)} at ${await run(session, "return location.pathname;")}`;
  check("a dropped PDF opens in its notebook", String(opened).startsWith("/notebook/"), String(opened) + stored);

  await run(session, `document.querySelector('a[href="/library"]').click();`);
  check("the dropped PDF shows its cleaned title", await waitForText(session, "Dropped Book"));
  check("the dropped PDF shows its page count", await waitForText(session, "2 p."));
  const cover = await runAsync(
    session,
    `const done = arguments[0];
     const look = () => {
       const img = document.querySelector('a[href^="/document/"] img');
       if (img && img.complete && img.naturalWidth > 0) return { src: img.src, width: img.naturalWidth };
       return null;
     };
     const timer = setInterval(() => { const seen = look(); if (seen) { clearInterval(timer); done(seen); } }, 50);`,
  );
  check("the cover loads through the asset scheme", cover.src.startsWith("asset://") && cover.width === 360,
    JSON.stringify(cover));
}

// Waits until the program has sent the page an event numbered above
// `seq`. The event's script reaches the page before the answer that says
// so, as both go to the page in order.
async function eventAfter(session, seq) {
  await setScriptTimeout(session, WAIT_BOUND_MS);
  return runAsync(
    session,
    `const [seq, done] = arguments;
     const message = JSON.stringify({ cmd: "__event_seq" });
     const ask = () => window.webkit.messageHandlers.stackmere.postMessage(message).then((text) => {
       const reply = JSON.parse(text);
       if (reply.value > seq) return done(reply.value);
       setTimeout(ask, 50);
     }, (e) => done(String(e)));
     ask();`,
    [seq],
  );
}

// Waits until `test` (a script expression) is truthy in the page; answers
// its value.
async function waitForValue(session, expression) {
  await setScriptTimeout(session, WAIT_BOUND_MS);
  return runAsync(
    session,
    `const [bound, done] = arguments;
     const look = () => { try { return ${expression}; } catch { return null; } };
     const first = look();
     if (first) return done(first);
     const started = Date.now();
     const timer = setInterval(() => {
       const v = look();
       if (v || Date.now() - started > bound) { clearInterval(timer); done(v); }
     }, 50);`,
    [PAGE_WAIT_BOUND_MS],
  );
}

// The readers in the real window: the dropped PDF opens with its pages
// drawn by PDF.js (worker and WebAssembly from the app scheme, the file
// through the asset scheme) and a text layer; an EPUB opens in the e-book
// reader, and a key pressed inside the book frame reaches the reader.
async function checkReaders(session) {
  // The map check before this one leaves the window on a notebook.
  await run(session, `history.pushState(null, "", "/library"); dispatchEvent(new PopStateEvent("popstate"));`);
  await waitForValue(session, `document.querySelector('a[href^="/document/"]') ? true : null`);
  await run(session, `document.querySelector('a[href^="/document/"]').click();`);
  const drawn = await waitForValue(
    session,
    `(() => {
       const canvas = document.querySelector('[data-page-number="1"] canvas');
       const spans = document.querySelectorAll('[data-page-number="1"] .textLayer span').length;
       if (!canvas || canvas.width === 0 || spans === 0) return null;
       const pixels = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
       let ink = 0;
       for (let i = 0; i < pixels.length; i += 16) if (pixels[i] < 200) ink++;
       return ink > 0 ? { spans, ink } : null;
     })()`,
  );
  const state = drawn
    ? ""
    : await run(
        session,
        `return JSON.stringify({ path: location.pathname, reader: !!document.querySelector('[data-testid="pdf-reader"]'),
           pages: document.querySelectorAll('[data-page-number]').length, canvas: document.querySelector('canvas')?.width ?? null,
           spans: document.querySelectorAll('.textLayer span').length, text: document.body.innerText.slice(0, 200) });`,
      );
  check("a PDF opens in the reader with its page drawn and a text layer", Boolean(drawn), JSON.stringify(drawn) + state);

  // The reader sends the book's page texts in the background, their JSON
  // written in a worker of the page's: searching the book finds them.
  await setScriptTimeout(session, WAIT_BOUND_MS);
  const found = await runAsync(
    session,
    `const [bound, done] = arguments;
     const message = JSON.stringify({ cmd: "search_document_content", args: { query: "dropped" } });
     const started = Date.now();
     const ask = () => window.webkit.messageHandlers.stackmere.postMessage(message).catch((e) => e.message).then((text) => {
       const reply = JSON.parse(text);
       if (reply.ok && reply.value.length > 0) return done("found " + reply.value.length);
       if (Date.now() - started > bound) return done(text.slice(0, 200));
       setTimeout(ask, 200);
     }, (e) => done(String(e)));
     ask();`,
    [PAGE_WAIT_BOUND_MS],
  );
  check("the PDF's page texts are indexed from the window", String(found).startsWith("found"), String(found));

  const folder = path.join(dataHome, "..", "books");
  mkdirSync(folder, { recursive: true });
  const file = path.join(folder, "Window Book.epub");
  // With a stylesheet of its own: the window's WebKit gives the book's
  // section frames the page's content policy as well.
  writeFileSync(
    file,
    buildEpub({
      title: "Window Book",
      identifier: "window-book",
      toc: [{ label: "One", href: "c1.xhtml" }],
      resources: [{ href: "book.css", type: "text/css", bytes: "#styled { letter-spacing: 7px; }" }],
      sections: [{ id: "c1", title: "One", head: '<link rel="stylesheet" type="text/css" href="book.css"/>', body: '<p id="styled">read in the real window</p>' }],
    }),
  );
  const imported = await driver.call(session, "import_documents", { paths: [file] });
  const id = imported.ok ? imported.value[0].document.id : null;
  check("an EPUB is imported through the bridge", Boolean(id), JSON.stringify(imported).slice(0, 160));
  if (!id) return;
  // Imported behind the page's back, so the library list would not show it
  // until it is read again: open the document's own route instead.
  await run(session, `history.pushState(null, "", "/document/${id}"); dispatchEvent(new PopStateEvent("popstate"));`);
  const shown = await waitForValue(
    session,
    `(() => {
       const view = document.querySelector("foliate-view");
       const doc = view?.renderer?.getContents?.()[0]?.doc;
       return doc && doc.body && doc.body.textContent.includes("read in the real window") ? "shown" : null;
     })()`,
  );
  check("an EPUB opens in the e-book reader", shown === "shown", String(shown));
  const styled = await waitForValue(
    session,
    `(() => {
       const doc = document.querySelector("foliate-view")?.renderer?.getContents?.()[0]?.doc;
       const p = doc?.getElementById("styled");
       return p && doc.defaultView.getComputedStyle(p).letterSpacing === "7px" ? "styled" : null;
     })()`,
  );
  check("the EPUB's own stylesheet applies in the window", styled === "styled", String(styled));
  await run(
    session,
    `const doc = document.querySelector("foliate-view").renderer.getContents()[0].doc;
     doc.dispatchEvent(new KeyboardEvent("keydown", { key: "f", code: "KeyF", ctrlKey: true, bubbles: true, cancelable: true }));`,
  );
  const find = await waitForValue(session, `document.querySelector('input[aria-label="Find in document…"]') ? "open" : null`);
  check("a key pressed inside the book frame reaches the reader", find === "open", String(find));
  const shot = await wd("GET", `/session/${session}/screenshot`);
  writeFileSync("/tmp/stackmere-window-epub.png", Buffer.from(shot, "base64"));
}

// Shift+Tab from the keyboard, and the PDF reader's "Page view" menu.
async function checkKeysAndMenu(session) {
  const [windowId] = visibleWindows();
  await checkShiftTab({ driver, session, check, waitForValue, windowId });
  const folder = path.join(dataHome, "..", "menu");
  mkdirSync(folder, { recursive: true });
  const file = path.join(folder, "Page View Book.pdf");
  writeFileSync(file, pdfBytes({ text: "the page view menu", pages: 2 }));
  const imported = await driver.call(session, "import_documents", { paths: [file] });
  const documentId = imported.ok ? imported.value[0].document.id : null;
  if (!documentId) return check("a PDF for the Page view menu is imported", false, JSON.stringify(imported).slice(0, 160));
  await checkPageViewMenu({ driver, session, check, waitForValue, documentId });
}

async function checkBooksAtSize(session) {
  await checkLongContents({ driver, session, dataHome, check, waitForValue });
  await checkManyPictures({ driver, session, dataHome, check, waitForValue });
}

// The driver ends the program when a session is deleted; wait until no copy
// of it runs, so its exit work is done and the next start is not handed to a
// program on its way out. The bound only keeps a program that never ends
// from hanging the suite; one that outlives it fails the check.
async function programEnded(when) {
  const started = Date.now();
  for (;;) {
    let pids;
    try {
      pids = execFileSync("pgrep", ["-f", "-x", `${binary}( .*)?`], { encoding: "utf8" }).trim().split("\n");
    } catch {
      return;
    }
    if (Date.now() - started > WAIT_BOUND_MS) {
      const seen = reportStuckProgram(pids, "/tmp/stackmere-window-stuck-program.txt");
      check(`the program ends ${when}`, false, `still running ${WAIT_BOUND_MS / 1000} s after its session ended: ${seen}`);
      return;
    }
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

try {
  await main();
} catch (error) {
  check("suite ran to the end", false, String(error?.stack ?? error));
}
const failed = results.filter((r) => !r.ok).length;
console.log(`${results.length - failed} passed, ${failed} failed`);
process.exit(failed === 0 ? 0 : 1);
