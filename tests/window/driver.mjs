// A few WebKitWebDriver calls over its HTTP API (plain fetch, no WebDriver
// library): starting the program as a session, running page script,
// calling the backend through the window's bridge, and waiting for text to
// appear. Used by the window timing script; the waits
// are bounded by the driver's own script time-out, not by a clock here.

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

  // Calls backend command `cmd` through the window's bridge, as the page
  // does; answers the reply {ok, value} or {ok: false, error}.
  async function callBridge(session, cmd, args) {
    const reply = await runAsync(
      session,
      `const [text, done] = arguments;
       window.webkit.messageHandlers.stackmere.postMessage(text).catch((e) => e.message).then(done, (e) => done(JSON.stringify({ ok: false, error: String(e) })));`,
      [JSON.stringify({ cmd, args })],
    );
    return JSON.parse(reply);
  }

  const endSession = (session) => wd("DELETE", `/session/${session}`).catch(() => {});

  return { wd, startSession, run, runAsync, setScriptTimeout, waitForElementText, callBridge, endSession };
}
