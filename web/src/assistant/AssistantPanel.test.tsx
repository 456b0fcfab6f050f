// @vitest-environment jsdom
import { act } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { flush, mount, type Mounted } from "../ui/testing/render";
import { IpcClient, installClient, type ChatThread } from "../ipc";
import { FakeTransport, type SentCall } from "../ipc/testing/fake_transport";
import { AssistantPanel, type SummaryRequest } from "./AssistantPanel";

const settings = { enabled: true, chatModel: "m", embeddingModel: "", strict: true, answerLanguage: "German", hasApiKey: false };
const chapterThread: ChatThread = {
  id: "t-chapter",
  notebookId: "n",
  title: "Summarise “Two”",
  scope: "chapter",
  chapter: "Two",
  chapterStart: 5,
  chapterEnd: 9,
  documentId: "d",
  createdAt: 1,
  modifiedAt: 2,
};
const newThread = (chapter: string | null): ChatThread => ({ ...chapterThread, id: "t-new", chapter, title: "New conversation" });

let transport: FakeTransport;
let mounted: Mounted | null = null;
let threads: ChatThread[];
/** Model requests are held until the test answers them. */
let held: SentCall[];
let storedMessages: unknown[];

beforeEach(() => {
  // jsdom lays nothing out: the conversation gets a view of 600 pixels and
  // every message it measures a height of 60.
  vi.spyOn(HTMLElement.prototype, "clientHeight", "get").mockReturnValue(600);
  vi.spyOn(HTMLElement.prototype, "offsetHeight", "get").mockReturnValue(60);
  transport = new FakeTransport();
  installClient(new IpcClient(transport));
  threads = [chapterThread];
  held = [];
  storedMessages = [];
  transport.onSend = (call) => {
    if (call.cmd === "llm_ask" || call.cmd === "summarize_chapter") {
      held.push(call);
      return;
    }
    const answers: Record<string, unknown> = {
      llm_settings: settings,
      list_chat_threads: threads,
      list_chat_messages: storedMessages,
      list_document_chapters: [],
      create_chat_thread: newThread((call.args.chapter as { title?: string } | undefined)?.title ?? null),
    };
    queueMicrotask(() => call.answer({ seq: 0, ok: true, value: answers[call.cmd] ?? null }));
  };
});
afterEach(() => {
  vi.restoreAllMocks();
  mounted?.unmount();
  mounted = null;
});

/** The `at` of every summary request the panel said it took. */
let taken: number[];
function panel(summaryRequest: SummaryRequest | null = null) {
  return (
    <AssistantPanel
      notebookId="n"
      documentId="d"
      documentTitle="Book"
      onCitationJump={() => {}}
      summaryRequest={summaryRequest}
      onSummaryTaken={(at) => taken.push(at)}
    />
  );
}
async function show(summaryRequest: SummaryRequest | null = null) {
  taken = [];
  mounted = mount(panel(summaryRequest));
  await flush();
  await flush();
}
const field = () => mounted!.container.querySelector("textarea")!;
function type(text: string) {
  const textarea = field();
  act(() => {
    Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, "value")!.set!.call(textarea, text);
    textarea.dispatchEvent(new Event("input", { bubbles: true }));
  });
}
function enter(init: KeyboardEventInit & { composing?: boolean } = {}) {
  const event = new KeyboardEvent("keydown", { key: "Enter", bubbles: true, cancelable: true, ...init, isComposing: init.composing ?? false });
  act(() => void field().dispatchEvent(event));
}
const calls = (cmd: string) => transport.sent.filter((c) => c.cmd === cmd);

describe("the assistant panel", () => {
  it.each([
    ["Enter that ends an input method's composition", { composing: true }, false],
    ["Shift+Enter", { shiftKey: true }, false],
    ["Enter", {}, true],
  ])("%s sends: %s", async (_case, init, sends) => {
    threads = [];
    await show();
    type("What is silt?");
    enter(init);
    await flush();
    expect(calls("llm_ask").length > 0).toBe(sends);
    if (sends) expect(field().value).toBe("");
  });

  it("starts a whole-book thread for a question while a chapter thread is open", async () => {
    await show();
    type("And the dams?");
    enter();
    await flush();
    expect(calls("create_chat_thread").map((c) => c.args)).toEqual([{ notebookId: "n", documentId: "d" }]);
    expect((held[0]!.args.question as { threadId: string; question: string })).toMatchObject({ threadId: "t-new", question: "And the dams?" });
  });

  it("runs a reader's summary request once, into the open thread of that chapter, without a language unless chosen", async () => {
    const request = { title: "Two", unitStart: 5, unitEnd: 9, at: 100 };
    await show(request);
    expect(calls("create_chat_thread")).toEqual([]);
    expect(held).toHaveLength(1);
    const sent = held[0]!.args.request as Record<string, unknown>;
    expect(sent).toMatchObject({ threadId: "t-chapter", documentId: "d", chapter: "Two", unitStart: 5, unitEnd: 9 });
    expect("language" in sent).toBe(false);
    expect(mounted!.container.textContent).toContain("Summarise “Two”");

    // The same request again, and a new one while the first streams: neither runs.
    mounted!.rerender(panel({ ...request }));
    mounted!.rerender(panel({ ...request, at: 200 }));
    await flush();
    expect(held).toHaveLength(1);
    // The owner hears of each request taken (the one run and the one dropped
    // while the first streamed) once, so it can let them go.
    expect(taken).toEqual([100, 200]);
  });

  it("shows a question once when the thread is read again while its answer streams", async () => {
    await show();
    type("What is silt?");
    enter();
    await flush();
    const threadId = (held[0]!.args.question as { threadId: string }).threadId;
    // The backend stores the question before the answer starts.
    storedMessages = [{ id: "m1", threadId, role: "user", content: "What is silt?", citations: [], createdAt: 3 }];
    await act(() => mounted!.client.invalidateQueries());
    await flush();
    const bubbles = mounted!.container.querySelectorAll("[data-testid=user-message]");
    expect([...bubbles].map((b) => b.textContent)).toEqual(["What is silt?"]);
  });

  it("gives the keys back to the question field when the pressed Stop turns into a disabled Ask", async () => {
    threads = [];
    await show();
    type("What is silt?");
    enter();
    await flush();
    const button = [...mounted!.container.querySelectorAll("button")].find((b) => b.textContent === "Stop")!;
    act(() => button.focus());
    const call = held[0]!;
    const answer = { id: "m2", threadId: "t-new", role: "assistant", content: "Silt settles.", citations: [], createdAt: 4 };
    await act(async () => call.answer({ seq: 0, ok: true, value: answer }));
    await flush();
    expect(button.textContent).toBe("Ask");
    expect(document.activeElement).toBe(field());
  });
});
