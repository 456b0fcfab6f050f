// A large book through the real window, five times over: each copy is
// imported through the bridge as the window suite imports, opened in the
// reader, and left to hand its page texts (megabytes of them) to the backend
// over the bridge. The program must stay up and each index be complete.
import { mkdirSync, writeFileSync } from "node:fs";
import path from "node:path";

import { buildPdf } from "../../web/tests/browser/reader_fixtures.mjs";

const PAGES = 2000;
const IMPORTS = 5;

// About the text of a real manual: some thirty lines a page, 3.5 MB a book.
function largeBook(tag) {
  const pages = Array.from({ length: PAGES }, (_, p) => ({
    lines: Array.from({ length: 30 }, (_, l) => `${tag} leaf${p + 1} line${l + 1} the quick brown fox jumps over a lazy dog`),
  }));
  return buildPdf({ pages, outline: [{ title: "Start", page: 1 }, { title: "Middle", page: PAGES / 2 }] });
}

export async function checkLargeBookImports({ driver, session, dataHome, check }) {
  const { run, runAsync, setScriptTimeout } = driver;
  const call = (cmd, args) => driver.callBridge(session, cmd, args);
  const folder = path.join(dataHome, "..", "large");
  mkdirSync(folder, { recursive: true });
  // A bound for a broken program, not a speed check.
  await setScriptTimeout(session, 300000);
  const outcomes = [];
  for (let i = 0; i < IMPORTS; i++) {
    const tag = `tome${i}x`;
    const file = path.join(folder, `Large Manual ${i}.pdf`);
    writeFileSync(file, largeBook(tag));
    const imported = await call("import_documents", { paths: [file] });
    const id = imported.ok ? imported.value[0].document.id : null;
    if (!id) {
      outcomes.push(`import ${i}: ${JSON.stringify(imported).slice(0, 160)}`);
      break;
    }
    await run(session, `history.pushState(null, "", "/document/${id}"); dispatchEvent(new PopStateEvent("popstate"));`);
    const indexed = await runAsync(
      session,
      `const [id, done] = arguments;
       const message = JSON.stringify({ cmd: "is_document_indexed", args: { documentId: id } });
       const ask = () => window.webkit.messageHandlers.stackmere.postMessage(message).catch((e) => e.message).then((text) => {
         const reply = JSON.parse(text);
         if (reply.ok && reply.value === true) return done(true);
         setTimeout(ask, 250);
       }, (e) => done(String(e)));
       ask();`,
      [id],
    );
    // Complete: the last page's own words are found, in this book only.
    const last = await call("search_document_content", { query: `${tag} leaf${PAGES}` });
    const found = last.ok && last.value.some((hit) => hit.documentId === id && hit.page === PAGES);
    outcomes.push(`import ${i}: indexed=${indexed} last page found=${found}`);
    if (indexed !== true || !found) break;
  }
  const complete = outcomes.length === IMPORTS && outcomes.every((o) => o.endsWith("found=true"));
  check(`a ${PAGES}-page book imported ${IMPORTS} times is indexed in full each time`, complete, outcomes.join("; "));
}
