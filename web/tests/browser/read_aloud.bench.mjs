// Benchmark of read-aloud's start (not a test: it prints its numbers and
// fails only when reading does not start with the first sentence): a page of
// 50 sentences read with an online voice through the backend and our fake
// speech endpoint. The figure is the time from pressing "Read aloud" to the
// first audio playing, against fetching and playing that first clip alone
// through the same command in the same page, so the ratio says what the
// reader, the sentence queue and the controller add before the first word.
//
//   node tests/browser/read_aloud.bench.mjs   (STACKMERE_BINARY, STACKMERE_CHROMIUM as for the suite)
import { median, report, withBrowser, withPage } from "./bench_support.mjs";
import { startFakeSpeechEndpoint } from "./fake_speech_endpoint.mjs";
import { eventually, resolveBinary, startBackend } from "./harness.mjs";
import { chooseOnlineVoice, importSentencesPdf, logAudio, openPdfReader } from "./read_aloud_support.mjs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const SENTENCES = 50;
// A reader just opened is still busy with its pages (sizes, drawing, text);
// a user presses play a moment later, and so does each round.
const SETTLE_MS = Number(process.env.BENCH_SETTLE_MS ?? 1000);
const ROUNDS = 5;
// As a network answer takes a while; both sides of the ratio include it.
const SPEECH_DELAY_MS = Number(process.env.BENCH_SPEECH_DELAY_MS ?? 50);

const sentences = Array.from({ length: SENTENCES }, (_, i) => `Sentence number ${i + 1} of the queue is read aloud.`);

const speech = await startFakeSpeechEndpoint();
speech.delayMs = SPEECH_DELAY_MS;
process.env.STACKMERE_SPEECH_URL = speech.url;
const app = await startBackend(resolveBinary(join(dirname(fileURLToPath(import.meta.url)), "..", "..")));
try {
  const opened = await importSentencesPdf(app, "queue.pdf", [sentences]);
  const { queued, alone } = await withBrowser(async (chromium) => {
    const queued = [];
    const alone = [];
    for (let round = 0; round < ROUNDS; round++) {
      // Each figure is the first audio of a fresh page, so both pay the
      // media pipeline's first start.
      await withPage(chromium, async (page) => {
        await chooseOnlineVoice(page.context());
        await logAudio(page);
        await openPdfReader(page, app, opened);
        await page.waitForTimeout(SETTLE_MS);
        speech.requests = [];
        const pressed = await page.evaluate(() => {
          const at = performance.now();
          document.querySelector('button[aria-label="Read aloud"]').click();
          return at;
        });
        const firstAudio = await eventually(
          () => page.evaluate(() => window.__audioLog.find((e) => e.type === "playing")?.at ?? null),
          (at) => at !== null,
          "the first clip playing",
        );
        if (speech.texts()[0] !== sentences[0]) throw new Error(`reading began with ${JSON.stringify(speech.texts()[0])}`);
        queued.push(firstAudio - pressed);
        await page.getByRole("button", { name: "Stop reading" }).click();
      });
      await withPage(chromium, async (page) => {
        await openPdfReader(page, app, opened);
        await page.waitForTimeout(SETTLE_MS);
        alone.push(
          await page.evaluate(
            async ({ token, text }) => {
              const started = performance.now();
              const response = await fetch("/ipc/synthesize_speech", {
                method: "POST",
                headers: { "X-Stackmere-Token": token, "Content-Type": "application/json" },
                body: JSON.stringify({ text, language: "en" }),
              });
              const bytes = await response.arrayBuffer();
              const url = URL.createObjectURL(new Blob([bytes], { type: "audio/mpeg" }));
              const audio = new Audio(url);
              await new Promise((resolve, reject) => {
                audio.addEventListener("playing", resolve, { once: true });
                audio.play().catch(reject);
              });
              const at = performance.now();
              audio.pause();
              URL.revokeObjectURL(url);
              return at - started;
            },
            { token: app.token, text: sentences[0] },
          ),
        );
      });
    }
    return { queued, alone };
  });
  report(
    `read aloud, ${SENTENCES}-sentence page: "Read aloud" to first audio (median of ${ROUNDS}, speech delay ${SPEECH_DELAY_MS} ms, ${SETTLE_MS} ms after opening)`,
    median(queued),
    median(alone),
    "fetching and playing the first clip alone",
  );
} finally {
  await app.stop();
  await speech.stop();
}
