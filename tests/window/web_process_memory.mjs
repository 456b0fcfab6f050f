// The real window's memory as the window benchmarks read it, from /proc: the
// program is the child of WebKitWebDriver, and its web processes are its
// children named WebKitWebProcess (the page, its workers, PDF.js's among
// them, and its drawing all live there). Linux only.
import { readdirSync, readFileSync } from "node:fs";

const readText = (file) => {
  try {
    return readFileSync(file, "utf8");
  } catch {
    return null;  // the process ended meanwhile
  }
};

/** [pid, name, parent pid] of every running process (not those that ended
 * and wait to be reaped); the name is /proc's (15 characters at most). */
function processes() {
  const found = [];
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    const stat = readText(`/proc/${entry}/stat`);
    if (!stat) continue;
    // "pid (name) state ppid …": the name may hold spaces and brackets.
    const close = stat.lastIndexOf(")");
    const name = stat.slice(stat.indexOf("(") + 1, close);
    const [state, parent] = stat.slice(close + 2).split(" ");
    if (state !== "Z") found.push([Number(entry), name, Number(parent)]);
  }
  return found;
}

/** The pid of the driver's child, the program it launched (one at a time),
 * or null when there is none. A wrapper script that execs the program
 * keeps its pid. */
export function programPid(driverPid) {
  const child = processes().find(([, , parent]) => parent === driverPid);
  return child ? child[0] : null;
}

/** The pids of the program's web processes. */
export function webProcessPids(program) {
  return processes()
    .filter(([, name, parent]) => parent === program && name.startsWith("WebKitWebProces"))
    .map(([pid]) => pid);
}

const kbField = (text, field) => Number(new RegExp(`^${field}:\\s+(\\d+) kB`, "m").exec(text ?? "")?.[1] ?? 0);

/** {rss, anonymous} in MB, summed over the program's web processes, and
 * their count: the resident set, and the anonymous part of it that the
 * engine's own memory-pressure handling weighs. */
export function webProcessMemory(program) {
  const pids = webProcessPids(program);
  let rss = 0;
  let anonymous = 0;
  for (const pid of pids) {
    rss += kbField(readText(`/proc/${pid}/status`), "VmRSS");
    anonymous += kbField(readText(`/proc/${pid}/smaps_rollup`), "Anonymous");
  }
  return { rss: rss / 1024, anonymous: anonymous / 1024, processes: pids.length };
}

/** Resolves once `pid` has ended (at most 10 s). */
export async function ended(pid) {
  const running = () => processes().some(([other]) => other === pid);
  for (let i = 0; i < 200 && running(); i++) {
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}
