// How long the program takes to end when it is stopped (SIGTERM, as closing
// the window does) in the middle of importing a 1 GiB book: this build
// against STACKMERE_BASE_BINARY's, in alternating rounds of serve mode on a
// fresh data folder each. Prints each build's median and range and this
// build's ratio to the base's.
//
// Usage: STACKMERE_BINARY=../build/stackmere STACKMERE_BASE_BINARY=/path/to/base \
//          node tests/browser/exit_during_import.bench.mjs [rounds]
import { closeSync, existsSync, ftruncateSync, mkdtempSync, openSync, readdirSync, rmSync, writeSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { binary, median, ms, report } from "./bench_support.mjs";
import { startBackend } from "./harness.mjs";

const base = process.env.STACKMERE_BASE_BINARY;
if (!base) throw new Error("STACKMERE_BASE_BINARY names the build to compare with");
const rounds = Number(process.argv[2] ?? 3);
const sleep = (time) => new Promise((done) => setTimeout(done, time));

const folder = mkdtempSync(join(tmpdir(), "stackmere-exit-bench-"));
const book = join(folder, "huge.pdf");
const fd = openSync(book, "w");
writeSync(fd, "%PDF-1.7\n");
ftruncateSync(fd, 1024 ** 3); // reads as 1 GiB; the copy writes all of it
closeSync(fd);

async function endDuringImport(program) {
  const app = await startBackend(program);
  const documents = join(app.dataHome, "com.stackmere.app", "documents");
  try {
    app.invoke("import_documents", { paths: [book] }).catch(() => {});
    while (!(existsSync(documents) && readdirSync(documents).some((name) => name.startsWith(".incoming")))) {
      await sleep(5);
    }
    const begun = performance.now();
    const exited = new Promise((done) => app.child.once("exit", done));
    app.child.kill("SIGTERM");
    await exited;
    return performance.now() - begun;
  } finally {
    await app.stop();
  }
}

const times = { base: [], mine: [] };
try {
  for (let round = 0; round < rounds; round++) {
    times.base.push(await endDuringImport(base));
    times.mine.push(await endDuringImport(binary));
  }
} finally {
  rmSync(folder, { recursive: true, force: true });
}
const range = (values) => `${ms(Math.min(...values))}–${ms(Math.max(...values))}`;
console.log(`base build: ${range(times.base)}; this build: ${range(times.mine)}`);
report("end during a 1 GiB import", median(times.mine), median(times.base), "base build");
