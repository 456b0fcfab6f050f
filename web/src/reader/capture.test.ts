import { QueryClient } from "@tanstack/react-query";
import { beforeEach, describe, expect, it } from "vitest";
import { IpcClient } from "../ipc/client";
import { installClient } from "../ipc/runtime";
import { FakeTransport, settle } from "../ipc/testing/fake_transport";
import { captureExcerpt, type CaptureTarget } from "./capture";

let transport: FakeTransport;
const target: CaptureTarget = {
  queryClient: new QueryClient(),
  notebookId: "n1",
  documentId: "d1",
  onExcerptCreated: () => {},
  onSelectCard: () => {},
  onOpenEditor: () => {},
};

beforeEach(() => {
  transport = new FakeTransport();
  installClient(new IpcClient(transport));
});

/** The arguments `create_excerpt` goes out with for a capture of `text`. */
async function sentFor(text: string | null, image: string | null = null): Promise<Record<string, unknown>> {
  const anchor = { kind: "pdf" as const, page: 4, rects: [{ x: 0.1, y: 0.2, w: 0.5, h: 0.02 }] };
  void captureExcerpt(target, { anchor, excerptText: text, excerptImage: image, point: { x: 5, y: 5 } }, { color: "blue" });
  await settle();
  return transport.last("create_excerpt").args;
}

describe("a capture from a reader", () => {
  it.each([
    ["joins the page's line breaks", "are numeric variables, X is a matrix and A, B, C, . . . are\nfactors. The following", "are numeric variables, X is a matrix and A, B, C, . . . are factors. The following"],
    ["joins a word hyphenated at a line end", "independent, ho-\nmoscedastic errors", "independent, homoscedastic errors"],
    ["keeps paragraphs apart by one blank line", "First.\n \n\nSecond.", "First.\n\nSecond."],
  ])("%s", async (_why, text, stored) => {
    expect((await sentFor(text)).excerptText).toBe(stored);
  });

  it("sends a region without text as an image alone", async () => {
    const args = await sentFor("  \n", "a.png");
    expect(args.excerptImage).toBe("a.png");
    expect("excerptText" in args).toBe(false);
  });
});
