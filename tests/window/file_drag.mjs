// Drops files onto a point of the screen as a file manager would: a helper
// window (drag_source.py) offers them as a URI list and xdotool moves the
// real pointer from it to the target, so the program receives a genuine
// XDND drop through GTK. Each step waits for the helper to say the one
// before it is done (mapped, drag begun, files accepted): on a loaded
// machine a pointer move made before the drag holds the pointer never
// reaches it, and the drag then stays where it began.
import { spawn, execFileSync } from "node:child_process";
import path from "node:path";
import { fileURLToPath } from "node:url";

const here = path.dirname(fileURLToPath(import.meta.url));
// The window sits in the screen's bottom-right corner, clear of the program.
const SOURCE = { x: 1700, y: 900 };
const GRAB = { x: SOURCE.x + 80, y: SOURCE.y + 60 };
// Keeps a drag that never goes on from hanging the suite; not a speed check.
const STEP_BOUND_MS = 120000;

// Waits for the helper's lines; a line printed before its wait began counts.
function linesOf(child) {
  const seen = new Set();
  const waiting = [];
  let gone = null;
  let buffer = "";
  child.stdout.on("data", (chunk) => {
    buffer += chunk;
    let end;
    while ((end = buffer.indexOf("\n")) >= 0) {
      const line = buffer.slice(0, end);
      buffer = buffer.slice(end + 1);
      seen.add(line);
      for (const w of waiting.filter((w) => w.line === line)) w.resolve();
    }
  });
  child.on("exit", () => {
    gone = (line) => new Error(`drag source ended before "${line}"`);
    waiting.forEach((w) => w.reject(gone(w.line)));
  });
  return (line) => {
    if (seen.has(line)) return Promise.resolve();
    if (gone) return Promise.reject(gone(line));
    let timer;
    const bound = new Promise((_, reject) => {
      timer = setTimeout(() => reject(new Error(`no "${line}" from the drag source in ${STEP_BOUND_MS / 1000} s`)), STEP_BOUND_MS);
    });
    const said = new Promise((resolve, reject) => waiting.push({ line, resolve, reject }));
    return Promise.race([said, bound]).finally(() => clearTimeout(timer));
  };
}

const pointer = (...args) => execFileSync("xdotool", args.map(String));
const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const between = (from, to, share) => ({
  x: Math.round(from.x + (to.x - from.x) * share),
  y: Math.round(from.y + (to.y - from.y) * share),
});

/** Drags `files` from the helper window and releases them over `target`
 * (screen coordinates), after awaiting `whileOver()` with the files held
 * there. Resolves once the drag source saw the drag end. */
export async function dropFiles(target, files, whileOver = async () => {}) {
  const child = spawn("/usr/bin/python3", [path.join(here, "drag_source.py"), SOURCE.x, SOURCE.y, ...files], {
    stdio: ["ignore", "pipe", "inherit"],
  });
  const line = linesOf(child);
  let held = false;
  try {
    await line("ready");
    pointer("mousemove", GRAB.x, GRAB.y, "mousedown", 1);
    held = true;
    // Small steps out of the helper until GTK has seen the drag threshold
    // passed and begun the drag.
    const begun = line("drag-begin");
    let started = false;
    begun.then(() => (started = true), () => {});
    for (let i = 1; i <= 8 && !started; i++) {
      const at = between(GRAB, target, i / 32);
      pointer("mousemove", at.x, at.y);
      await Promise.race([begun, pause(60)]);
    }
    await begun;
    // Held by the drag now: the moves to the target reach it.
    for (let i = 1; i <= 4; i++) {
      const at = between(GRAB, target, i / 4);
      pointer("mousemove", at.x, at.y);
      await pause(30);
    }
    // Rests over the target until the page shows the files held over it and
    // the program has answered that it takes them; the pointer is nudged a
    // pixel now and then, so a move the drag missed is made again.
    const accepted = line("accepted");
    let over = true;
    const nudging = (async () => {
      for (let i = 0; over; i++) {
        await pause(250);
        if (over) pointer("mousemove", target.x + (i % 2), target.y);
      }
    })();
    try {
      await Promise.all([whileOver(), accepted]);
    } finally {
      over = false;
      await nudging;
    }
    const ended = line("drag-end");
    held = false;
    pointer("mouseup", 1);
    await ended;
  } finally {
    // A drag given up half-way lets go of the button, or every later press
    // of the suite would be part of it.
    if (held) pointer("mouseup", 1);
    child.kill();
  }
}
