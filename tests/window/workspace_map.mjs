// The mind map in the real window: a notebook seeded through the bridge is
// drawn with its cards and edges; the card node's size is read from the
// page; one keyboard step (Tab on
// a selected card) makes a child through the backend; after a restart the
// same map is drawn again.

import { PAGE_WAIT_BOUND_MS, WAIT_BOUND_MS } from "./driver.mjs";

const invoke = (driver, session, cmd, args) => driver.invoke(session, cmd, args);

async function openMap(driver, session, notebookId) {
  await driver.run(session, `history.pushState(null, "", arguments[0]); dispatchEvent(new PopStateEvent("popstate"));`, [
    "/notebook/" + notebookId + "?view=map",
  ]);
  return driver.runAsync(
    session,
    `const done = arguments[0];
     const ready = () => document.querySelectorAll('[data-testid="card-node"]').length >= 3;
     if (ready()) return done(true);
     const observer = new MutationObserver(() => { if (ready()) { observer.disconnect(); done(true); } });
     observer.observe(document.documentElement, { subtree: true, childList: true });`,
  );
}

/** Seeds the map and checks it; answers the notebook id for the restart. */
export async function checkSeededMap(driver, session, check) {
  const notebook = await invoke(driver, session, "create_notebook", { title: "Window map" });
  const root = await invoke(driver, session, "create_excerpt", { notebookId: notebook.id, displayTitle: "Window root", color: "green" });
  const leaf = await invoke(driver, session, "create_excerpt", { notebookId: notebook.id, displayTitle: "Window leaf", color: "coral" });
  await invoke(driver, session, "reparent_card", { id: leaf.id, parentCardId: root.id, sortOrder: 1, x: null, y: null });
  const loose = await invoke(driver, session, "create_excerpt", { notebookId: notebook.id, displayTitle: "Window loose", color: "blue" });
  await invoke(driver, session, "add_card_link", { fromCardId: loose.id, toCardId: root.id, label: "supports" });

  check("map: seeded cards are drawn", await openMap(driver, session, notebook.id));
  // The edges follow the nodes once their sizes are measured, which on a
  // busy machine can take a while: wait for both, then read.
  const look = await driver.runAsync(
    session,
    `const [rootId, wanted, bound, done] = arguments;
     const read = () => {
       const node = document.querySelector('[data-testid="card-node"][data-card-id="' + rootId + '"]');
       const edges = [...document.querySelectorAll(".react-flow__edge")].map((e) => e.getAttribute("data-id"));
       return { width: node.offsetWidth, height: node.offsetHeight, edges };
     };
     const started = Date.now();
     const poll = () => {
       const seen = read();
       if (wanted.every((id) => seen.edges.includes(id)) || Date.now() - started > bound) done(seen);
       else setTimeout(poll, 100);
     };
     poll();`,
    [root.id, ["tree:" + leaf.id, "link:" + loose.id + ":" + root.id], PAGE_WAIT_BOUND_MS],
  );
  check("map: card node at the standard size", look.width === 248 && look.height === 128, `${look.width}×${look.height}`);
  check(
    "map: tree and link edges",
    look.edges.includes("tree:" + leaf.id) && look.edges.includes("link:" + loose.id + ":" + root.id),
    look.edges.join(" "),
  );

  // One keyboard step: select the root, press Tab, the backend has a child.
  await driver.run(session, `document.querySelector('[data-testid="card-node"][data-card-id="' + arguments[0] + '"]').closest(".react-flow__node").click();`, [root.id]);
  await driver.wd("POST", `/session/${session}/actions`, {
    actions: [{ type: "key", id: "keyboard", actions: [{ type: "keyDown", value: "\uE004" }, { type: "keyUp", value: "\uE004" }] }],
  });
  // Name the new card once its title field has the keys (an unnamed new
  // card is dropped when its editor closes), and close the editor.
  const editing = await driver.runAsync(
    session,
    `const [bound, done] = arguments;
     const started = Date.now();
     const poll = () => {
       const field = document.activeElement;
       if (field?.matches('textarea[aria-label="Card title"]')) return done(true);
       if (Date.now() - started > bound) return done(false);
       setTimeout(poll, 50);
     };
     poll();`,
    [PAGE_WAIT_BOUND_MS],
  );
  const typing = [..."Window child"].flatMap((value) => [{ type: "keyDown", value }, { type: "keyUp", value }]);
  await driver.wd("POST", `/session/${session}/actions`, {
    actions: [{ type: "key", id: "keyboard", actions: [...typing, { type: "keyDown", value: "\uE00C" }, { type: "keyUp", value: "\uE00C" }] }],
  });
  // Kept once its title is stored.
  let children = [];
  const named = () => children.length === 2 && children.some((c) => c.displayTitle === "Window child");
  for (const started = Date.now(); !named() && Date.now() - started < WAIT_BOUND_MS; ) {
    const cards = await invoke(driver, session, "list_cards", { notebookId: notebook.id });
    children = cards.filter((c) => c.parentCardId === root.id);
    if (!named()) await new Promise((resolve) => setTimeout(resolve, 100));
  }
  check("map: Tab makes a child of the selected card", editing && named(),
    `${children.length} children (${children.map((c) => JSON.stringify(c.displayTitle)).join(", ")})` +
      (editing ? "" : "; its title field never had the keys"));
  return notebook.id;
}

/** After a restart: the same notebook's map is drawn again. */
export async function checkMapAfterRestart(driver, session, notebookId, check) {
  check("map: drawn again after a restart", await openMap(driver, session, notebookId));
  // Only cards inside the view are drawn: fit them all in first, and wait
  // until as many nodes as stored cards are drawn (or the bound is reached).
  const stored = (await invoke(driver, session, "list_cards", { notebookId })).length;
  await driver.run(session, `document.querySelector('button[aria-label="Fit content"]').click();`);
  const count = await driver.runAsync(
    session,
    `const [stored, bound, done] = arguments;
     const started = Date.now();
     const poll = () => {
       const count = document.querySelectorAll('[data-testid="card-node"]').length;
       if (count === stored || Date.now() - started > bound) return done(count);
       setTimeout(poll, 50);
     };
     poll();`,
    [stored, PAGE_WAIT_BOUND_MS],
  );
  check("map: every stored card after a restart", count === stored && stored >= 3, `${count} nodes, ${stored} cards`);
}
