// Load run of serve mode (a check, run by tools/run_tests.sh): inside a
// Chromium page the page's own command client sends a burst of 10,000
// commands while an explanation streams 2,000 pieces from our fake model
// endpoint, and slow clients trickle a request one byte a second meanwhile.
// It fails unless
//  - every command is answered, each with its own answer (no reply crosses
//    to another call);
//  - chains of calls made one after the other see each other's writes;
//  - no reply is handed over before the events stamped before it, and the
//    stream's pieces all arrive, in order, before its own reply;
//  - the slow clients hold up nobody: the burst ends while they still trickle;
//  - the server's resident memory after the burst is back near where it was
//    after a warm-up burst.
// Only guards against hanging are timed; nothing here is a speed check.
//
//   node tests/load/burst.mjs   (STACKMERE_BINARY, STACKMERE_CHROMIUM as for the browser suite)
import { readFileSync } from "node:fs";
import { connect } from "node:net";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { build } from "vite";
import { reply, startFakeModelEndpoint } from "../browser/fake_model_endpoint.mjs";
import { launchBrowser, resolveBinary, startBackend } from "../browser/harness.mjs";

const BURST = 10_000;
const CHAINS = 10; // of the burst, this many chains of rename-then-read pairs
const CHAIN_PAIRS = 100;
const PIECES = 2_000;
const SLOW_CLIENTS = 8;
const IN_FLIGHT = 500;
// Resident memory may grow by this much over the warm-up's level (allocator
// pools, statement caches); a leak per command would pass it many times over.
const RSS_SLACK_KB = 48 * 1024;
const HANG_GUARD_MS = 240_000;

const here = dirname(fileURLToPath(import.meta.url));
const webDir = join(here, "..", "..");

function residentKb(pid) {
  const status = readFileSync(`/proc/${pid}/status`, "utf8");
  return Number(/VmRSS:\s+(\d+)/.exec(status)[1]);
}

async function bundledClient() {
  const out = await build({
    configFile: false,
    logLevel: "silent",
    root: webDir,
    build: {
      write: false,
      minify: false,
      lib: { entry: join(here, "page_client.js"), formats: ["iife"], name: "StackmereLoadClient" },
    },
  });
  return (Array.isArray(out) ? out[0] : out).output[0].code;
}

/** A client that sends a valid request head one byte a second. */
function slowClient(port, token) {
  const head =
    `POST /ipc/health_check HTTP/1.1\r\nHost: 127.0.0.1:${port}\r\nX-Stackmere-Token: ${token}\r\n` +
    "Content-Type: application/json\r\nContent-Length: 2\r\n\r\n{}";
  const socket = connect(port, "127.0.0.1");
  let sent = 0;
  let closed = false;
  socket.on("error", () => {});
  socket.on("close", () => (closed = true));
  const timer = setInterval(() => {
    if (closed || sent >= head.length) return;
    socket.write(head[sent++]);
  }, 1000);
  return {
    get sent() {
      return sent;
    },
    get total() {
      return head.length;
    },
    stop() {
      clearInterval(timer);
      socket.destroy();
    },
  };
}

// The burst, run inside the page with the page's client.
async function pageBurst({ token, inFlight, burst, chains, chainPairs, pieces, notebooks, stream }) {
  const { IpcClient, ServeTransport } = globalThis.StackmereLoadClient;
  const transport = new ServeTransport({ token });
  // Remembers the event stamp of every reply, to check the ordering rule.
  const stamps = new Map();
  const send = transport.send.bind(transport);
  transport.send = async (cmd, args) => {
    const envelope = await send(cmd, args);
    stamps.set(args.__call, envelope.seq);
    return envelope;
  };
  const client = new IpcClient(transport);
  await client.start();
  const deltaIds = [];
  const texts = [];
  client.listen("llm-delta", (event) => {
    deltaIds.push(event.id);
    if (event.payload.requestId === stream.requestId) texts.push(event.payload.text);
  });
  const problems = [];
  // Each call carries a number (ignored by the backend: an unknown argument
  // key) so its stamp can be found again.
  let next = 0;
  const resolvedWith = []; // [call number, deltas seen when it resolved]
  const call = async (cmd, args) => {
    const n = next++;
    const value = await client.invoke(cmd, { ...args, __call: n });
    resolvedWith.push([n, deltaIds.length]);
    return value;
  };

  const explain = call("llm_explain", {
    question: { requestId: stream.requestId, text: "A passage to explain.", mode: "explain", source: null },
  }).then(() => texts.length);

  // Chromium fails fetches beyond a few thousand pending in one page, so the
  // burst keeps at most `inFlight` of its single calls outstanding at once.
  const flat = burst - chains * chainPairs * 2;
  const one = (i) =>
    i % 2 === 0
      ? call("health_check").then((v) =>
          typeof v === "string" && v.startsWith("ok ") ? null : `health_check got ${JSON.stringify(v)}`)
      : call("get_data_paths").then((v) =>
          typeof v?.dataDir === "string" ? null : `get_data_paths got ${JSON.stringify(v)}`);
  let issued = 0;
  const lane = async () => {
    const found = [];
    while (issued < flat) {
      const problem = await one(issued++).catch((error) => `rejected: ${String(error)}`);
      if (problem) found.push(problem);
    }
    return found.length > 0 ? found.slice(0, 3).join("; ") : null;
  };
  const flatCalls = Array.from({ length: inFlight }, lane);
  const chainCalls = notebooks.slice(0, chains).map(async (id, c) => {
    for (let step = 0; step < chainPairs; step++) {
      const title = `Chain ${c} step ${step}`;
      await call("rename_notebook", { id, title });
      const list = await call("list_notebooks");
      const seen = list.find((nb) => nb.id === id)?.title;
      if (seen !== title) return `chain ${c} step ${step} read ${JSON.stringify(seen)}`;
    }
    return null;
  });
  const settled = await Promise.allSettled([...flatCalls, ...chainCalls]);
  for (const s of settled) {
    if (s.status === "rejected") problems.push(`rejected: ${String(s.reason)}`);
    else if (s.value) problems.push(s.value);
  }
  const piecesAtReply = await explain;

  // The ordering rule: a reply stamped S resolved only after every event
  // numbered S or less had been delivered.
  let early = 0;
  for (const [n, seen] of resolvedWith) {
    const stamp = stamps.get(n);
    const owed = deltaIds.filter((id) => id <= stamp).length;
    if (seen < owed) early++;
  }
  if (early > 0) problems.push(`${early} replies resolved before events stamped before them`);
  return { problems: problems.slice(0, 10), answered: resolvedWith.length, texts, piecesAtReply };
}

const endpoint = await startFakeModelEndpoint();
const backend = await startBackend(resolveBinary(webDir));
const chromium = await launchBrowser(process.env.STACKMERE_CHROMIUM ?? "/usr/bin/chromium");
const guard = setTimeout(() => {
  console.log(`FAIL load: not finished within ${HANG_GUARD_MS / 1000} s`);
  process.exit(1);
}, HANG_GUARD_MS);
const slow = [];
let failed = false;
try {
  await backend.invoke("save_llm_settings", {
    patch: {
      enabled: true,
      preset: "ollama",
      baseUrl: endpoint.baseUrl,
      chatModel: "load-model",
      embeddingModel: "",
      strict: true,
      temperature: 0.2,
    },
  });
  const notebooks = [];
  for (let i = 0; i < CHAINS; i++) notebooks.push((await backend.invoke("create_notebook", { title: `Load ${i}` })).id);
  const pieces = Array.from({ length: PIECES }, (_, i) => `p${i} `);
  endpoint.on("POST", "/v1/chat/completions", () => reply.chatStream(pieces, { delayMs: 1 }));

  // The page forbids inline scripts; only this run injects one, its own client.
  const page = await (await chromium.browser.newContext({ bypassCSP: true })).newPage();
  await page.goto(backend.pageUrl("/settings"));
  await page.getByRole("heading", { name: "Settings" }).waitFor();
  await page.addScriptTag({ content: await bundledClient() });

  const port = Number(new URL(backend.url).port);
  const run = (burst, requestId) =>
    page.evaluate(pageBurst, {
      token: backend.token,
      inFlight: IN_FLIGHT,
      burst,
      chains: CHAINS,
      chainPairs: Math.min(CHAIN_PAIRS, Math.floor(burst / (4 * CHAINS))),
      pieces: PIECES,
      notebooks,
      stream: { requestId },
    });

  // A warm-up burst brings the server's pools and caches to their working size.
  const warm = await run(2_000, "warm-up");
  if (warm.problems.length > 0) throw new Error(`warm-up: ${warm.problems.join("; ")}`);
  const rssBefore = residentKb(backend.child.pid);

  for (let i = 0; i < SLOW_CLIENTS; i++) slow.push(slowClient(port, backend.token));
  const result = await run(BURST, "burst");
  const slowSent = Math.max(...slow.map((s) => s.sent));
  await new Promise((done) => setTimeout(done, 1000)); // let finished replies free their buffers
  const rssAfter = residentKb(backend.child.pid);

  const checks = [
    [result.answered === BURST + 1, `${result.answered} of ${BURST + 1} calls answered`],
    [result.problems.length === 0, `problems: ${result.problems.join("; ")}`],
    [result.texts.length === PIECES && result.texts.every((t, i) => t === pieces[i]), `${result.texts.length} of ${PIECES} pieces, or out of order`],
    [result.piecesAtReply === PIECES, `the explanation's reply came with ${result.piecesAtReply} of ${PIECES} pieces delivered`],
    [slowSent < slow[0].total, `the burst waited for the slow clients (they sent ${slowSent} of ${slow[0].total} bytes)`],
    [rssAfter - rssBefore <= RSS_SLACK_KB, `resident memory grew from ${rssBefore} kB to ${rssAfter} kB`],
  ];
  console.log(`load: ${BURST} commands and ${PIECES} streamed pieces with ${SLOW_CLIENTS} slow clients; ` +
              `server memory ${rssBefore} kB after warm-up, ${rssAfter} kB after the burst`);
  for (const [ok, what] of checks) {
    if (!ok) {
      failed = true;
      console.log(`FAIL ${what}`);
    }
  }
} catch (error) {
  failed = true;
  console.log(`FAIL load: ${error?.stack ?? error}`);
} finally {
  clearTimeout(guard);
  for (const s of slow) s.stop();
  await chromium.close().catch(() => {});
  await backend.stop().catch(() => {});
  await endpoint.stop().catch(() => {});
}
console.log(failed ? "load: FAILED" : "load: ok");
process.exit(failed ? 1 : 0);
