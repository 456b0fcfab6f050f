// What a copy of the program that should have ended is doing, for the report
// of a check that found it still running: each process's state, its parent
// (a copy forked by the program itself and stuck before its exec carries the
// same command line), and every thread's stack when gdb is installed. Only
// the processes named are looked at.
import { execFileSync } from "node:child_process";
import { readFileSync, writeFileSync } from "node:fs";

function readProc(pid, file) {
  try {
    return readFileSync(`/proc/${pid}/${file}`, "utf8");
  } catch {
    return "";
  }
}

function statusFields(pid, names) {
  const lines = readProc(pid, "status").split("\n");
  return names.map((name) => lines.find((line) => line.startsWith(name + ":"))?.replace(/\s+/g, " ") ?? `${name}: ?`);
}

function threadStacks(pid) {
  try {
    return execFileSync("gdb", ["-p", String(pid), "-batch", "-ex", "thread apply all bt"], {
      encoding: "utf8",
      maxBuffer: 64 << 20,
      // Only so that a gdb that cannot attach does not hold up the suite.
      timeout: 60_000,
      stdio: ["ignore", "pipe", "pipe"],
    });
  } catch (error) {
    return `no stacks: ${String(error?.message ?? error).split("\n")[0]}`;
  }
}

/** Writes what each of `pids` is doing to `file` and answers a one-line
 * summary for the failed check. */
export function reportStuckProgram(pids, file) {
  const parts = [];
  const summary = [];
  for (const pid of pids) {
    const [state, parent, threads] = statusFields(pid, ["State", "PPid", "Threads"]);
    const parentPid = parent.split(" ")[1];
    const parentCommand = readProc(parentPid, "cmdline").replaceAll("\0", " ").trim();
    summary.push(`pid ${pid} ${state}, ${threads}, parent ${parentPid} (${parentCommand.slice(0, 80)})`);
    parts.push(`=== pid ${pid}: ${state}; ${threads}; parent ${parentPid}: ${parentCommand}\n${threadStacks(pid)}`);
  }
  writeFileSync(file, parts.join("\n\n"));
  return `${summary.join("; ")}; stacks in ${file}`;
}
