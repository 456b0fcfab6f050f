// Runs the browser suite: every tests/browser/*.test.mjs against one
// `stackmere --serve`, one test at a time, each in a fresh browser context.
//
//   npm run test:browser [-- name-filter]
//
// Beside the backend runs our fake model endpoint (fake_model_endpoint.mjs);
// each test gets it as `modelEndpoint`, with its script and record cleared.
// A second instance of the same fake plays the public web services: the
// backend starts with STACKMERE_TRANSLATE_URL pointed at it, and each test
// gets it as `webServices` (script "/translate_a/single").
// The backend's read-aloud endpoint is a fake too (fake_speech_endpoint.mjs,
// through STACKMERE_SPEECH_URL), handed to each test as `speechEndpoint`.
//
// STACKMERE_BINARY names the program (default ../build/stackmere, from web/);
// STACKMERE_CHROMIUM the browser (default /usr/bin/chromium). A failing test
// leaves a screenshot in the temp folder. Ends with "N passed, N failed" and
// a non-zero exit status when anything failed.
import { readdirSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";
import { startFakeModelEndpoint } from "./fake_model_endpoint.mjs";
import { startFakeSpeechEndpoint } from "./fake_speech_endpoint.mjs";
import { launchBrowser, registeredTests, resolveBinary, startBackend } from "./harness.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const webDir = join(here, "..", "..");
const filter = process.argv[2] ?? "";

for (const file of readdirSync(here).filter((f) => f.endsWith(".test.mjs")).sort()) {
  await import(pathToFileURL(join(here, file)).href);
}
const tests = registeredTests().filter((t) => t.name.includes(filter));

let passed = 0;
let failed = 0;
let backend = null;
let chromium = null;
let modelEndpoint = null;
let webServices = null;
let speechEndpoint = null;
try {
  modelEndpoint = await startFakeModelEndpoint();
  webServices = await startFakeModelEndpoint();
  process.env.STACKMERE_TRANSLATE_URL = webServices.url;
  speechEndpoint = await startFakeSpeechEndpoint();
  process.env.STACKMERE_SPEECH_URL = speechEndpoint.url;
  backend = await startBackend(resolveBinary(webDir));
  chromium = await launchBrowser(process.env.STACKMERE_CHROMIUM ?? "/usr/bin/chromium");
  for (const { name, run } of tests) {
    const context = await chromium.browser.newContext();
    const page = await context.newPage();
    const pageErrors = [];
    modelEndpoint.reset();
    webServices.reset();
    speechEndpoint.reset();
    page.on("pageerror", (error) => pageErrors.push(error.message));
    try {
      await run({ page, app: backend, context, pageErrors, modelEndpoint, webServices, speechEndpoint });
      passed++;
      console.log(`ok   ${name}`);
    } catch (error) {
      failed++;
      const shot = join(tmpdir(), `stackmere-browser-${name.replace(/[^a-z0-9]+/gi, "-")}.png`);
      await page.screenshot({ path: shot }).catch(() => {});
      console.log(`FAIL ${name}\n     ${String(error?.stack ?? error).split("\n").join("\n     ")}`);
      if (pageErrors.length > 0) console.log(`     page errors: ${pageErrors.join(" | ")}`);
      console.log(`     screenshot: ${shot}`);
    } finally {
      await context.close();
    }
  }
} catch (error) {
  failed++;
  console.log(`FAIL suite set-up: ${error?.message ?? error}`);
} finally {
  await chromium?.close().catch(() => {});
  await backend?.stop().catch(() => {});
  await modelEndpoint?.stop().catch(() => {});
  await webServices?.stop().catch(() => {});
  await speechEndpoint?.stop().catch(() => {});
}

console.log(`${passed} passed, ${failed} failed`);
process.exit(failed > 0 ? 1 : 0);
