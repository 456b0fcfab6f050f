// Quitting in the middle of work: a note typed into an open card editor and
// a reader moved a moment before the window closes are both there after a
// restart. The first half runs just before a session ends, the second in
// the next one.
import { mkdirSync, writeFileSync } from "node:fs";
import path from "node:path";

import { buildPdf, pageLines } from "../../web/tests/browser/reader_fixtures.mjs";

const NOTE = "Typed, then the window closed";

/** Opens a book with one excerpt, types into the excerpt's editor and moves
 * to page 5; leaves all of it unsaved for the close that follows. Answers
 * what the next session checks. */
export async function leaveWorkOpen({ driver, session, dataHome }) {
  const { wd, run, invoke } = driver;
  const folder = path.join(dataHome, "..", "quit");
  mkdirSync(folder, { recursive: true });
  const file = path.join(folder, "Left open.pdf");
  writeFileSync(file, buildPdf({ pages: [1, 2, 3, 4, 5, 6].map((p) => ({ lines: pageLines("quit", p) })) }));
  const [{ document }] = await invoke(session, "import_documents", { paths: [file] });
  const notebook = await invoke(session, "resolve_document_notebook", { documentId: document.id });
  const anchor = JSON.stringify({ kind: "pdf", page: 1, rects: [{ x: 0.1, y: 0.1, w: 0.5, h: 0.05 }], quote: { exact: "quit" } });
  const card = await invoke(session, "create_excerpt", { notebookId: notebook.id, documentId: document.id, anchor, excerptText: "quit", color: "green" });

  await run(session, `history.pushState(null, "", arguments[0]); dispatchEvent(new PopStateEvent("popstate"));`, [
    `/notebook/${notebook.id}?doc=${document.id}&view=reader`,
  ]);
  await driver.setScriptTimeout(session, 30000);
  const mark = await driver.runAsync(
    session,
    `const [id, done] = arguments;
     const find = () => document.querySelector('[data-excerpt="' + id + '"]');
     const started = Date.now();
     const poll = () => {
       const el = find();
       if (el || Date.now() - started > 25000) {
         const r = el?.getBoundingClientRect();
         return done(r ? { x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2) } : null);
       }
       setTimeout(poll, 50);
     };
     poll();`,
    [card.id],
  );
  if (!mark) return { notebookId: notebook.id, documentId: document.id, cardId: card.id, ready: false };
  const pointer = [
    { type: "pointerMove", duration: 0, x: mark.x, y: mark.y, origin: "viewport" },
    { type: "pointerDown", button: 0 },
    { type: "pointerUp", button: 0 },
  ];
  await wd("POST", `/session/${session}/actions`, { actions: [{ type: "pointer", id: "mouse", parameters: { pointerType: "mouse" }, actions: pointer }] });
  const editing = await driver.waitForElementText(session, '[role="dialog"][aria-label="Edit card"]', "Delete excerpt");
  const typing = [...NOTE].flatMap((value) => [{ type: "keyDown", value }, { type: "keyUp", value }]);
  await wd("POST", `/session/${session}/actions`, { actions: [{ type: "key", id: "keyboard", actions: typing }] });
  // A move the reader saves only a second later, and the window closes at once.
  await run(
    session,
    `const scroller = document.querySelector('[data-testid="pdf-scroller"]');
     scroller.scrollTop = scroller.querySelector('[data-page-number="1"]').parentElement.offsetHeight * 4.2;`,
  );
  // The reader has seen the move once its page field says so.
  const moved = await driver.runAsync(
    session,
    `const done = arguments[0];
     const started = Date.now();
     const poll = () => {
       const field = document.querySelector('input[aria-label^="Page "]');
       if (field?.value === "5" || Date.now() - started > 25000) return done(field?.value === "5");
       requestAnimationFrame(poll);
     };
     poll();`,
  );
  return { notebookId: notebook.id, documentId: document.id, cardId: card.id, ready: editing === true && moved === true };
}

export async function checkWorkKept({ driver, session, check }, left) {
  check("quit mid-work: the editor and the reader were ready before the close", left.ready);
  const cards = await driver.invoke(session, "list_cards", { notebookId: left.notebookId });
  const note = cards.find((c) => c.id === left.cardId)?.noteMd ?? null;
  check("quit mid-work: the note typed when the window closed is kept", note === NOTE, JSON.stringify(note));
  const documents = await driver.invoke(session, "list_notebook_documents", { notebookId: left.notebookId });
  const position = documents.find((d) => d.id === left.documentId)?.readingPosition ?? null;
  const page = position ? JSON.parse(position).page : null;
  check("quit mid-work: the reader's last move before the close is kept", page === 5, String(position));
}
