// Benchmark of the first screen after a start in a library grown over five
// years (not a test: it asserts nothing and only prints its numbers). Both
// libraries are seeded by the build's `grown_library_seed` (bench/grown_library.h:
// five years of use, 300 books and 50,000 cards, against one year, a fifth
// of each), each into a data folder of its own. Every round starts a fresh
// `stackmere --serve` on the folder, so no per-connection index is built,
// and times from the start of navigation to the frame after the shelf's
// first screenful (the filter count reads "N of N"), with the page's own
// resource timings of each command it called on the way; three rounds,
// alternating the two libraries.
//
//   STACKMERE_BINARY=…/build/stackmere xvfb-run -a node tests/browser/grown_library.bench.mjs
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { startBackend } from "./harness.mjs";
import { binary, median, ms, withBrowser, withPage } from "./bench_support.mjs";

const YEARS = Number(process.env.BENCH_GROWN_YEARS ?? 5);
const ROUNDS = 3;

function seed(years) {
  const home = mkdtempSync(join(tmpdir(), `stackmere-grown-${years}y-`));
  execFileSync(join(dirname(binary), "grown_library_seed"), [home, String(years)], { stdio: "inherit" });
  return home;
}

/** The shelf's first screenful after a fresh start on `home`, and how long
 * each command the page sent took until then. */
async function firstScreen(chromium, home, books) {
  const app = await startBackend(binary, { dataHome: home });
  try {
    return await withPage(chromium, async (page) => {
      await page.goto(app.pageUrl("/library"), { waitUntil: "commit" });
      return page.evaluate(
        (count) =>
          new Promise((resolve) => {
            const check = () => {
              const shown = document.querySelector('[data-testid="filter-count"]')?.textContent === `${count} of ${count}`;
              if (!shown) return requestAnimationFrame(check);
              requestAnimationFrame(() =>
                requestAnimationFrame(() => {
                  const calls = {};
                  for (const entry of performance.getEntriesByType("resource")) {
                    const match = /\/ipc\/([a-z_]+)/.exec(entry.name);
                    if (match) calls[match[1]] = Math.max(calls[match[1]] ?? 0, entry.duration);
                  }
                  resolve({ paint: performance.now(), calls });
                }),
              );
            };
            check();
          }),
        books,
      );
    });
  } finally {
    await app.stop();
  }
}

/** The seed's book count for `years` (bench/grown_library.h). */
const booksFor = (years) => Math.max(1, Math.floor((300 * years) / 5));

const homes = { large: seed(YEARS), small: seed(1) };
try {
  const runs = { large: [], small: [] };
  await withBrowser(async (chromium) => {
    for (let round = 0; round < ROUNDS; round++) {
      const order = round % 2 === 0 ? ["large", "small"] : ["small", "large"];
      for (const which of order) {
        const run = await firstScreen(chromium, homes[which], booksFor(which === "large" ? YEARS : 1));
        runs[which].push(run);
        console.log(`${which === "large" ? `${YEARS} years` : "1 year"}, round ${round + 1}: ${ms(run.paint)}`,
          Object.entries(run.calls).map(([name, t]) => `${name} ${ms(t)}`).join(", "));
      }
    }
  });
  const line = (label, pick) => {
    const large = runs.large.map(pick).filter((v) => v !== undefined);
    const small = runs.small.map(pick).filter((v) => v !== undefined);
    if (large.length === 0 || small.length === 0) return;
    const range = (values) => `${ms(Math.min(...values))}–${ms(Math.max(...values))}`;
    console.log(`${label}: ${ms(median(large))} (${range(large)}) at ${YEARS} years vs ${ms(median(small))} (${range(small)}) at 1 (${(median(large) / median(small)).toFixed(2)}×)`);
  };
  line("first screenful of the shelf after a start", (run) => run.paint);
  const names = new Set([...runs.large, ...runs.small].flatMap((run) => Object.keys(run.calls)));
  for (const name of [...names].sort()) line(`  ${name}, as the page saw it`, (run) => run.calls[name]);
} finally {
  rmSync(homes.large, { recursive: true, force: true });
  rmSync(homes.small, { recursive: true, force: true });
}
