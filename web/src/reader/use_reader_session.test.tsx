// @vitest-environment jsdom
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { act, type ReactNode } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { IpcClient } from "../ipc/client";
import { installClient } from "../ipc/runtime";
import { FakeTransport } from "../ipc/testing/fake_transport";
import { settleBeforeClose } from "../lib/window_closing";
import { useReaderSession, type ReadingPosition } from "./use_reader_session";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let transport: FakeTransport;
let root: Root;
let container: HTMLElement;
let report: (p: ReadingPosition) => void = () => {};

function Probe({ documentId }: { documentId: string }) {
  report = useReaderSession(documentId, "n1", "idle");
  return null;
}

function mount(node: ReactNode) {
  const client = new QueryClient();
  act(() => root.render(<QueryClientProvider client={client}>{node}</QueryClientProvider>));
}

const sent = (cmd: string) => transport.sent.filter((c) => c.cmd === cmd).map((c) => c.args);

beforeEach(() => {
  vi.useFakeTimers();
  transport = new FakeTransport();
  transport.onSend = (call) => call.answer({ seq: 0, ok: true, value: null });
  installClient(new IpcClient(transport));
  container = document.createElement("div");
  root = createRoot(container);
});

afterEach(() => {
  act(() => root.unmount());
  vi.useRealTimers();
});

describe("the reader session", () => {
  it("stamps the opening once and saves only the last of rapid moves, a second after they stop", async () => {
    mount(<Probe documentId="d1" />);
    for (const page of [2, 3, 4]) {
      act(() => report({ kind: "pdf", page, offset: 0 }));
      await act(() => vi.advanceTimersByTimeAsync(300));
    }
    expect(sent("update_reading_position")).toEqual([]);
    await act(() => vi.advanceTimersByTimeAsync(1_000));
    expect(sent("update_reading_position")).toEqual([{ id: "d1", notebookId: "n1", anchor: '{"kind":"pdf","page":4,"offset":0}' }]);
    expect(sent("mark_document_opened")).toEqual([{ id: "d1", notebookId: "n1" }]);
  });

  it("saves a pending position at once and sends the reading slice when the reader closes", async () => {
    mount(<Probe documentId="d1" />);
    await act(() => vi.advanceTimersByTimeAsync(5_000));
    act(() => report({ kind: "pdf", page: 9, offset: 0.5 }));
    act(() => root.unmount());
    root = createRoot(container);
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(sent("update_reading_position")).toHaveLength(1);
    const [slice] = sent("record_reading_session");
    expect(slice).toMatchObject({ documentId: "d1", listenedMs: 0, pagesRead: 0 });
    expect(slice!.activeMs).toBeGreaterThanOrEqual(5_000);
  });

  it("saves a pending position when the window closes, and the closing waits for its answer", async () => {
    transport.onSend = null;
    mount(<Probe documentId="d1" />);
    act(() => report({ kind: "pdf", page: 70, offset: 0 }));
    let settled = false;
    void settleBeforeClose().then(() => (settled = true));
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(sent("update_reading_position")).toEqual([{ id: "d1", notebookId: "n1", anchor: '{"kind":"pdf","page":70,"offset":0}' }]);
    expect(settled).toBe(false);
    for (const call of transport.sent) call.answer({ seq: 0, ok: true, value: null });
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(settled).toBe(true);
    // Saved once: neither the timer nor the reader's closing sends it again.
    await act(() => vi.advanceTimersByTimeAsync(2_000));
    act(() => root.unmount());
    root = createRoot(container);
    expect(sent("update_reading_position")).toHaveLength(1);
  });

  it("flushes every minute, and sends nothing for a minute without anything", async () => {
    mount(<Probe documentId="d1" />);
    await act(() => vi.advanceTimersByTimeAsync(60_000));
    expect(sent("record_reading_session")).toHaveLength(1);
    await act(() => vi.advanceTimersByTimeAsync(120_000));
    // 90 s after the last sign the stretch ended; the next minute had nothing.
    expect(sent("record_reading_session")).toHaveLength(2);
    await act(() => vi.advanceTimersByTimeAsync(60_000));
    expect(sent("record_reading_session")).toHaveLength(2);
  });
});
