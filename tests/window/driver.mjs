// A few WebKitWebDriver calls over its HTTP API (plain fetch, no WebDriver
// library): starting the program as a session, running page script,
// calling the backend through the window's bridge, and waiting for text to
// appear. Used by the window suite and the window timing script; the waits
// are bounded by the driver's own script time-out, not by a clock here.

// How long a wait for the page may take before it counts as failed: a guard
// against a program that never shows what is waited for, not a speed check.
// A two-core CI machine beside other builds takes tens of seconds for what
// takes one on a quiet machine.
export const WAIT_BOUND_MS = 120_000;
// Waits run in the page that answer what they last saw give up this much
// sooner, so their answer comes before the driver's time-out cuts them off.
export const PAGE_WAIT_BOUND_MS = WAIT_BOUND_MS - 10_000;

export function webDriver(driverUrl) {
  async function wd(method, route, body) {
    const response = await fetch(driverUrl + route, {
      method,
      headers: { "content-type": "application/json" },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const json = await response.json();
    if (!response.ok) throw new Error(`${method} ${route}: ${JSON.stringify(json.value)}`);
    return json.value;
  }

  // Launches `binary --automation` and answers the session id.
  async function startSession(binary) {
    const value = await wd("POST", "/session", {
      capabilities: {
        alwaysMatch: { "webkitgtk:browserOptions": { binary, args: ["--automation"] } },
      },
    });
    return value.sessionId;
  }

  const run = (session, script, args = []) => wd("POST", `/session/${session}/execute/sync`, { script, args });
  const runAsync = (session, script, args = []) =>
    wd("POST", `/session/${session}/execute/async`, { script, args });
  const setScriptTimeout = (session, ms) => wd("POST", `/session/${session}/timeouts`, { script: ms });

  // Resolves true once an element matching `selector` shows `text`.
  async function waitForElementText(session, selector, text) {
    return runAsync(
      session,
      `const [selector, text, done] = arguments;
       const seen = () => { const e = document.querySelector(selector); return !!e && e.innerText.includes(text); };
       if (seen()) return done(true);
       const observer = new MutationObserver(() => { if (seen()) { observer.disconnect(); done(true); } });
       observer.observe(document.documentElement, { subtree: true, childList: true, characterData: true });`,
      [selector, text],
    );
  }

  const endSession = (session) => wd("DELETE", `/session/${session}`).catch(() => {});

  // A backend command through the window's bridge: its reply envelope
  // ({ok, value} or {ok: false, error}), or its value (a failure thrown).
  const call = async (session, cmd, args = {}) =>
    JSON.parse(
      await runAsync(
        session,
        `const [text, done] = arguments;
         window.webkit.messageHandlers.stackmere.postMessage(text).catch((e) => e.message).then(done, (e) => done(JSON.stringify({ ok: false, error: String(e) })));`,
        [JSON.stringify({ cmd, args })],
      ),
    );
  async function invoke(session, cmd, args = {}) {
    const envelope = await call(session, cmd, args);
    if (!envelope.ok) throw new Error(cmd + ": " + envelope.error);
    return envelope.value;
  }

  return { wd, startSession, run, runAsync, setScriptTimeout, waitForElementText, endSession, call, invoke };
}
