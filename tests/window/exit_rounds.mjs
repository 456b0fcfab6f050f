// The program's end after its window session, round after round, run by
// bench.sh (which provides the display, the session bus, the driver and a
// fresh data directory): each round starts the program, waits for the
// health check, closes the window as a user does, ends the session, and
// measures how long until no copy of the program runs. A copy still running
// at the bound is described (state, parent, every thread's stack) and the
// round counted as stuck. Prints numbers only; nothing here passes or fails.
//
// Usage: node exit_rounds.mjs <driver-url> <binary> <rounds>
import { execFileSync } from "node:child_process";
import { performance } from "node:perf_hooks";
import { WAIT_BOUND_MS, webDriver } from "./driver.mjs";
import { reportStuckProgram } from "./stuck_program.mjs";

const [driverUrl, binary, roundsText] = process.argv.slice(2);
const rounds = Number(roundsText) || 20;
const driver = webDriver(driverUrl);

function running() {
  try {
    return execFileSync("pgrep", ["-f", "-x", `${binary}( .*)?`], { encoding: "utf8" }).trim().split("\n");
  } catch {
    return [];
  }
}

// Milliseconds from `since` until no copy runs, or null at the bound.
async function endedAfter(since) {
  for (;;) {
    const pids = running();
    if (pids.length === 0) return performance.now() - since;
    if (performance.now() - since > WAIT_BOUND_MS) {
      console.log(`stuck: ${reportStuckProgram(pids, `/tmp/stackmere-exit-round-${process.pid}.txt`)}`);
      return null;
    }
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
}

const times = [];
let stuck = 0;
for (let round = 1; round <= rounds; round++) {
  const session = await driver.startSession(binary);
  await driver.setScriptTimeout(session, WAIT_BOUND_MS);
  await driver.waitForElementText(session, "[data-testid=health]", "ok (schema v22)");
  const closed = performance.now();
  await driver.wd("DELETE", `/session/${session}/window`).catch(() => {});
  await driver.endSession(session);
  const ms = await endedAfter(closed);
  if (ms === null) stuck++;
  else times.push(ms);
  console.log(`round ${round}: ${ms === null ? "still running at the bound" : `${ms.toFixed(0)} ms`}`);
}
times.sort((a, b) => a - b);
const median = times.length ? times[Math.floor(times.length / 2)] : NaN;
console.log(`${rounds} rounds, ${stuck} still running at the bound; end after the close: median ${median.toFixed(0)} ms ` +
  `(${times[0]?.toFixed(0)}–${times.at(-1)?.toFixed(0)})`);
