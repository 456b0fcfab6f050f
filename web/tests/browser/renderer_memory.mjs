// The renderer's memory as the page benchmarks read it: the resident set of
// Chromium's renderer processes, and the script heap of each of a page's
// threads from the engine's own counters (the page's and those of every
// worker it starts: PDF.js's, the JSON writer's, the fetcher's), each as
// used / size. The resident set says how much; the heaps say which thread
// holds it, and after a forced collection, whether it is kept data or the
// heaps' room to grow.
import { readFileSync } from "node:fs";

const MB = 1048576;

/** Resident memory of all renderer processes, in MB (one page is open at a time). */
export async function rendererMb(browser) {
  const cdp = await browser.newBrowserCDPSession();
  try {
    const { processInfo } = await cdp.send("SystemInfo.getProcessInfo");
    let kb = 0;
    for (const { type, id } of processInfo) {
      if (type !== "renderer") continue;
      try {
        kb += Number(/VmRSS:\s+(\d+)/.exec(readFileSync(`/proc/${id}/status`, "utf8"))?.[1] ?? 0);
      } catch {}
    }
    return kb / 1024;
  } finally {
    await cdp.detach();
  }
}

/** The worker's name from its script address: "pdf.worker.min-3f2a.mjs" → "pdf.worker.min". */
const workerName = (url) => (url.split("/").pop() ?? url).replace(/(-[\w-]{6,12})?\.m?js.*$/, "");

/** Watches `page` from before it is navigated: workers are attached to as they start. */
export async function threadHeaps(page) {
  const cdp = await page.context().newCDPSession(page);
  const workers = new Map();
  const waiting = new Map();
  let nextId = 1;
  cdp.on("Target.attachedToTarget", ({ sessionId, targetInfo }) => workers.set(sessionId, workerName(targetInfo.url)));
  cdp.on("Target.detachedFromTarget", ({ sessionId }) => workers.delete(sessionId));
  cdp.on("Target.receivedMessageFromTarget", ({ message }) => {
    const answer = JSON.parse(message);
    waiting.get(answer.id)?.(answer.result ?? null);
    waiting.delete(answer.id);
  });
  await cdp.send("Target.setAutoAttach", { autoAttach: true, waitForDebuggerOnStart: false, flatten: false });

  /** A worker's answer, or null when it ended first or did not answer within 5 s. */
  const ask = (sessionId, method) =>
    new Promise((resolve) => {
      const id = nextId++;
      waiting.set(id, resolve);
      cdp.send("Target.sendMessageToTarget", { sessionId, message: JSON.stringify({ id, method }) }).catch(() => resolve(null));
      setTimeout(() => waiting.delete(id) && resolve(null), 5_000);
    });
  const usage = (heap) => (heap ? `${(heap.usedSize / MB).toFixed(0)}/${(heap.totalSize / MB).toFixed(0)}` : "?");

  return {
    /** "page 10/14, pdf.worker.min 38/40 MB" */
    async read() {
      const parts = [`page ${usage(await cdp.send("Runtime.getHeapUsage").catch(() => null))}`];
      for (const [sessionId, name] of workers) parts.push(`${name} ${usage(await ask(sessionId, "Runtime.getHeapUsage"))}`);
      return `${parts.join(", ")} MB`;
    },
    /** A full collection in every thread. */
    async collect() {
      await cdp.send("HeapProfiler.collectGarbage");
      for (const sessionId of workers.keys()) await ask(sessionId, "HeapProfiler.collectGarbage");
    },
  };
}
