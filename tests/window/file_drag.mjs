// Drops files onto a point of the screen as a file manager would: a helper
// window (drag_source.py) offers them as a URI list and xdotool moves the
// real pointer from it to the target, so the program receives a genuine
// XDND drop through GTK.
import { spawn, execFileSync } from "node:child_process";
import path from "node:path";
import { fileURLToPath } from "node:url";

const here = path.dirname(fileURLToPath(import.meta.url));
// The window sits in the screen's bottom-right corner, clear of the program.
const SOURCE = { x: 1700, y: 900 };
const GRAB = { x: SOURCE.x + 80, y: SOURCE.y + 60 };

function linesOf(child) {
  const waiting = [];
  let buffer = "";
  child.stdout.on("data", (chunk) => {
    buffer += chunk;
    let end;
    while ((end = buffer.indexOf("\n")) >= 0) {
      const line = buffer.slice(0, end);
      buffer = buffer.slice(end + 1);
      for (const w of waiting.filter((w) => w.line === line)) w.resolve();
    }
  });
  child.on("exit", () => waiting.forEach((w) => w.reject(new Error(`drag source ended before "${w.line}"`))));
  return (line) => new Promise((resolve, reject) => waiting.push({ line, resolve, reject }));
}

const pointer = (...args) => execFileSync("xdotool", args.map(String));
const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

/** Drags `files` from the helper window and releases them over `target`
 * (screen coordinates), after awaiting `whileOver()` with the files held
 * there. Resolves once the drag source saw the drag end. */
export async function dropFiles(target, files, whileOver = async () => {}) {
  const child = spawn("/usr/bin/python3", [path.join(here, "drag_source.py"), SOURCE.x, SOURCE.y, ...files], {
    stdio: ["ignore", "pipe", "inherit"],
  });
  const line = linesOf(child);
  try {
    await line("ready");
    await pause(300); // let the window be mapped before the pointer presses on it
    pointer("mousemove", GRAB.x, GRAB.y, "mousedown", 1);
    // Several steps, so GTK sees the drag threshold passed and the target entered.
    const steps = 8;
    for (let i = 1; i <= steps; i++) {
      const x = Math.round(GRAB.x + ((target.x - GRAB.x) * i) / steps);
      const y = Math.round(GRAB.y + ((target.y - GRAB.y) * i) / steps);
      pointer("mousemove", x, y);
      await pause(60);
    }
    await pause(200);
    await whileOver();
    const ended = line("drag-end");
    pointer("mouseup", 1);
    await ended;
  } finally {
    child.kill();
  }
}
