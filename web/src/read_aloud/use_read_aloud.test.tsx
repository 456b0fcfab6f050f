// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { flush, mount, type Mounted } from "../ui/testing/render";
import { FakeEngine } from "./testing/fake_engine";
import { SpeechRouter } from "./speech_router";
import { useReadAloud } from "./use_read_aloud";
import { warmSentenceSegmenter } from "./sentences";

vi.mock("./sentences", async (original) => ({ ...(await original<typeof import("./sentences")>()), warmSentenceSegmenter: vi.fn() }));

const makeRouter = () => new SpeechRouter({ web: new FakeEngine(), online: new FakeEngine(), system: new FakeEngine() });

function Reader({ warmAfter }: { warmAfter: Promise<void> }) {
  useReadAloud({ makeRouter, warmAfter });
  return null;
}

let mounted: Mounted | null = null;
beforeEach(() => {
  vi.mocked(warmSentenceSegmenter).mockClear();
  // Every idle callback runs at once: only the wait for the view counts.
  vi.stubGlobal("requestIdleCallback", (run: () => void) => (run(), 1));
});
afterEach(() => {
  mounted?.unmount();
  mounted = null;
  vi.unstubAllGlobals();
});

describe("the sentence segmenter's warm-up", () => {
  it("waits until the view says its first page is drawn", async () => {
    let drawn = () => {};
    mounted = mount(<Reader warmAfter={new Promise<void>((resolve) => (drawn = resolve))} />);
    await flush();
    expect(warmSentenceSegmenter).not.toHaveBeenCalled();
    drawn();
    await flush();
    expect(warmSentenceSegmenter).toHaveBeenCalledTimes(1);
  });

  it("never runs for a view closed before its first page", async () => {
    let drawn = () => {};
    mounted = mount(<Reader warmAfter={new Promise<void>((resolve) => (drawn = resolve))} />);
    mounted.unmount();
    mounted = null;
    drawn();
    await flush();
    expect(warmSentenceSegmenter).not.toHaveBeenCalled();
  });
});
