// The browser suite's harness: the registry of tests, the backend under test
// (`stackmere --serve` on a fresh data directory) and Debian's Chromium driven
// by playwright-core. No browser is ever downloaded.
//
// A test file registers its tests with `test(name, async ({ page, app }) =>
// …)`. Each test gets a fresh browser context (its own storage) and page;
// the backend and its data directory are shared by the whole run, so a test
// makes the rows it needs and does not count on an empty library.
import { spawn } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { Agent, request as httpRequest } from "node:http";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { createInterface } from "node:readline";
import { chromium } from "playwright-core";

const registered = [];

/** Registers one browser test. */
export function test(name, run) {
  registered.push({ name, run });
}

export function registeredTests() {
  return registered;
}

/** How long a wait for a state reads again before it fails: a guard against
 * a state that never comes, not a speed check. A two-core CI machine beside
 * other builds takes many times longer than a quiet one. */
export const WAIT_BOUND_MS = 30_000;

/** Reads again every 100 ms until `check` accepts what `read` gives, for up
 * to WAIT_BOUND_MS; then fails with `what` and the last value read. */
export async function eventually(read, check, what) {
  let last;
  for (const started = Date.now(); ; ) {
    last = await read();
    if (check(last)) return last;
    if (Date.now() - started > WAIT_BOUND_MS) break;
    await new Promise((done) => setTimeout(done, 100));
  }
  throw new Error(what + ": " + JSON.stringify(last));
}

const STARTUP_GUARD_MS = 60_000;
// Fixture calls share this many kept-alive connections. Node's fetch keeps
// about twice its calls in flight alive, so a fill of 50 at once held more
// than the server serves at once, and the server closing its idle ones could
// meet a call just being sent on one of them.
const FIXTURE_CONNECTIONS = 16;
const SERVING_LINE = /^serving (http:\/\/127\.0\.0\.1:\d+\/) token=(\S+)\s*$/;

/** Starts `stackmere --serve` on `dataHome` and resolves once it prints the
 * line with its address and token. `besideWindow`: the folder is an open
 * window's, which holds it (serve mode refuses a folder in use otherwise). */
async function spawnServing(binary, dataHome, besideWindow = false) {
  const child = spawn(binary, besideWindow ? ["--serve", "--beside-window"] : ["--serve"], {
    env: { ...process.env, XDG_DATA_HOME: dataHome },
    stdio: ["ignore", "pipe", "inherit"],
  });
  const serving = await new Promise((resolveServing, reject) => {
    const lines = createInterface({ input: child.stdout });
    // Not a speed check: only keeps a backend that never answers from
    // hanging the whole run.
    const stuck = setTimeout(() => {
      child.kill("SIGKILL");
      fail(`printed no serving line within ${STARTUP_GUARD_MS / 1000} s`);
    }, STARTUP_GUARD_MS);
    const fail = (why) => {
      clearTimeout(stuck);
      reject(new Error(`${binary} --serve ${why}`));
    };
    child.once("error", (error) => fail(`could not start: ${error.message}`));
    child.once("exit", (code, signal) => fail(`exited before serving (code ${code}, signal ${signal})`));
    lines.on("line", (line) => {
      const match = SERVING_LINE.exec(line);
      if (match) {
        clearTimeout(stuck);
        resolveServing({ url: match[1], token: match[2] });
      }
    });
  });
  child.removeAllListeners("exit");
  return { child, ...serving };
}

/** Starts the backend in serve mode. Its XDG data home is a fresh one,
 * removed again by stop(), unless `dataHome` names one the caller owns (the
 * window suite shares the window's, so both show the same library, and says
 * so with `besideWindow`). */
export async function startBackend(binary, { dataHome: sharedHome, besideWindow = false } = {}) {
  const dataHome = sharedHome ?? mkdtempSync(join(tmpdir(), "stackmere-browser-data-"));
  const ownsData = sharedHome === undefined;
  try {
    const { child, url, token } = await spawnServing(binary, dataHome, besideWindow);
    return new Backend(binary, child, dataHome, ownsData, url, token, besideWindow);
  } catch (error) {
    if (ownsData) rmSync(dataHome, { recursive: true, force: true });
    throw error;
  }
}

/** The running backend and the helpers tests use to drive it. */
class Backend {
  constructor(binary, child, dataHome, ownsData, url, token, besideWindow) {
    this.binary = binary;
    this.besideWindow = besideWindow;
    this.child = child;
    this.dataHome = dataHome;
    this.ownsData = ownsData;
    /** "http://127.0.0.1:PORT/" */
    this.url = url;
    this.token = token;
    this.agent = new Agent({ keepAlive: true, maxSockets: FIXTURE_CONNECTIONS });
  }

  /** The page address for `path` ("/", "/library"), carrying the token. */
  pageUrl(path = "/") {
    const address = new URL(path, this.url);
    address.searchParams.set("token", this.token);
    return address.toString();
  }

  post(path, body) {
    const payload = JSON.stringify(body ?? {});
    const headers = {
      "X-Stackmere-Token": this.token,
      "Content-Type": "application/json",
      "Content-Length": Buffer.byteLength(payload),
    };
    const send = (mayResend) =>
      new Promise((resolvePost, reject) => {
        const request = httpRequest(new URL(path, this.url), { method: "POST", headers, agent: this.agent }, (response) => {
          const chunks = [];
          response.on("data", (chunk) => chunks.push(chunk));
          response.on("error", reject);
          response.on("end", () => {
            const text = Buffer.concat(chunks).toString("utf8");
            resolvePost({ status: response.statusCode, body: text === "" ? null : JSON.parse(text) });
          });
        });
        // The server closes a kept-alive connection idle for a while, having
        // read nothing on it; a call written as it closed (on a loaded
        // machine the close is seen late) is sent once more, on a new one.
        request.on("error", (error) => {
          if (mayResend && request.reusedSocket && error.code === "ECONNRESET") resolvePost(send(false));
          else reject(error);
        });
        request.end(payload);
      });
    return send(true);
  }

  /** Calls a command directly (to make fixtures); rejects with the backend's
   * text when the command is refused. */
  async invoke(cmd, args = {}) {
    const { status, body } = await this.post("/ipc/" + encodeURIComponent(cmd), args);
    if (status === 200) return body;
    throw new Error(typeof body === "string" ? body : `HTTP ${status}`);
  }

  /** Queues answers for the next native dialogs the page opens, in order:
   * an array of paths (open), a path (save) or null (cancelled). */
  async answerDialogs(...answers) {
    const { status } = await this.post("/test/dialog", { answers });
    if (status !== 200) throw new Error(`/test/dialog answered HTTP ${status}`);
  }

  /** Simulates files dropped onto the window. */
  async drop(paths) {
    const { status } = await this.post("/test/drop", { paths });
    if (status !== 200) throw new Error(`/test/drop answered HTTP ${status}`);
  }

  /** Simulates files held over the window (`paths`), or taken away again
   * (no paths), without a drop. */
  async holdFiles(paths) {
    const { status } = await this.post("/test/hold", paths === undefined ? {} : { paths });
    if (status !== 200) throw new Error(`/test/hold answered HTTP ${status}`);
  }

  async #endProcess() {
    this.agent.destroy();  // the address changes with a restart
    if (this.child.exitCode === null && this.child.signalCode === null) {
      const exited = new Promise((done) => this.child.once("exit", done));
      this.child.kill("SIGTERM");
      await exited;
    }
  }

  /** Ends the program and starts it again on the same data folder, as a
   * user restarting the app would; the address and token change. */
  async restart() {
    await this.#endProcess();
    const { child, url, token } = await spawnServing(this.binary, this.dataHome, this.besideWindow);
    this.child = child;
    this.url = url;
    this.token = token;
  }

  async stop() {
    await this.#endProcess();
    if (this.ownsData) rmSync(this.dataHome, { recursive: true, force: true });
  }
}

const CHROMIUM_ARGS = [
  "--headless",
  "--no-sandbox",
  "--disable-gpu",
  "--disable-quic",
  "--no-first-run",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
];

/** Launches Debian's Chromium. Playwright gives every launch a fresh
 * temporary profile (user-data-dir) and removes it on close. Headless
 * Chromium hides scroll bars unless `scrollbars` is set (the window suite
 * compares its look with a window that shows them). */
export async function launchBrowser(executablePath, { scrollbars = false } = {}) {
  const browser = await chromium.launch({
    executablePath,
    headless: true,
    args: CHROMIUM_ARGS,
    ignoreDefaultArgs: scrollbars ? ["--hide-scrollbars"] : [],
  });
  return { browser, close: () => browser.close() };
}

export function resolveBinary(webDir) {
  return resolve(webDir, process.env.STACKMERE_BINARY ?? "../build/stackmere");
}
