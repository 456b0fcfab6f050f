// The read-aloud bar's look in the window against Chromium's: a PDF of
// short sentences in the reader, reading started with the online voice and
// paused at once, so the bar shows "Resume" and the first sentence, which is
// highlighted on the page. Audio
// need not play in either engine: the speech endpoint (STACKMERE_SPEECH_URL,
// a fake of ours) holds every request unanswered while the check runs, and a
// pause asked for while the page loads sends none at all.
import { startFakeSpeechEndpoint } from "../../web/tests/browser/fake_speech_endpoint.mjs";
import { buildPdf, importInNotebook } from "../../web/tests/browser/reader_fixtures.mjs";

let readerRoute = "/library";

let speechEndpoint = null;

async function importSentences({ app, chromium, window }) {
  // The suite's runner names the port both backends were started with.
  const speechUrl = process.env.STACKMERE_SPEECH_URL;
  if (speechUrl && !speechEndpoint) speechEndpoint = await startFakeSpeechEndpoint({ port: Number(new URL(speechUrl).port), stall: true });
  const opened = await importInNotebook(
    app,
    "Read aloud look.pdf",
    buildPdf({ pages: [{ lines: ["The bar reads this first sentence aloud.", "A second sentence follows it."] }] }),
  );
  readerRoute = `/notebook/${opened.notebook.id}?doc=${opened.document.id}&view=reader`;
  for (const surface of [chromium, window]) {
    await surface.evaluate(`() => {
      localStorage.setItem("stackmere.reading", JSON.stringify({ ttsVoiceUri: "google:en", ttsRate: 1 }));
      localStorage.setItem("stackmere.googleTtsNotice", "1");
    }`);
  }
}

export const READ_ALOUD_LOOK_SCREENS = [
  {
    name: "read-aloud-bar",
    get route() {
      return readerRoute;
    },
    setUp: importSentences,
    ready: `() => !!document.querySelector('[data-page-number="1"] .textLayer span') &&
      !!document.querySelector('button[aria-label="Read aloud"]')`,
    // Starts reading, then presses Pause as soon as the bar shows it.
    open: (surface) =>
      surface.evaluate(`() => {
        document.querySelector('button[aria-label="Read aloud"]').click();
        const timer = setInterval(() => {
          const pause = document.querySelector('[data-testid="read-aloud-bar"] button[aria-label="Pause"]');
          if (pause) { clearInterval(timer); pause.click(); }
        }, 5);
        return true;
      }`),
    opened: `() => {
      const bar = document.querySelector('[data-testid="read-aloud-bar"]');
      return !!bar?.querySelector('button[aria-label="Resume"]') &&
        bar.querySelector('[data-testid="read-aloud-status"]')?.textContent === "The bar reads this first sentence aloud." &&
        !!globalThis.CSS?.highlights?.has("tts-speaking");
    }`,
  },
];
