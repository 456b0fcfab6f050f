// What the read-aloud browser tests and benchmark share: a log of what the
// page's audio elements do (they are never in the document, so their events
// are caught where `play` is called), and a PDF of short sentences.
import { buildPdf, importInNotebook } from "./reader_fixtures.mjs";

/** Installs, before any page script runs, `window.__audioLog`: one entry
 * {type, at} per play call and per playing, pause, ended and error event. */
export async function logAudio(page) {
  await page.addInitScript(() => {
    const log = [];
    window.__audioLog = log;
    const play = HTMLMediaElement.prototype.play;
    HTMLMediaElement.prototype.play = function () {
      if (!this.__logged) {
        this.__logged = true;
        for (const type of ["playing", "pause", "ended", "error"]) this.addEventListener(type, () => log.push({ type, at: performance.now() }));
      }
      log.push({ type: "play", at: performance.now() });
      return play.call(this);
    };
  });
}

export const audioLog = (page) => page.evaluate(() => window.__audioLog.map((e) => e.type));

/** Starts every page of `context` with an online voice chosen and accepted. */
export async function chooseOnlineVoice(context, voiceId = "google:en") {
  await context.addInitScript((id) => {
    localStorage.setItem("stackmere.reading", JSON.stringify({ ttsVoiceUri: id, ttsRate: 1 }));
    localStorage.setItem("stackmere.googleTtsNotice", "1");
  }, voiceId);
}

/** Imports a PDF whose pages hold `sentences` (one array per page) and
 * answers {document, notebook}. */
export function importSentencesPdf(app, name, sentences) {
  return importInNotebook(app, name, buildPdf({ pages: sentences.map((lines) => ({ lines })) }));
}

export async function openPdfReader(page, app, { document, notebook }) {
  await page.goto(app.pageUrl(`/notebook/${notebook.id}?doc=${document.id}&view=reader`));
  await page.getByTestId("pdf-reader").waitFor();
  await page.locator('[data-page-number="1"] .textLayer span').first().waitFor();
}

/** The texts of the `tts-speaking` highlight's ranges in `target` (a page
 * or a frame), or of the spans marked with that class where the web view has
 * no custom highlights; [] when nothing is highlighted. */
export function speakingTexts(target) {
  return target.evaluate(() => {
    const highlight = globalThis.CSS?.highlights?.get("tts-speaking");
    if (highlight) return [...highlight].map((range) => range.toString());
    return [...document.querySelectorAll(".tts-speaking")].map((e) => e.textContent);
  });
}

/** Moves the focus off whatever bar button was pressed last, so the next key
 * goes to the book. */
export const focusBook = (page) => page.evaluate(() => document.activeElement?.blur());
