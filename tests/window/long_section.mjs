// A section far longer than a chapter in the real window: WebKit shows it a
// part at a time, and pages turn across a part boundary both ways, with a
// screenshot of the page past the boundary.
import { mkdirSync, writeFileSync } from "node:fs";
import path from "node:path";

import { buildEpub } from "../../web/tests/browser/reader_fixtures.mjs";

const PARAGRAPHS = 3000;
// A press of a turn button that has moved nothing after this long is made
// again (not a speed check: the turn is only looked for again).
const TURN_BOUND_MS = 5000;

function longBook() {
  const filler = "words of a long chapter that goes on ".repeat(2);
  const body = Array.from({ length: PARAGRAPHS }, (_, i) => `<p id="p${i}">w${i}x ${filler}</p>`).join("");
  return buildEpub({
    title: "Window Long Book",
    identifier: "window-long-book",
    toc: [
      { label: "Start", href: "c1.xhtml" },
      { label: "Long", href: "c2.xhtml" },
    ],
    sections: [
      { id: "c1", title: "Start", body: "<h1>Start</h1><p>first words.</p>" },
      { id: "c2", title: "Long", body: `<h1>Long</h1>${body}` },
    ],
  });
}

// In the page: the part numbers and paragraph numbers of the paragraphs
// whose start lies on the page shown, or null before the long section is.
const SHOWN = `(() => {
  const view = document.querySelector("foliate-view");
  const doc = view?.renderer?.getContents?.()[0]?.doc;
  if (!doc || !doc.getElementById("p0")) return null;
  const frame = doc.defaultView.frameElement.getBoundingClientRect();
  const box = view.getBoundingClientRect();
  const shown = [...doc.querySelectorAll("p[id^=p]")].filter((p) => {
    const rect = p.getClientRects()[0];
    const left = rect ? frame.left + rect.left : -1;
    return rect && rect.width > 0 && left >= box.left && left < box.right;
  });
  return shown.length ? { parts: [...new Set(shown.map((p) => p.getAttribute("data-stackmere-part")))], first: Number(shown[0].id.slice(1)) } : null;
})()`;

export async function checkLongSectionInParts({ driver, session, dataHome, check, waitForValue }) {
  const { run, runAsync, wd } = driver;
  const folder = path.join(dataHome, "..", "long");
  mkdirSync(folder, { recursive: true });
  const file = path.join(folder, "Window Long Book.epub");
  writeFileSync(file, longBook());
  const imported = await driver.call(session, "import_documents", { paths: [file] });
  const id = imported.ok ? imported.value[0].document.id : null;
  if (!id) {
    check("a long section turns across its parts in the window", false, JSON.stringify(imported).slice(0, 160));
    return;
  }
  await run(session, `history.pushState(null, "", "/document/${id}"); dispatchEvent(new PopStateEvent("popstate"));`);
  await waitForValue(session, `document.querySelector("foliate-view")?.renderer?.getContents?.()[0]?.doc?.body?.textContent.includes("first words") || null`);
  // To the long section, then near the end of its first part.
  await run(session, `document.querySelector("foliate-view").goTo(1);`);
  const last = await waitForValue(
    session,
    `(() => {
       const doc = document.querySelector("foliate-view")?.renderer?.getContents?.()[0]?.doc;
       const first = doc ? [...doc.querySelectorAll('p[data-stackmere-part="0"]')] : [];
       return first.length ? Number(first.at(-1).id.slice(1)) : null;
     })()`,
  );
  await runAsync(
    session,
    `const [at, done] = arguments;
     const view = document.querySelector("foliate-view");
     const { doc, index } = view.renderer.getContents()[0];
     const range = doc.createRange();
     range.selectNodeContents(doc.getElementById("p" + at));
     view.goTo(view.getCFI(index, range)).then(() => done(true), (e) => done(String(e)));`,
    [Math.max(0, last - 8)],
  );
  // Turns until the page shows `wanted` (a part), at most a few times. After
  // each press the page is read once it has moved and come to rest (the
  // same page twice in a row); a press that moves nothing within a few
  // seconds is made again.
  const turnTo = async (button, wanted) => {
    const seen = [];
    let shown = await waitForValue(session, SHOWN);
    for (let turn = 0; turn < 12; turn++) {
      seen.push(shown ? `${shown.first}:${shown.parts}` : "none");
      if (shown?.parts.includes(wanted)) return { ok: true, seen };
      await run(session, `document.querySelector('button[aria-label="${button}"]').click();`);
      shown = (await pageAfterTurn(shown?.first ?? null)) ?? (await waitForValue(session, SHOWN));
    }
    return { ok: false, seen };
  };
  const pageAfterTurn = (before) =>
    runAsync(
      session,
      `const [before, done] = arguments;
       const read = () => { try { return ${SHOWN}; } catch { return null; } };
       const started = Date.now();
       let last = null;
       const timer = setInterval(() => {
         const now = read();
         const rests = now && last && now.first === last.first && now.first !== before;
         last = now;
         if (rests || Date.now() - started > ${TURN_BOUND_MS}) { clearInterval(timer); done(rests ? now : null); }
       }, 150);`,
      [before],
    );
  const forward = await turnTo("Next page", "1");
  const shot = await wd("GET", `/session/${session}/screenshot`);
  writeFileSync("/tmp/stackmere-window-epub-parts.png", Buffer.from(shot, "base64"));
  const back = forward.ok ? await turnTo("Previous page", "0") : { ok: false, seen: [] };
  check(
    `a long section turns across its parts in the window (first part ends at paragraph ${last})`,
    forward.ok && back.ok,
    `forward ${forward.seen.join(" ")}; back ${back.seen.join(" ")}`,
  );
}
