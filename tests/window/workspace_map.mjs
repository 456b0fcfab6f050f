// The mind map in the real window: a notebook seeded through the bridge is
// drawn with its cards and edges; the card node's size is read from the
// page; one keyboard step (Tab on
// a selected card) makes a child through the backend; after a restart the
// same map is drawn again.

const invoke = (driver, session, cmd, args) => driver.invoke(session, cmd, args);

async function openMap(driver, session, notebookId) {
  await driver.run(session, `history.pushState(null, "", arguments[0]); dispatchEvent(new PopStateEvent("popstate"));`, [
    "/notebook/" + notebookId + "?view=map",
  ]);
  await driver.setScriptTimeout(session, 30000);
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
  // busy machine can take a while: wait for both (at most 20 s), then read.
  const look = await driver.runAsync(
    session,
    `const [rootId, wanted, done] = arguments;
     const read = () => {
       const node = document.querySelector('[data-testid="card-node"][data-card-id="' + rootId + '"]');
       const edges = [...document.querySelectorAll(".react-flow__edge")].map((e) => e.getAttribute("data-id"));
       return { width: node.offsetWidth, height: node.offsetHeight, edges };
     };
     const started = Date.now();
     const poll = () => {
       const seen = read();
       if (wanted.every((id) => seen.edges.includes(id)) || Date.now() - started > 20000) done(seen);
       else setTimeout(poll, 100);
     };
     poll();`,
    [root.id, ["tree:" + leaf.id, "link:" + loose.id + ":" + root.id]],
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
  // Name the new card and close its editor, so it is kept.
  await new Promise((resolve) => setTimeout(resolve, 500));
  const typing = [..."Window child"].flatMap((value) => [{ type: "keyDown", value }, { type: "keyUp", value }]);
  await driver.wd("POST", `/session/${session}/actions`, {
    actions: [{ type: "key", id: "keyboard", actions: [...typing, { type: "keyDown", value: "\uE00C" }, { type: "keyUp", value: "\uE00C" }] }],
  });
  let children = [];
  for (let i = 0; i < 50 && children.length < 2; i++) {
    const cards = await invoke(driver, session, "list_cards", { notebookId: notebook.id });
    children = cards.filter((c) => c.parentCardId === root.id);
    if (children.length < 2) await new Promise((resolve) => setTimeout(resolve, 100));
  }
  check("map: Tab makes a child of the selected card", children.length === 2, `${children.length} children`);
  return notebook.id;
}

/** After a restart: the same notebook's map is drawn again. */
export async function checkMapAfterRestart(driver, session, notebookId, check) {
  check("map: drawn again after a restart", await openMap(driver, session, notebookId));
  // Only cards inside the view are drawn: fit them all in first.
  await driver.run(session, `document.querySelector('button[aria-label="Fit content"]').click();`);
  await new Promise((resolve) => setTimeout(resolve, 1000));
  const count = await driver.run(session, `return document.querySelectorAll('[data-testid="card-node"]').length;`);
  const stored = (await invoke(driver, session, "list_cards", { notebookId })).length;
  check("map: every stored card after a restart", count === stored && stored >= 3, `${count} nodes, ${stored} cards`);
}
