// Window timings, run by bench.sh (which provides the display, the session
// bus, the driver and a fresh data directory): launch to the health check on
// screen, and sequential health_check round trips through the page bridge,
// timed both inside the page and from here. Prints numbers only.
//
// Usage: node window_bench.mjs <driver-url> <binary> <round-trips>
import { performance } from "node:perf_hooks";
import { webDriver } from "./driver.mjs";

const [driverUrl, binary, callsText] = process.argv.slice(2);
const calls = Number(callsText) || 200;
const driver = webDriver(driverUrl);
const healthText = "ok (schema v22)";

async function main() {
  const launched = performance.now();
  const session = await driver.startSession(binary);
  const sessionReady = performance.now();
  try {
    await driver.setScriptTimeout(session, 60000);  // a safety net for a broken page, not a timing check
    await driver.waitForElementText(session, "[data-testid=health]", healthText);
    const healthShown = performance.now();
    console.log(`launch to session ready: ${(sessionReady - launched).toFixed(1)} ms`);
    console.log(`launch to "${healthText}" shown: ${(healthShown - launched).toFixed(1)} ms`);

    // One warm-up call, then the timed sequence, each call waiting for the last.
    const roundTrips = await driver.runAsync(
      session,
      `const [calls, done] = arguments;
       const bridge = window.webkit.messageHandlers.stackmere;
       const message = JSON.stringify({ cmd: "health_check", args: {} });
       (async () => {
         const first = JSON.parse(await bridge.postMessage(message).catch((e) => e.message));
         if (!first.ok) return done({ error: JSON.stringify(first) });
         const start = performance.now();
         for (let i = 0; i < calls; i++) {
           const envelope = JSON.parse(await bridge.postMessage(message).catch((e) => e.message));
           if (!envelope.ok) return done({ error: JSON.stringify(envelope) });
         }
         done({ ms: performance.now() - start });
       })().catch((e) => done({ error: String(e) }));`,
      [calls],
    );
    if (roundTrips.error) throw new Error(`health_check through the bridge failed: ${roundTrips.error}`);
    console.log(
      `${calls} health_check round trips through the bridge: ${roundTrips.ms.toFixed(1)} ms ` +
        `(${((1000 * roundTrips.ms) / calls).toFixed(1)} µs each, timed in the page)`,
    );
  } finally {
    await driver.endSession(session);
  }
}

try {
  await main();
} catch (error) {
  console.error(String(error));
  process.exit(1);
}
