// A document whose bytes the route asked for before the reader's code was
// loaded is opened as that code is evaluated, and the reader then takes that
// same opening rather than starting another.
import { beforeEach, describe, expect, it, vi } from "vitest";

const bytes = new ArrayBuffer(8);

// One stand-in for PDF.js's loader across the fresh module graphs below.
const loadStoredPdf = vi.hoisted(() => vi.fn((_path: string, _options: unknown) => ({ promise: new Promise(() => {}), destroy: async () => {} })));
vi.mock("../../import/pdf_loader", () => ({ loadStoredPdf }));

// Fetching needs a backend; the prefetch's bookkeeping is what is kept.
vi.mock("../../ipc/runtime", () => ({ convertFileSrc: (path: string) => "asset://" + path }));

beforeEach(() => {
  // Each case loads the modules afresh: what matters is what is prefetched
  // when the early opening's module is evaluated.
  vi.resetModules();
  loadStoredPdf.mockClear();
  vi.stubGlobal("fetch", vi.fn(async () => new Response(bytes)));
});

describe("opening a prefetched document early", () => {
  it("starts when the module is evaluated, and the reader takes that opening", async () => {
    const prefetch = await import("../../import/pdf_prefetch");
    prefetch.prefetchStoredPdf("/data/documents/a.pdf");
    const { openReaderPdf } = await import("./pdf_preopen");
    await vi.waitFor(() => expect(loadStoredPdf).toHaveBeenCalledTimes(1));
    expect(loadStoredPdf.mock.calls[0]![0]).toBe("/data/documents/a.pdf");
    expect(loadStoredPdf.mock.calls[0]![1]).toMatchObject({ readerWorker: true });
    const opened = loadStoredPdf.mock.results[0]!.value;
    expect(await openReaderPdf("/data/documents/a.pdf")).toBe(opened);
    expect(loadStoredPdf).toHaveBeenCalledTimes(1);
  });

  it("leaves a document nobody prefetched to the reader", async () => {
    const { openReaderPdf } = await import("./pdf_preopen");
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(loadStoredPdf).not.toHaveBeenCalled();
    await openReaderPdf("/data/documents/b.pdf");
    expect(loadStoredPdf).toHaveBeenCalledWith("/data/documents/b.pdf", { data: null, readerWorker: true });
  });
});

