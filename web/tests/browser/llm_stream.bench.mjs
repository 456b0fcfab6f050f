// Benchmark of a streamed answer (not a test: it prints its numbers and
// fails only when pieces go missing or arrive out of order): our fake model
// endpoint streams 1,000 numbered pieces for an explanation, and the page
// receives them as "llm-delta" events over the backend's event stream. The
// figure is the time from the request to the page's last piece against the
// fake's own time to send them all, measured in the same run, so the ratio
// says what the backend and the event stream add on top of the model.
//
//   node tests/browser/llm_stream.bench.mjs   (STACKMERE_BINARY, STACKMERE_CHROMIUM as for the suite)
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { reply, startFakeModelEndpoint } from "./fake_model_endpoint.mjs";
import { launchBrowser, resolveBinary, startBackend } from "./harness.mjs";

const PIECES = Number(process.env.BENCH_PIECES ?? 1000);
const ROUNDS = 5;
// A small pause between pieces, as a model's tokens come; the fake's send
// time includes it, so the ratio stays near 1 when nothing else costs.
const PIECE_DELAY_MS = Number(process.env.BENCH_PIECE_DELAY_MS ?? 1);

const webDir = join(dirname(fileURLToPath(import.meta.url)), "..", "..");
const pieces = Array.from({ length: PIECES }, (_, i) => `p${i} `);

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

const endpoint = await startFakeModelEndpoint();
const backend = await startBackend(resolveBinary(webDir));
const chromium = await launchBrowser(process.env.STACKMERE_CHROMIUM ?? "/usr/bin/chromium");
try {
  await backend.invoke("save_llm_settings", {
    patch: {
      enabled: true,
      preset: "ollama",
      baseUrl: endpoint.baseUrl,
      chatModel: "bench-model",
      embeddingModel: "",
      strict: true,
      temperature: 0.2,
    },
  });
  const page = await (await chromium.browser.newContext()).newPage();
  await page.goto(backend.pageUrl("/settings"));
  await page.getByRole("heading", { name: "Settings" }).waitFor();

  const endToEnd = [];
  const fakeSend = [];
  for (let round = 0; round < ROUNDS; round++) {
    let sendStarted = 0;
    let sendEnded = 0;
    endpoint.on("POST", "/v1/chat/completions", () => {
      sendStarted = performance.now();
      return reply.chatStream(pieces, { delayMs: PIECE_DELAY_MS, onSent: (at) => (sendEnded = at) });
    });
    const result = await page.evaluate(
      async ({ token, count }) => {
        const requestId = crypto.randomUUID();
        const received = [];
        const source = new EventSource("/events?token=" + encodeURIComponent(token));
        await new Promise((resolve) => source.addEventListener("ready", resolve, { once: true }));
        let lastAt = 0;
        const allArrived = new Promise((resolve) => {
          source.addEventListener("llm-delta", (message) => {
            const payload = JSON.parse(message.data);
            if (payload.requestId !== requestId) return;
            received.push(payload.text);
            lastAt = performance.now();
            if (received.length === count) resolve();
          });
        });
        const started = performance.now();
        const answer = await fetch("/ipc/llm_explain", {
          method: "POST",
          headers: { "X-Stackmere-Token": token, "Content-Type": "application/json" },
          body: JSON.stringify({ question: { requestId, text: "A passage to explain.", mode: "explain", source: null } }),
        });
        const status = answer.status;
        await Promise.race([allArrived, new Promise((resolve) => setTimeout(resolve, 10_000))]);
        source.close();
        return { received, status, elapsed: lastAt - started };
      },
      { token: backend.token, count: PIECES },
    );
    if (result.status !== 200) throw new Error(`llm_explain answered HTTP ${result.status}`);
    if (result.received.length !== PIECES || result.received.some((text, i) => text !== pieces[i])) {
      throw new Error(`round ${round}: ${result.received.length} of ${PIECES} pieces, or out of order`);
    }
    endToEnd.push(result.elapsed);
    fakeSend.push(sendEnded - sendStarted);
  }
  const page_ms = median(endToEnd);
  const fake_ms = median(fakeSend);
  console.log(`streamed answer: ${PIECES} pieces, ${PIECE_DELAY_MS} ms apart, median of ${ROUNDS} rounds`);
  console.log(`  fake endpoint's send time     ${fake_ms.toFixed(1)} ms (baseline)`);
  console.log(`  request to the page's last piece ${page_ms.toFixed(1)} ms  ratio ${(page_ms / fake_ms).toFixed(2)}`);
} finally {
  await chromium.close().catch(() => {});
  await backend.stop().catch(() => {});
  await endpoint.stop().catch(() => {});
}
