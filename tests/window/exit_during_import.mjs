// Closing the window while a gigabyte-sized book is being imported: the
// program must be gone within seconds, a launch made meanwhile must open a
// window of its own (not be handed to the process on its way out), and the
// library must be as a kill at that moment leaves it: sound, and without the
// half-imported book.
//
// The bound on the end is generous for a loaded CI machine (the program
// should end within a second or two) and far below what the copy took on
// its own before the import could notice the end: two to three minutes
// under load.
import { execFileSync, spawn } from "node:child_process";
import { closeSync, existsSync, ftruncateSync, openSync, readdirSync, rmSync, writeSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";

import { WAIT_BOUND_MS } from "./driver.mjs";

const END_BOUND_MS = 20000;
const root = path.join(path.dirname(fileURLToPath(import.meta.url)), "..", "..");

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

function alive(pid) {
  try {
    process.kill(pid, 0);
    return true;
  } catch {
    return false;
  }
}

function pidsOf(binary) {
  try {
    return execFileSync("pgrep", ["-f", "-x", `${binary}( .*)?`], { encoding: "utf8" }).trim().split("\n").map(Number);
  } catch {
    return [];
  }
}

async function waitFor(condition, boundMs) {
  const begun = Date.now();
  while (!condition()) {
    if (Date.now() - begun > boundMs) return false;
    await sleep(20);
  }
  return true;
}

// What tools/crash_harness checks in a library after a kill, and the rows.
function libraryState(dataDir) {
  const script = `
import json, sys
sys.path.insert(0, sys.argv[1])
from crash_harness.library_checks import library_faults, open_database
faults = library_faults(sys.argv[2])
rows = open_database(sys.argv[2]).execute("SELECT count(*) FROM documents WHERE title = 'huge-import'").fetchone()[0]
print(json.dumps({"faults": faults, "rows": rows}))`;
  return JSON.parse(execFileSync("python3", ["-c", script, path.join(root, "tools"), dataDir], { encoding: "utf8" }));
}

export async function checkExitDuringImport({ driver, binary, dataDir, visibleWindows, check }) {
  const source = path.join(dataDir, "..", "huge-import.pdf");
  const fd = openSync(source, "w");
  writeSync(fd, "%PDF-1.7\n");
  ftruncateSync(fd, 4 * 1024 ** 3); // sparse: reads as 4 GiB, takes no room
  closeSync(fd);
  const documents = path.join(dataDir, "documents");
  const working = () => existsSync(documents) && readdirSync(documents).some((name) => name.startsWith(".incoming"));
  let second = null;
  try {
    const session = await driver.startSession(binary);
    const [first] = pidsOf(binary);
    await driver.run(
      session,
      `window.webkit.messageHandlers.stackmere.postMessage(JSON.stringify(
         { cmd: "import_documents", args: { paths: [arguments[0]] } })).catch(() => {});`,
      [source],
    );
    check("exit during import: the copy is under way", await waitFor(working, WAIT_BOUND_MS));

    const closed = Date.now();
    void driver.endSession(session); // answered only once the program has gone
    check("exit during import: the window closes", await waitFor(() => visibleWindows().length === 0, END_BOUND_MS));
    // Launched as the user would, the moment the window has gone.
    second = spawn(binary, [], { env: process.env, stdio: "ignore" });
    const ended = await waitFor(() => !alive(first), END_BOUND_MS);
    check("exit during import: the program ends promptly", ended, `${Date.now() - closed} ms after the close`);
    check(
      "exit during import: a launch meanwhile opens a window",
      await waitFor(() => visibleWindows().length === 1, END_BOUND_MS),
    );
  } finally {
    if (second) {
      second.kill("SIGTERM");
      await waitFor(() => second.exitCode !== null || second.signalCode !== null, END_BOUND_MS);
    }
    rmSync(source, { force: true });
  }
  const state = libraryState(dataDir);
  check("exit during import: the library is sound", state.faults.length === 0, state.faults.join("; "));
  check("exit during import: the half-imported book is absent", state.rows === 0 && !working(), `${state.rows} rows`);
}
