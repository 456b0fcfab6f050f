// A long answer streaming into the Ask tab of the real window (WebKitGTK),
// from our fake model endpoint on 127.0.0.1: asked as a user asks (the
// question typed, Enter), the answer's end stays in view while it grows,
// only the parts of it near the view are in the page, its blocks are drawn
// with the note's styles, and once stored the answer is drawn the same way,
// with its citation chips. Screenshots of both moments are left in /tmp.
import { mkdirSync, writeFileSync } from "node:fs";
import path from "node:path";

import { reply, startFakeModelEndpoint } from "../../web/tests/browser/fake_model_endpoint.mjs";
import { buildPdf, pageLines } from "../../web/tests/browser/reader_fixtures.mjs";
import { PAGE_WAIT_BOUND_MS, WAIT_BOUND_MS } from "./driver.mjs";

const PIECES = 6000;

/** About 20 characters a piece: paragraphs with marks and citations, lists
 * and code, as an answer has them; the last paragraph says it is the last. */
function answerPieces() {
  const pieces = [];
  for (let i = 0; pieces.length < PIECES; i++) {
    const block =
      i % 12 === 5
        ? "```\nfor step in range(3):\n    flow(step)\n```\n\n"
        : i % 12 === 9
          ? `- the delta ${i} [1]\n- the dams ${i}\n\n`
          : `The river ${i} **rose** in spring [1], and the _silt_ settled by the \`delta\` as before.\n\n`;
    for (let at = 0; at < block.length && pieces.length < PIECES; at += 20) pieces.push(block.slice(at, at + 20));
  }
  pieces.push("The very last words of the answer [1].");
  return pieces;
}

// The styles of the first block of each kind in the conversation, read the
// same way while the answer streams and once it is stored.
const NOTE_STYLES = `() => {
  const list = document.querySelector('[data-testid="assistant-messages"]');
  const style = (selector, props) => {
    const el = list.querySelector(selector);
    return el ? props.map((p) => getComputedStyle(el)[p]).join(" | ") : null;
  };
  const note = '[data-testid="markdown-note"]';
  return {
    note: style(note, ["display", "flexDirection", "rowGap", "overflowWrap"]),
    paragraph: style(note + " > p", ["fontSize", "lineHeight", "fontFamily", "color"]),
    strong: style(note + " > p strong", ["fontWeight"]),
    inlineCode: style(note + " > p code", ["fontFamily", "fontSize", "backgroundColor"]),
    code: style(note + " > pre", ["fontFamily", "backgroundColor", "overflowX", "paddingTop", "whiteSpace"]),
    list: style(note + " > ul", ["listStyleType", "paddingLeft"]),
  };
}`;

// Blocks read and blocks in the page, whether the list rests at its end,
// and whether the answer is still streaming.
const LIVE_STATE = `() => {
  const list = document.querySelector('[data-testid="assistant-messages"]');
  const live = document.querySelector('[data-testid="assistant-live"]');
  return {
    streaming: !!live && [...document.querySelectorAll("button")].some((b) => b.textContent.trim() === "Stop"),
    blocks: live ? Number(live.dataset.blocks) : 0,
    drawn: list ? list.querySelectorAll('[data-testid="markdown-note"] > *').length : 0,
    atEnd: !!list && list.scrollTop + list.clientHeight >= list.scrollHeight - 2,
  };
}`;

// Selects from the end of one piece of the live answer's long paragraph to
// the start of the next, and answers the stretch of the answer's text it
// covers; the next copy's text is kept in window.__copied.
const SELECT_ACROSS_PIECES = `() => {
  const list = document.querySelector('[data-testid="assistant-messages"]');
  const texts = [...list.querySelectorAll("[data-index]")]
    .sort((a, b) => Number(a.dataset.index) - Number(b.dataset.index))
    .map((row) => row.querySelector('[data-testid="markdown-note"] > p'))
    .filter(Boolean)
    .map((p) => p.firstChild);
  if (texts.length < 2) return null;
  const [before, after] = texts.slice(-2);
  const range = document.createRange();
  range.setStart(before, before.data.length - 40);
  range.setEnd(after, 40);
  getSelection().removeAllRanges();
  getSelection().addRange(range);
  window.__copied = null;
  addEventListener("copy", (event) => (window.__copied = event.clipboardData.getData("text/plain") || null), { once: true });
  return before.data.slice(-40) + after.data.slice(0, 40);
}`;

/** A copy with the keys across two pieces of one long paragraph, while it
 * streams, holds the paragraph's text: no line break at the pieces' edge. */
async function checkCopyAcrossPieces({ driver, session, endpoint, check, poll }) {
  const { wd, run } = driver;
  const text = Array.from({ length: 1000 }, (_, i) => `word${i}`).join(" ") + ".";
  const pieces = [];
  for (let at = 0; at < text.length; at += 2000) pieces.push(text.slice(at, at + 2000));
  endpoint.on("POST", "/v1/chat/completions", reply.chatStream(pieces, { stallAfter: pieces.length }));
  await run(session, `document.querySelector('button[aria-label="New conversation"]').click();`);
  const field = Object.values(await wd("POST", `/session/${session}/element`, { using: "css selector", value: 'textarea[aria-label="Question"]' }))[0];
  await wd("POST", `/session/${session}/element/${field}/value`, { text: "Say it all in one breath.\uE007" });
  const streamed = await poll(`() => document.querySelector('[data-testid="assistant-live"]')?.textContent.includes("word999.") || null`);
  check("live answer: a long paragraph streams in pieces", streamed === true);
  if (streamed !== true) return;
  const stretch = await run(session, `return (${SELECT_ACROSS_PIECES})();`);
  const keys = [{ type: "keyDown", value: "\uE009" }, { type: "keyDown", value: "c" }, { type: "keyUp", value: "c" }, { type: "keyUp", value: "\uE009" }];
  await wd("POST", `/session/${session}/actions`, { actions: [{ type: "key", id: "keyboard", actions: keys }] });
  await wd("DELETE", `/session/${session}/actions`).catch(() => {});
  // What the copy put on the clipboard, or, when the page left it to the
  // browser, the selection's own text.
  const { copied, by } = await run(session, `return window.__copied === null ? { copied: getSelection().toString(), by: "selection" } : { copied: window.__copied, by: "page" };`);
  check("live answer: a copy across the pieces of a paragraph is its text", stretch !== null && copied === stretch, JSON.stringify({ by, copied, stretch }));
  await run(session, `[...document.querySelectorAll("button")].find((b) => b.textContent.trim() === "Stop")?.click();`);
  await poll(`() => [...document.querySelectorAll("button")].some((b) => b.textContent.trim() === "Ask") || null`);
}

export async function checkLiveAnswer({ driver, session, dataHome, check }) {
  const { wd, run, runAsync, setScriptTimeout, invoke } = driver;
  const poll = async (fn, bound = PAGE_WAIT_BOUND_MS) => {
    await setScriptTimeout(session, bound + (WAIT_BOUND_MS - PAGE_WAIT_BOUND_MS));
    return runAsync(
      session,
      `const [bound, done] = arguments; const test = ${fn};
       const started = Date.now();
       const tick = () => { const seen = test(); if (seen || Date.now() - started > bound) done(seen); else setTimeout(tick, 50); };
       tick();`,
      [bound],
    );
  };
  const screenshot = async (file) => writeFileSync(file, Buffer.from(await wd("GET", `/session/${session}/screenshot`), "base64"));

  const folder = path.join(dataHome, "..", "ask");
  mkdirSync(folder, { recursive: true });
  const file = path.join(folder, "Floods.pdf");
  writeFileSync(file, buildPdf({ pages: [{ lines: ["Floods come every spring.", ...pageLines("floods", 1, 6)] }] }));
  const [{ document }] = await invoke(session, "import_documents", { paths: [file] });
  const notebook = await invoke(session, "resolve_document_notebook", { documentId: document.id });
  await invoke(session, "index_document_content", { documentId: document.id, pages: [{ page: 1, text: "Floods come every spring. The dams changed the river." }] });

  // The settings as they were, saved again afterwards: the screens checked
  // later show the assistant as the suite left it.
  const { hasApiKey: _key, ...before } = await invoke(session, "llm_settings");
  const endpoint = await startFakeModelEndpoint();
  const settings = { enabled: true, preset: "ollama", chatModel: "window-chat", embeddingModel: "", strict: true, temperature: 0.2 };
  try {
    await invoke(session, "save_llm_settings", { patch: { ...settings, baseUrl: endpoint.baseUrl } });
    endpoint.on("POST", "/v1/chat/completions", reply.chatStream(answerPieces(), { delayMs: 1 }));

    // Loaded afresh: the page read the assistant's settings before they
    // were saved behind its back.
    await wd("POST", `/session/${session}/url`, { url: `stackmere://app/notebook/${notebook.id}?doc=${document.id}&view=split` });
    await poll(`() => !!document.querySelector('[data-testid="workspace"] [role="tab"]')`);
    // Pressed as a pointer presses it: the tabs switch on the press itself.
    const element = async (using, value) => Object.values(await wd("POST", `/session/${session}/element`, { using, value }))[0];
    await wd("POST", `/session/${session}/element/${await element("xpath", "//*[@role='tab' and normalize-space()='Ask']")}/click`, {});
    const field = await poll(`() => !!document.querySelector('textarea[aria-label="Question"]')`);
    const shown = field === true ? "" : await run(session, `return location.pathname + " | " + [...document.querySelectorAll('[role="tab"]')].map((t) => t.textContent.trim()).join(", ") + " | " + document.body.innerText.slice(0, 300);`);
    check("live answer: the Ask tab shows its question field", field === true, shown);
    if (field !== true) return;
    await wd("POST", `/session/${session}/element/${await element("css selector", 'textarea[aria-label="Question"]')}/value`, {
      text: "What did the dams change?\uE007",
    });

    // Well into the answer and still streaming.
    const midway = await poll(`() => { const s = (${LIVE_STATE})(); return s.streaming && s.blocks >= 400 ? s : null; }`);
    check("live answer: streams into the window", midway !== null && midway.blocks >= 400, JSON.stringify(midway));
    if (midway === null) return;
    const atEnd = await poll(`() => { const s = (${LIVE_STATE})(); return !s.streaming || s.atEnd ? s : null; }`);
    check("live answer: its end is in view while it grows", atEnd?.streaming === true && atEnd.atEnd, JSON.stringify(atEnd));
    const windowed = await run(session, `return (${LIVE_STATE})();`);
    check("live answer: only the parts near the view are in the page", windowed.drawn > 0 && windowed.drawn * 2 < windowed.blocks, JSON.stringify(windowed));
    const liveStyles = await run(session, `return (${NOTE_STYLES})();`);
    await screenshot("/tmp/stackmere-window-live-answer.png");

    const expected = [
      ["note", (s) => /^flex \| column \| 6px \| (break-word|anywhere)$/.test(s)],
      ["paragraph", (s) => s.startsWith("14px | 20px | ")],
      ["strong", (s) => s === "600"],
      ["inlineCode", (s) => /mono/i.test(s)],
      ["code", (s) => /mono/i.test(s) && /\| auto \| 8px \| pre$/.test(s)],
      ["list", (s) => s === "disc | 20px"],
    ];
    const wrong = expected.filter(([kind, ok]) => liveStyles[kind] === null || !ok(liveStyles[kind]));
    check("live answer: its blocks have the note's styles", wrong.length === 0, JSON.stringify(liveStyles));

    const stored = await poll(
      `() => !document.querySelector('[data-testid="assistant-live"]') &&
         [...document.querySelectorAll('[data-testid="assistant-message"]')].some((m) => m.textContent.includes("The very last words"))`,
      120000,
    );
    check("live answer: stored and shown at its end", stored === true);
    const storedStyles = await run(session, `return (${NOTE_STYLES})();`);
    check("live answer: the stored answer is drawn as it was while streaming", JSON.stringify(storedStyles) === JSON.stringify(liveStyles),
      `stored ${JSON.stringify(storedStyles)} live ${JSON.stringify(liveStyles)}`);
    const chip = await run(
      session,
      `const chip = document.querySelector('[data-testid="assistant-message"] [data-testid="citation-chip"]');
       return chip ? [chip.textContent, getComputedStyle(chip).fontFamily, getComputedStyle(chip).fontSize].join(" | ") : null;`,
    );
    check("live answer: the stored answer's citations are chips", chip !== null && /^1 \| .*mono.* \| 10px$/i.test(chip), String(chip));
    await screenshot("/tmp/stackmere-window-stored-answer.png");
    await checkCopyAcrossPieces({ driver, session, endpoint, check, poll });
  } finally {
    await invoke(session, "save_llm_settings", { patch: before });
    await endpoint.stop();
  }
}
