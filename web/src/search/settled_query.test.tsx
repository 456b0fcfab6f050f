// @vitest-environment jsdom
// React's own scheduling, real timers: the order of sends and renders is
// what is checked, so nothing here wraps the page's work in act().
import { QueryClientProvider, useQuery } from "@tanstack/react-query";
import { useState } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { IpcClient } from "../ipc/client";
import { createQueryClient } from "../ipc/queries";
import { installClient } from "../ipc/runtime";
import { FakeTransport } from "../ipc/testing/fake_transport";
import type { SearchTab } from "../lib/search_params";
import { searchQueries } from "./search_data";
import { DEBOUNCE_MS } from "./search_results";
import { textAfterTyping, useSettledQuery, type SettledQuery } from "./settled_query";

const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));
/** Lets promise continuations run without letting any timer fire. */
async function microtasks(): Promise<void> {
  for (let i = 0; i < 100; i++) await Promise.resolve();
}

let transport: FakeTransport;
let log: string[];
let root: Root | null = null;
let settled: SettledQuery;
/** The page's idle callbacks, run by hand. */
let idle: Array<() => void>;

/** The tab on screen; the other searches only once `both` says so, as the
 * screen's does. */
let tab: SearchTab;
let setTab: (tab: SearchTab) => void;

function Probe() {
  [tab, setTab] = useState<SearchTab>("content");
  settled = useSettledQuery("", tab);
  const searching = settled.query.length >= 2;
  const content = useQuery({ ...searchQueries.content(settled.query), enabled: searching && (tab === "content" || settled.both) });
  const cards = useQuery({ ...searchQueries.cards(settled.query), enabled: searching && (tab === "cards" || settled.both) });
  const [shown, other] = tab === "content" ? [content, cards] : [cards, content];
  log.push(`drew "${settled.query}" ${shown.data ? shown.data.length : "-"}${other.data ? ` (other ${other.data.length})` : ""}`);
  return null;
}

async function until(entry: string): Promise<void> {
  for (let waited = 0; !log.includes(entry); waited += 5) {
    if (waited > 5_000) throw new Error(`never logged ${entry}: ${log.join(", ")}`);
    await sleep(5);
  }
}

beforeEach(async () => {
  idle = [];
  vi.stubGlobal("requestIdleCallback", (run: () => void) => idle.push(run));
  transport = new FakeTransport();
  log = [];
  transport.onSend = (call) => log.push(`sent ${call.cmd} "${String(call.args.query)}"`);
  installClient(new IpcClient(transport));
  const container = document.createElement("div");
  document.body.append(container);
  root = createRoot(container);
  root.render(
    <QueryClientProvider client={createQueryClient()}>
      <Probe />
    </QueryClientProvider>,
  );
  await until(`drew "" -`);
  log = [];
});

afterEach(() => {
  root?.unmount();
  root = null;
  // Idle work left queued would wait for ever, and every later test with it.
  idle.splice(0).forEach((run) => run());
  vi.unstubAllGlobals();
});

describe("the search screen's settled query", () => {
  // The tab on screen, the command of its search and of the other tab's.
  it.each([
    ["content", "search_document_content", "search_cards"],
    ["cards", "search_cards", "search_document_content"],
  ] as Array<[SearchTab, string, string]>)(
    "on the %s tab: sends its search before drawing the wait, draws the answer in the task that brings it, and only then searches the other tab",
    async (shownTab, shownCommand, otherCommand) => {
      if (tab !== shownTab) {
        setTab(shownTab);
        await until(`drew "" -`);
        log = [];
      }
      settled.inputChanged("ri");
      settled.inputChanged("riv");
      await until(`drew "riv" -`);
      expect(log.slice(0, 2)).toEqual([`sent ${shownCommand} "riv"`, `drew "riv" -`]);

      // However long the answer takes, the other tab does not search before it.
      await sleep(50);
      expect(log.filter((entry) => entry.startsWith("sent"))).toEqual([`sent ${shownCommand} "riv"`]);

      transport.last(shownCommand).answer({ seq: 0, ok: true, value: [{ documentId: "d", title: "D", page: 1, snippet: "" }] });
      // No timer may run before it is drawn: the query cache tells its
      // observers only in a later task.
      await microtasks();
      expect(log.at(-1)).toBe(`drew "riv" 1`);
      expect(log.filter((entry) => entry.startsWith("sent"))).toEqual([`sent ${shownCommand} "riv"`]);

      // Frames come and go and the tasks they queue run; the other tab's
      // count follows only once the page idles after them.
      await sleep(50);
      expect(log.filter((entry) => entry.startsWith("sent"))).toEqual([`sent ${shownCommand} "riv"`]);
      idle.splice(0).forEach((run) => run());
      await until(`sent ${otherCommand} "riv"`);
      transport.last(otherCommand).answer({ seq: 0, ok: true, value: [] });
      await until(`drew "riv" 1 (other 0)`);
    },
  );

  it("searches the other tab at once when it comes on screen first", async () => {
    settled.inputChanged("riv");
    await until(`drew "riv" -`);
    setTab("cards");
    await until(`sent search_cards "riv"`);
  });

  it("waits from the last change of the text, and searches nothing shorter than two characters", async () => {
    settled.inputChanged("riv");
    await sleep(DEBOUNCE_MS / 2);
    settled.inputChanged("riv"); // a trailing space, trimmed: not a change
    await sleep(DEBOUNCE_MS / 2 + 40);
    expect(log).toContain(`drew "riv" -`);

    log = [];
    settled.inputChanged("r");
    await until(`drew "r" -`);
    await sleep(20);
    expect(log.filter((entry) => entry.startsWith("sent"))).toEqual([]);
  });
});

describe("the wait of a keystroke", () => {
  // The edit is heard of `heardAfter` ms after its key; the search must be
  // sent by `sentBy` ms after the edit, or not before `notBefore`.
  it.each([
    ["counts from the key that made the edit", 80, { sentBy: DEBOUNCE_MS - 40 }],
    ["counts from the edit when the key was pressed long before", 5_000, { notBefore: DEBOUNCE_MS - 40 }],
  ] as Array<[string, number, { sentBy?: number; notBefore?: number }]>)("%s", async (_, heardAfter, { sentBy, notBefore }) => {
    settled.inputChanged("riv", performance.now() - heardAfter);
    const sent = () => log.includes(`sent search_document_content "riv"`);
    if (sentBy !== undefined) {
      await sleep(sentBy);
      expect(sent()).toBe(true);
    } else {
      await sleep(notBefore!);
      expect(sent()).toBe(false);
      await until(`sent search_document_content "riv"`);
    }
  });
});

describe("the text a keystroke is about to make", () => {
  it.each([
    ["a letter at the end", "rive", [4, 4], { inputType: "insertText", data: "r" }, "river"],
    ["a letter over a selection", "rover", [1, 2], { inputType: "insertText", data: "i" }, "river"],
    ["a letter at the start", "iver", [0, 0], { inputType: "insertText", data: "r" }, "river"],
    ["a deletion", "river", [5, 5], { inputType: "deleteContentBackward", data: null }, null],
    ["a paste", "ri", [2, 2], { inputType: "insertFromPaste", data: null }, null],
    ["an input method's composition", "ri", [2, 2], { inputType: "insertText", data: "v", isComposing: true }, null],
  ])("%s", (_, value, [start, end], init, expected) => {
    const input = document.createElement("input");
    input.value = value;
    input.setSelectionRange(start!, end!);
    expect(textAfterTyping(input, new InputEvent("beforeinput", init))).toBe(expected);
  });
});
