// E-books at size in the real window: a dictionary's Contents of 20,000
// entries (only the rows near the view are in the page) and a section of
// 400 pictures (unpacked as their part shows). Both were built against
// Chromium; this is what WebKit shows the user.
import { mkdirSync, writeFileSync } from "node:fs";
import path from "node:path";

import { pngBytes } from "../../web/tests/browser/library_fixtures.mjs";
import { buildEpub } from "../../web/tests/browser/reader_fixtures.mjs";

const ENTRIES = 20_000;
const PER_SECTION = 40;
const PICTURES = 400;
// Stated on every picture: the box the page keeps for it before and after
// the picture itself arrives.
const PICTURE_BOX = { width: 120, height: 90 };
const PICTURE_COLOUR = [200, 60, 60];

function dictionary() {
  const sections = ENTRIES / PER_SECTION;
  return buildEpub({
    title: "Window Dictionary",
    identifier: "window-dictionary",
    sections: Array.from({ length: sections }, (_, s) => ({
      id: `s${s}`,
      title: `Letters ${s}`,
      body:
        `<h2>Letters ${s}</h2>` +
        Array.from({ length: PER_SECTION }, (_, e) => {
          const k = s * PER_SECTION + e;
          return `<p id="e${k}"><b>headword${k}</b> the meaning of word ${k}.</p>`;
        }).join(""),
    })),
    toc: Array.from({ length: ENTRIES }, (_, k) => ({ label: `headword${k}`, href: `s${Math.floor(k / PER_SECTION)}.xhtml#e${k}` })),
  });
}

function picturesBook() {
  const { width, height } = PICTURE_BOX;
  const picture = pngBytes(width, height, PICTURE_COLOUR);
  return buildEpub({
    title: "Window Pictures",
    identifier: "window-pictures",
    toc: [{ label: "Pictures", href: "c1.xhtml" }],
    sections: [
      {
        id: "c1",
        title: "Pictures",
        body:
          "<h1>many pictures first words</h1>" +
          Array.from({ length: PICTURES }, (_, i) => `<div><img id="p${i}" src="img/p${i}.png" width="${width}" height="${height}" alt=""/></div>`).join("") +
          "<p>many pictures after the pictures</p>",
      },
    ],
    resources: Array.from({ length: PICTURES }, (_, i) => ({ href: `img/p${i}.png`, type: "image/png", bytes: picture })),
  });
}

async function importBook(driver, session, dataHome, name, bytes) {
  const folder = path.join(dataHome, "..", "at-size");
  mkdirSync(folder, { recursive: true });
  const file = path.join(folder, name);
  writeFileSync(file, bytes);
  const imported = await driver.call(session, "import_documents", { paths: [file] });
  return imported.ok ? imported.value[0].document.id : { failed: JSON.stringify(imported).slice(0, 160) };
}

const open = (driver, session, id) =>
  driver.run(session, `history.pushState(null, "", "/document/${id}"); dispatchEvent(new PopStateEvent("popstate"));`);

// Presses keys (WebDriver key values) through the driver, as a user would.
const press = (driver, session, keys) =>
  driver.wd("POST", `/session/${session}/actions`, {
    actions: [{ type: "key", id: "keyboard", actions: keys.flatMap((value) => [{ type: "keyDown", value }, { type: "keyUp", value }]) }],
  });
const TAB = "\uE004";
const ENTER = "\uE007";
const ARROW_DOWN = "\uE015";

// In the page: the Contents rows mounted, the focused row's label, and
// whether the mounted rows follow one another without gap or overlap.
const ROWS = `(() => {
  const list = document.querySelector('[role="tabpanel"][aria-label="Contents"]');
  if (!list) return null;
  const rows = [...list.querySelectorAll("[data-index]")];
  const boxes = rows.map((row) => ({ index: Number(row.dataset.index), top: row.offsetTop, height: row.offsetHeight }));
  const touching = boxes.every((b, i) => i === 0 || boxes[i - 1].index !== b.index - 1 || boxes[i - 1].top + boxes[i - 1].height === b.top);
  const active = document.activeElement;
  const focused = list.contains(active) ? active.textContent : null;
  const listBox = list.getBoundingClientRect();
  const inView = (element) => {
    const box = element?.getBoundingClientRect();
    return box ? box.top >= listBox.top - 1 && box.bottom <= listBox.bottom + 1 : false;
  };
  const marked = list.querySelector('[aria-current="true"]');
  return {
    mounted: rows.length,
    first: boxes[0]?.index ?? -1,
    last: boxes.at(-1)?.index ?? -1,
    touching,
    focused,
    focusInView: focused ? inView(active) : false,
    scrollTop: list.scrollTop,
    scrollHeight: list.scrollHeight,
    current: marked?.textContent ?? null,
    currentInView: inView(marked),
  };
})()`;

// The engine marks current the last entry that starts on the page shown: a
// page of a dictionary holds many, so an entry opened marks itself or one
// shortly after it.
const markedFrom = (k) =>
  `(() => { const r = ${ROWS}; const n = Number(r?.current?.slice(8) ?? -1); return n >= ${k} && n < ${k + PER_SECTION} ? r : null; })()`;

const shownText = (text) =>
  `(() => { const doc = document.querySelector("foliate-view")?.renderer?.getContents?.()[0]?.doc;
     return doc?.body?.textContent.includes(${JSON.stringify(text)}) ? true : null; })()`;

// The Contents scrolled to its end, and its rows once the last is drawn.
// Scrolled again at each look: on a loaded machine the list may still be
// growing to its full height when it is first scrolled, which leaves it
// short of its end.
const AT_END = `(() => {
  const list = document.querySelector('[role="tabpanel"][aria-label="Contents"]');
  if (list) list.scrollTop = list.scrollHeight;
  const r = ${ROWS};
  return r && r.last === ${ENTRIES - 1} ? r : null;
})()`;

export async function checkLongContents({ driver, session, dataHome, check, waitForValue }) {
  const { run, wd } = driver;
  const id = await importBook(driver, session, dataHome, "Window Dictionary.epub", dictionary());
  if (typeof id !== "string") return check("a Contents of 20,000 entries in the window", false, id.failed);
  await run(session, `localStorage.setItem("stackmere:reader-sidebar:${id}", "contents");`);
  await open(driver, session, id);
  await waitForValue(session, shownText("headword0 "));
  const opened = await waitForValue(session, `(() => { const r = ${ROWS}; return r && r.mounted > 0 ? r : null; })()`);
  check(
    "a Contents of 20,000 entries mounts only the rows near the view, one under the other",
    opened !== null && opened.mounted < 100 && opened.touching && opened.scrollHeight >= ENTRIES * 20,
    JSON.stringify(opened),
  );

  const inView = await waitForValue(session, `(() => { const r = ${ROWS}; return r && r.current && r.currentInView ? r : null; })()`);
  check("the Contents shows its current entry at opening", inView !== null, JSON.stringify(inView ?? (await waitForValue(session, ROWS))));

  // A row's look: one line of small text, indented as its depth says.
  const style = await run(
    session,
    `const button = document.querySelector('[role="tabpanel"][aria-label="Contents"] [data-index="1"] button');
     const s = getComputedStyle(button), label = getComputedStyle(button.firstElementChild);
     return { fontSize: s.fontSize, paddingLeft: s.paddingLeft, height: button.offsetHeight, overflow: label.overflow,
              whiteSpace: label.whiteSpace, textOverflow: label.textOverflow };`,
  );
  check(
    "a Contents row is one line of 14px text, 8px in, cut with an ellipsis",
    style.fontSize === "14px" && style.paddingLeft === "8px" && style.height >= 20 && style.height <= 32 &&
      style.whiteSpace === "nowrap" && style.textOverflow === "ellipsis" && style.overflow === "hidden",
    JSON.stringify(style),
  );

  // A row focused, then the list scrolled to its end and back: the focused
  // row stays in the page and keeps the focus.
  await run(session, `document.querySelector('[role="tabpanel"][aria-label="Contents"] [data-index="2"] button').focus();`);
  const scrollTo = (where) =>
    run(session, `const l = document.querySelector('[role="tabpanel"][aria-label="Contents"]'); l.scrollTop = ${where === "end" ? "l.scrollHeight" : "0"};`);
  const atEnd = await waitForValue(session, AT_END);
  await scrollTo("start");
  const atStart = await waitForValue(session, `(() => { const r = ${ROWS}; return r && r.first === 0 && r.scrollTop === 0 ? r : null; })()`);
  check(
    "the Contents scrolls to its last entry and back, the focused row kept",
    atEnd?.focused === "headword2" && atEnd.touching && atEnd.mounted < 100 && atStart?.focused === "headword2" && atStart.touching,
    JSON.stringify({ atEnd, atStart }),
  );

  // Tab walks the rows past the first screen, each brought into view; Enter
  // opens the one reached.
  await press(driver, session, Array(60).fill(TAB));
  const walked = await waitForValue(session, ROWS);
  await press(driver, session, [ENTER]);
  const entered = await waitForValue(session, shownText("headword62 "));
  const afterEnter = await waitForValue(session, markedFrom(62));
  check(
    "Tab moves through the Contents past its first screen and Enter opens the entry reached",
    walked?.focused === "headword62" && walked.focusInView && walked.first > 0 && entered === true && afterEnter !== null,
    JSON.stringify({ walked, entered, afterEnter }),
  );
  // The arrow keys scroll the list the focused row is in.
  const before = (await waitForValue(session, ROWS))?.scrollTop ?? -1;
  await press(driver, session, Array(5).fill(ARROW_DOWN));
  const arrowed = await waitForValue(session, `(() => { const r = ${ROWS}; return r && r.scrollTop > ${before} ? r : null; })()`);
  check("the arrow keys scroll the Contents", arrowed !== null && arrowed.touching, JSON.stringify({ before, arrowed }));

  // A click on an entry near the end opens it and marks it current.
  await waitForValue(session, AT_END);
  const target = ENTRIES - 3;
  const element = await run(
    session,
    `return [...document.querySelectorAll('[role="tabpanel"][aria-label="Contents"] button')].find((b) => b.textContent === "headword${target}");`,
  );
  const elementId = element && Object.values(element)[0];
  if (elementId) await wd("POST", `/session/${session}/element/${elementId}/click`, {});
  const clicked = elementId ? await waitForValue(session, shownText(`headword${target} `)) : null;
  const marked = await waitForValue(session, markedFrom(target));
  check("a click on an entry near the end of the Contents opens it", clicked === true && marked !== null, JSON.stringify({ elementId, clicked, marked }));
  const shot = await wd("GET", `/session/${session}/screenshot`);
  writeFileSync("/tmp/stackmere-window-epub-contents.png", Buffer.from(shot, "base64"));

  // Opened again where it was left: the Contents shows the current entry.
  await run(session, `history.pushState(null, "", "/library"); dispatchEvent(new PopStateEvent("popstate"));`);
  await waitForValue(session, `document.querySelector("foliate-view") ? null : true`);
  await open(driver, session, id);
  const reopened = await waitForValue(session, `(() => { const r = ${markedFrom(target)}; return r && r.currentInView ? r : null; })()`);
  check("the book opened again where it was left shows its current entry in the Contents", reopened !== null,
    JSON.stringify(reopened ?? (await waitForValue(session, ROWS))));
}

// In the book frame: the pictures loaded, those on the page shown, their
// parts, the boxes of the shown ones, and the sizes each picture had since
// it was first watched.
const PICTURES_SEEN = `(() => {
  const view = document.querySelector("foliate-view");
  const doc = view?.renderer?.getContents?.()[0]?.doc;
  if (!doc || !doc.getElementById("p0")) return null;
  const frame = doc.defaultView.frameElement.getBoundingClientRect();
  const box = view.getBoundingClientRect();
  const all = [...doc.querySelectorAll("img[id^=p]")];
  const number = (img) => Number(img.id.slice(1));
  const partOf = (img) => img.closest("[data-stackmere-part]")?.getAttribute("data-stackmere-part") ?? null;
  const onPage = all.filter((img) => {
    const rect = img.getBoundingClientRect();
    return rect.width > 0 && frame.left + rect.left >= box.left && frame.left + rect.left < box.right;
  });
  const loaded = all.filter((img) => img.complete && img.naturalWidth > 0);
  // A picture drawn: the top-left pixel of its own colour.
  const canvas = doc.createElement("canvas");
  canvas.width = canvas.height = 1;
  const drawn = (img) => {
    const g = canvas.getContext("2d", { willReadFrequently: true });
    g.clearRect(0, 0, 1, 1);
    g.drawImage(img, 0, 0, 1, 1, 0, 0, 1, 1);
    const [r, , , a] = g.getImageData(0, 0, 1, 1).data;
    return a === 255 && Math.abs(r - ${PICTURE_COLOUR[0]}) < 8;
  };
  return {
    loaded: loaded.map(number),
    loadedParts: [...new Set(loaded.map(partOf))],
    onPage: onPage.map(number),
    onPageParts: [...new Set(onPage.map(partOf))],
    undrawn: onPage.filter((img) => img.complete && img.naturalWidth > 0 && !drawn(img)).map(number),
    boxes: [...new Set(onPage.map((img) => { const r = img.getBoundingClientRect(); return r.width + "x" + r.height; }))],
    resized: Object.entries(doc.defaultView.__sizes ?? {}).filter(([, sizes]) => sizes.length > 1).map(([n, sizes]) => n + ":" + sizes.join(",")),
    withUrl: all.filter((img) => img.getAttribute("src")?.startsWith("blob:")).length,
    urls: window.__pictureUrls?.size ?? -1,
  };
})()`;

// Watches every picture's box in the shown section document: a picture
// whose box changes once it is laid out moved the page as it loaded.
const WATCH_SIZES = `const doc = document.querySelector("foliate-view").renderer.getContents()[0].doc;
  const win = doc.defaultView;
  win.__sizes = {};
  const observer = new win.ResizeObserver((entries) => {
    for (const entry of entries) {
      const { width, height } = entry.contentRect;
      if (width === 0 && height === 0) continue;
      const sizes = (win.__sizes[entry.target.id] ??= []);
      const size = width + "x" + height;
      if (sizes.at(-1) !== size) sizes.push(size);
    }
  });
  for (const img of doc.querySelectorAll("img[id^=p]")) observer.observe(img);`;

export async function checkManyPictures({ driver, session, dataHome, check, waitForValue }) {
  const { run } = driver;
  const id = await importBook(driver, session, dataHome, "Window Pictures.epub", picturesBook());
  if (typeof id !== "string") return check("a section of 400 pictures in the window", false, id.failed);
  // Keeps the pictures' object URLs the page makes and has not released
  // (the book's section files are made into URLs too, of other types).
  await run(
    session,
    `if (!window.__pictureUrls) {
       const urls = (window.__pictureUrls = new Set());
       const make = URL.createObjectURL, release = URL.revokeObjectURL;
       URL.createObjectURL = function (object) { const url = make.call(this, object); if (object?.type?.startsWith("image/")) urls.add(url); return url; };
       URL.revokeObjectURL = function (url) { urls.delete(url); return release.call(this, url); };
     }
     localStorage.removeItem("stackmere:reader-sidebar:${id}");`,
  );
  await open(driver, session, id);
  const expected = `${PICTURE_BOX.width}x${PICTURE_BOX.height}`;
  const pageLoaded = (extra = "true") =>
    `(() => { const s = ${PICTURES_SEEN}; return s && s.onPage.length > 0 && s.onPage.every((n) => s.loaded.includes(n)) && ${extra} ? s : null; })()`;
  const first = await waitForValue(session, pageLoaded());
  check(
    "a section of 400 pictures opens with those of the part shown unpacked, and no others",
    first !== null && first.loadedParts.join() === "0" && first.loaded.length < PICTURES / 2 && first.urls === first.withUrl && first.undrawn.length === 0 &&
      first.boxes.join() === expected,
    JSON.stringify(first && { ...first, loaded: first.loaded.length }),
  );
  if (!first) return;

  await run(session, WATCH_SIZES);
  let seen = first;
  for (let turn = 0; turn < 40 && !seen.onPageParts.includes("1"); turn++) {
    await run(session, `document.querySelector('button[aria-label="Next page"]').click();`);
    await new Promise((resolve) => setTimeout(resolve, 300));
    seen = (await waitForValue(session, `(() => { const s = ${PICTURES_SEEN}; return s && s.onPage.length > 0 ? s : null; })()`)) ?? seen;
  }
  const turned = await waitForValue(session, pageLoaded(`s.onPageParts.includes("1")`));
  check(
    "turned to the next part, its pictures appear at the size stated, the page not moved by their loading",
    turned !== null && turned.boxes.join() === expected && turned.resized.length === 0 && turned.loadedParts.every((p) => p === "0" || p === "1") &&
      turned.urls === turned.withUrl && turned.undrawn.length === 0,
    JSON.stringify(turned ? { ...turned, loaded: turned.loaded.length } : seen),
  );
  const shot = await driver.wd("GET", `/session/${session}/screenshot`);
  writeFileSync("/tmp/stackmere-window-epub-pictures.png", Buffer.from(shot, "base64"));

  // Back a page into the first part: its pictures are still drawn.
  for (let turn = 0; turn < 10 && seen.onPageParts.includes("1"); turn++) {
    await run(session, `document.querySelector('button[aria-label="Previous page"]').click();`);
    await new Promise((resolve) => setTimeout(resolve, 300));
    seen = (await waitForValue(session, `(() => { const s = ${PICTURES_SEEN}; return s && s.onPage.length > 0 ? s : null; })()`)) ?? seen;
  }
  const back = await waitForValue(session, pageLoaded(`s.onPageParts.join() === "0" && s.undrawn.length === 0`));
  check("turned back into the first part, its pictures are still drawn", back !== null, JSON.stringify({ ...(back ?? seen), loaded: (back ?? seen).loaded.length }));
  // Leaving the book releases every picture it unpacked.
  await run(session, `history.pushState(null, "", "/library"); dispatchEvent(new PopStateEvent("popstate"));`);
  const left = await waitForValue(session, `window.__pictureUrls.size === 0 ? "released" : null`);
  check("leaving the book releases the pictures it unpacked", left === "released", String(await run(session, "return window.__pictureUrls.size;")));
}
