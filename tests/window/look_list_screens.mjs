// The windowed menus of the look check (see look.mjs): the map's saved-views
// menu of 300 views and the assistant's thread list of 1,000 conversations,
// each scrolled to its middle and to its end, where the rows shown are ones
// mounted on the way there and the last row must sit whole at the bottom.
// Each list is made once, by the first of its two screens.
import { mkdirSync } from "node:fs";
import path from "node:path";

import { pdfBytes, writeFixture } from "../../web/tests/browser/library_fixtures.mjs";
import { reply, startFakeModelEndpoint } from "../../web/tests/browser/fake_model_endpoint.mjs";
import { showAskTab } from "./ask_tab.mjs";

const VIEWS = 300;
const THREADS = 1000;
// Conversations asked in, spread over the list, so its rows differ.
const ASKED_EVERY = 50;
const made = {};

async function inBatches(count, make) {
  for (let start = 0; start < count; start += 25) {
    await Promise.all(Array.from({ length: Math.min(25, count - start) }, (_, i) => make(start + i)));
  }
}

async function makeViews({ app }) {
  if (made.views) return;
  const notebook = await app.invoke("create_notebook", { title: "Many views" });
  await app.invoke("create_excerpt", { notebookId: notebook.id, displayTitle: "Card", color: "blue" });
  // One after another: the menu lists the newest first, so "View 000" ends it.
  for (let i = 0; i < VIEWS; i++) {
    const name = "View " + String(i).padStart(3, "0");
    const input = { name, focusedCardId: null, viewportX: 0, viewportY: 0, viewportZoom: 1, density: "standard", outlineOpen: false };
    await app.invoke("create_canvas_view", { notebookId: notebook.id, input });
  }
  made.views = `/notebook/${notebook.id}?view=map`;
}

// A book of its own whose 1,000 conversations are listed in its Ask tab;
// every fiftieth is asked in through our fake endpoint, gone again before
// the screen opens.
async function makeThreads({ app, workDir }) {
  if (made.threads) return;
  const folder = path.join(workDir, "look-fixtures");
  mkdirSync(folder, { recursive: true });
  const file = writeFixture(folder, "Many Conversations.pdf", pdfBytes({ text: "Rivers and their floods", pages: 1 }));
  const [{ document }] = await app.invoke("import_documents", { paths: [file] });
  const notebook = await app.invoke("resolve_document_notebook", { documentId: document.id });
  const threads = [];
  await inBatches(THREADS, async (i) => {
    threads[i] = await app.invoke("create_chat_thread", { notebookId: notebook.id, documentId: document.id });
  });
  const endpoint = await startFakeModelEndpoint();
  const settings = { enabled: true, preset: "ollama", chatModel: "look-chat", embeddingModel: "", strict: true, temperature: 0.2 };
  try {
    await app.invoke("save_llm_settings", { patch: { ...settings, baseUrl: endpoint.baseUrl } });
    endpoint.on("POST", "/v1/chat/completions", reply.chatStream(["Answered."]));
    for (let i = 0; i < THREADS; i += ASKED_EVERY) {
      await app.invoke("llm_ask", { question: { requestId: `look-many-${i}`, threadId: threads[i].id, question: `Conversation ${i}` } });
    }
  } finally {
    await app.invoke("save_llm_settings", { patch: { ...settings, baseUrl: "http://127.0.0.1:9/v1" } });
    await endpoint.stop();
  }
  made.threads = `/notebook/${notebook.id}?doc=${document.id}&view=map`;
}

// The list's scroll box scrolled to `share` of its range, the same number
// of pixels in both engines.
const scrollTo = (box, share) => `() => {
  const box = ${box};
  box.scrollTop = Math.round((box.scrollHeight - box.clientHeight) * ${share});
  return true;
}`;

// Settled: the menu's entry animation has ended, the box rests where it was
// sent, and the rows mounted cover its view.
const scrolledAndFilled = (box, share) => `() => {
  const box = ${box};
  if (!box || document.getAnimations().some((animation) => animation.playState !== "finished")) return false;
  const target = Math.round((box.scrollHeight - box.clientHeight) * ${share});
  if (Math.abs(box.scrollTop - target) > 1) return false;
  const view = box.getBoundingClientRect();
  const rows = [...box.firstElementChild.children].map((row) => row.getBoundingClientRect());
  return rows.some((row) => row.top <= view.top + 1) && rows.some((row) => row.bottom >= view.bottom - 1);
}`;

const VIEWS_BOX = `document.querySelector('[data-slot="dropdown-menu-content"] .overflow-y-auto')`;
const THREADS_BOX = `document.querySelector('[data-slot="popover-content"] .overflow-y-auto')`;

function viewsMenuScreen(name, share) {
  return {
    name,
    get route() {
      return made.views;
    },
    setUp: makeViews,
    ready: `() => document.querySelectorAll(".react-flow__node").length === 1 && !!document.querySelector('[aria-label="Canvas views"]')`,
    // The menu kit opens on the press of the pointer, not on a click.
    open: async (surface) => {
      await surface.evaluate(`() => {
        document.querySelector('[aria-label="Canvas views"]').dispatchEvent(new PointerEvent("pointerdown", { bubbles: true, button: 0, pointerType: "mouse" }));
        return true;
      }`);
      await surface.waitUntil(`() => !!${VIEWS_BOX}`);
      await surface.evaluate(scrollTo(VIEWS_BOX, share));
    },
    opened: scrolledAndFilled(VIEWS_BOX, share),
  };
}

function threadListScreen(name, share) {
  return {
    name,
    get route() {
      return made.threads;
    },
    setUp: makeThreads,
    ready: `() => !!document.querySelector('[data-testid="workspace"] [role="tab"]')`,
    open: async (surface) => {
      // The workspace keeps the Ask tab of the screen before.
      await showAskTab(surface);
      await surface.waitUntil(`() => !!document.querySelector('[title="Past conversations"]')`);
      await surface.evaluate(`() => { document.querySelector('[title="Past conversations"]').click(); return true; }`);
      await surface.waitUntil(`() => !!${THREADS_BOX}`);
      await surface.evaluate(scrollTo(THREADS_BOX, share));
    },
    opened: scrolledAndFilled(THREADS_BOX, share),
  };
}

export const LIST_LOOK_SCREENS = [
  viewsMenuScreen("views-menu-middle", 0.5),
  viewsMenuScreen("views-menu-end", 1),
  threadListScreen("thread-list-middle", 0.5),
  threadListScreen("thread-list-end", 1),
];
