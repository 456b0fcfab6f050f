// The study screens of the look check (see look.mjs): the notebook workspace
// with a small mind map and with its excerpt list of two books, the review screen with a due card, the activity
// screen with a day of reading, the search screen with results, and the
// Assistant section of the settings. Each makes its own data through the
// serve-mode backend; a screen whose address holds an id made by its set-up
// reads it through a getter, so the address is known once the set-up ran.
import path from "node:path";
import { mkdirSync } from "node:fs";

import { pdfBytes, writeFixture } from "../../web/tests/browser/library_fixtures.mjs";
import { frameHolding, readForMinutes } from "../../web/tests/browser/study_fixtures.mjs";
import { settingsSectionScreen } from "./look_settings_screens.mjs";

const seeded = {};

// A tree of two cards with a note and an excerpt, a loose card linked to its
// root with a label, and a frame holding two more: every kind of node and
// edge the map draws, at manual positions so the layout is fixed.
async function seedMap({ app }) {
  const notebook = await app.invoke("create_notebook", { title: "Memory palaces" });
  const excerpt = (displayTitle, color, extra = {}) =>
    app.invoke("create_excerpt", { notebookId: notebook.id, displayTitle, color, ...extra });
  const root = await excerpt("Method of loci", "green", {
    noteMd: "Walk a **familiar** route and leave one image at each place.",
  });
  await app.invoke("set_card_position", { id: root.id, x: 0, y: 0 });
  const leaf = await excerpt("Vivid images", "coral", { excerptText: "Images that strike the mind are kept longest." });
  await app.invoke("reparent_card", { id: leaf.id, parentCardId: root.id, sortOrder: 1, x: null, y: null });
  const loose = await excerpt("Simonides", "blue");
  await app.invoke("set_card_position", { id: loose.id, x: 0, y: 260 });
  await app.invoke("add_card_link", { fromCardId: loose.id, toCardId: root.id, label: "supports" });
  const first = await excerpt("Places", "yellow");
  const second = await excerpt("Order", "purple");
  await frameHolding(app, notebook.id, "Rules", { x: 640, y: 220 }, [first, second]);
  seeded.mapNotebook = notebook.id;
}

// A notebook whose one card is new, so it is due now.
async function seedDueCard({ app }) {
  const notebook = await app.invoke("create_notebook", { title: "Review deck" });
  await app.invoke("create_excerpt", {
    notebookId: notebook.id,
    displayTitle: "The method of loci",
    excerptText: "Places are like wax tablets, and images like the letters written on them.",
    noteMd: "Ask: **why** do places help recall?",
    color: "blue",
  });
  seeded.reviewNotebook = notebook.title;
}

async function importedDocument({ app, workDir }, name, text) {
  const folder = path.join(workDir, "look-fixtures");
  mkdirSync(folder, { recursive: true });
  const file = writeFixture(folder, name, pdfBytes({ text, title: text }));
  const [{ document }] = await app.invoke("import_documents", { paths: [file] });
  return document;
}

// Twenty-five minutes read today, ending now.
async function seedReading(ctx) {
  const document = await importedDocument(ctx, "Rhetorica.pdf", "Rhetorica ad Herennium");
  await readForMinutes(ctx.app, document.id, 25);
}

// A book whose page text holds the searched word on two pages.
async function seedSearchable(ctx) {
  const document = await importedDocument(ctx, "Institutio.pdf", "Institutio Oratoria");
  await ctx.app.invoke("index_document_content", {
    documentId: document.id,
    pages: [
      { page: 1, text: "Memory is the treasury of eloquence, and its places hold the images.", heading: null, chapterStart: false },
      { page: 2, text: "A second place follows the first, and the images keep their order.", heading: null, chapterStart: false },
    ],
  });
}

// Two books in one notebook, excerpts of each with tags and a note, so the
// excerpt list shows both its section heads.
async function seedExcerpts(ctx) {
  const notebook = await ctx.app.invoke("create_notebook", { title: "Arts of memory" });
  const books = [await importedDocument(ctx, "Ad Herennium.pdf", "Ad Herennium"), await importedDocument(ctx, "De Oratore.pdf", "De Oratore")];
  for (const book of books) await ctx.app.invoke("attach_document_to_notebook", { notebookId: notebook.id, documentId: book.id });
  for (let i = 0; i < 6; i++) {
    const card = await ctx.app.invoke("create_excerpt", {
      notebookId: notebook.id,
      documentId: books[i % 2].id,
      anchor: JSON.stringify({ kind: "pdf", page: 1 }),
      excerptText: ["Places are like wax tablets.", "Images are like the letters written on them.", "Order keeps the places in mind."][i % 3],
      noteMd: i % 2 ? "Compare the **second** book." : undefined,
      displayTitle: i === 0 ? "Wax tablets" : undefined,
      color: ["green", "coral", "blue"][i % 3],
    });
    if (i % 3 === 0) await ctx.app.invoke("tag_card", { cardId: card.id, name: "loci" });
  }
  seeded.excerptsRoute = `/notebook/${notebook.id}?view=split&doc=${books[0].id}`;
}

// The first view of a new map is a fit: the drawn nodes centred in the pane.
const mapFitted = `() => {
  const pane = document.querySelector('[data-testid="mind-map"]').getBoundingClientRect();
  const boxes = [...document.querySelectorAll(".react-flow__node")].map((n) => n.getBoundingClientRect());
  const left = Math.min(...boxes.map((b) => b.left)), right = Math.max(...boxes.map((b) => b.right));
  const top = Math.min(...boxes.map((b) => b.top)), bottom = Math.max(...boxes.map((b) => b.bottom));
  return Math.abs((left + right) / 2 - (pane.left + pane.right) / 2) < 2 && Math.abs((top + bottom) / 2 - (pane.top + pane.bottom) / 2) < 2;
}`;

export const STUDY_LOOK_SCREENS = [
  {
    name: "workspace-map",
    get route() {
      return `/notebook/${seeded.mapNotebook}?view=map`;
    },
    setUp: seedMap,
    ready: `() => document.querySelectorAll('[data-testid="card-node"]').length === 5 &&
      !!document.querySelector('[data-testid="group-frame"]') &&
      document.querySelectorAll(".react-flow__edge").length === 2 &&
      !!document.querySelector(".react-flow__edge-text") && document.body.innerText.includes("ok (schema") && (${mapFitted})()`,
  },
  {
    name: "workspace-excerpts",
    get route() {
      return seeded.excerptsRoute;
    },
    setUp: seedExcerpts,
    ready: `() => [...document.querySelectorAll('[role="tab"]')].some((t) => t.textContent === "Excerpts") && document.body.innerText.includes("ok (schema")`,
    open: (surface) =>
      surface.evaluate(`() => {
        [...document.querySelectorAll('[role="tab"]')].find((t) => t.textContent === "Excerpts").dispatchEvent(new MouseEvent("mousedown", { bubbles: true }));
        return true;
      }`),
    opened: `() => document.querySelectorAll('[data-testid="excerpt-entry"]').length === 6 && document.querySelectorAll('[data-testid="excerpt-list"] h3').length >= 1`,
  },
  {
    // The reader's own sidebar on the same notebook (the entry above made
    // it): its Excerpts tab, a windowed list of the book's three excerpts.
    name: "reader-sidebar-excerpts",
    get route() {
      return seeded.excerptsRoute.replace("view=split", "view=reader");
    },
    ready: `() => !!document.querySelector('[data-page-number="1"] canvas') && !!document.querySelector('button[aria-label="Reader sidebar"]:not([disabled])')`,
    open: (surface) =>
      surface.evaluate(`() => {
        document.querySelector('button[aria-label="Reader sidebar"]').click();
        return true;
      }`),
    opened: `() => document.querySelectorAll('[role="tabpanel"][aria-label="Excerpts"] li button').length === 3`,
  },
  {
    name: "review-due-card",
    route: "/review",
    setUp: seedDueCard,
    ready: `() => [...document.querySelectorAll("button")].some((b) => b.textContent.includes(${JSON.stringify("Review deck")}))`,
    open: (surface) =>
      surface.evaluate(`() => {
        const region = [...document.querySelectorAll('[role="region"], section')].find((r) => r.getAttribute("aria-label") === "By notebook");
        [...region.querySelectorAll("button")].find((b) => b.textContent.includes(${JSON.stringify("Review deck")})).click();
        return true;
      }`),
    opened: `() => !!document.querySelector('[data-testid="review-card"]')`,
  },
  {
    name: "activity",
    route: "/stats",
    setUp: seedReading,
    ready: `() => !!document.querySelector('[data-testid="period-sources"][data-state="ready"]')`,
  },
  {
    name: "search-results",
    route: "/search?q=images",
    setUp: seedSearchable,
    ready: `() => document.querySelectorAll('[data-testid="content-results"] [data-slot="snippet"]').length === 2`,
  },
  settingsSectionScreen(
    "settings-assistant",
    "Assistant",
    `(s) => [...s.querySelectorAll("button")].some((b) => b.textContent === "Off" || b.textContent === "On")`,
  ),
];
