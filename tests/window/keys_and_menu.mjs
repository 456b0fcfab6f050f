// Keys and menus in the real window, as a user's keyboard and pointer give
// them: Shift+Tab moves the focus back (sent as a keyboard sends it, an X
// key press of Shift and Tab, which X turns into ISO_Left_Tab), and each
// command of the PDF reader's "Page view" menu closes the menu and gives
// the focus back to its button, by pointer and by keys.
import { execFileSync } from "node:child_process";

// What the page holds in focus: its label or text, for the checks' details.
const FOCUSED = `(() => { const e = document.activeElement;
  return e ? (e.getAttribute("aria-label") || e.textContent || e.tagName).trim().slice(0, 40) : null; })()`;

// Presses keys (WebDriver key values) through the driver.
export const pressKeys = (driver, session, keys) =>
  driver.wd("POST", `/session/${session}/actions`, {
    actions: [{ type: "key", id: "keyboard", actions: keys.flatMap((value) => [{ type: "keyDown", value }, { type: "keyUp", value }]) }],
  });

// Presses `keys` (xdotool's names, such as "shift+Tab") on the X keyboard,
// with the X focus given to `windowId` first.
// The time-out only keeps a focus that never comes from hanging the suite.
function pressOnKeyboard(windowId, keys) {
  execFileSync("xdotool", ["windowfocus", "--sync", windowId], { timeout: 30_000 });
  execFileSync("xdotool", ["key", "--clearmodifiers", keys], { timeout: 30_000 });
}

// Finds one element by CSS selector or XPath; answers its WebDriver id.
async function element(driver, session, using, value) {
  const found = await driver.wd("POST", `/session/${session}/element`, { using, value });
  return Object.values(found)[0];
}

// Clicks an element as the pointer does (WebDriver's element click moves
// the pointer there and presses and releases its button).
async function clickElement(driver, session, using, value) {
  const id = await element(driver, session, using, value);
  await driver.wd("POST", `/session/${session}/element/${id}/click`, {});
}

// The keys the page saw, from now on, and where the focus went.
const RECORD_KEYS = `window.__keysSeen = [];
  addEventListener("keydown", (e) => window.__keysSeen.push(e.key + (e.shiftKey ? "+shift" : "")), { capture: true });`;

/** Shift+Tab on the library screen: from the button after "Import", the
 * focus goes back to "Import". Pressed on the X keyboard; the driver's own
 * Shift+Tab is tried as well and its outcome only reported. */
export async function checkShiftTab({ driver, session, check, waitForValue, windowId }) {
  const { run } = driver;
  await run(session, `history.pushState(null, "", "/library"); dispatchEvent(new PopStateEvent("popstate"));`);
  await waitForValue(session, `document.querySelector('h1')?.textContent === "Library" ? true : null`);
  await run(session, RECORD_KEYS);
  const focusImportThenNext = async () => {
    await run(session, `[...document.querySelectorAll("button")].find((b) => b.textContent.trim() === "Import").focus();`);
    await pressKeys(driver, session, ["\uE004"]);
    return run(session, `return ${FOCUSED};`);
  };
  const next = await focusImportThenNext();
  check("Tab moves the focus on from the import button", next !== "Import" && next !== null, String(next));

  // The driver's Shift+Tab, as WebKitWebDriver sends it: reported only.
  await run(session, `window.__keysSeen = [];`);
  await driver.wd("POST", `/session/${session}/actions`, {
    actions: [{ type: "key", id: "keyboard", actions: [
      { type: "keyDown", value: "\uE008" }, { type: "keyDown", value: "\uE004" },
      { type: "keyUp", value: "\uE004" }, { type: "keyUp", value: "\uE008" },
    ] }],
  });
  const driverShiftTab = { focus: await run(session, `return ${FOCUSED};`), keys: await run(session, `return window.__keysSeen;`) };
  console.log(`driver's Shift+Tab: ${JSON.stringify(driverShiftTab)}`);

  await focusImportThenNext();
  await run(session, `window.__keysSeen = [];`);
  pressOnKeyboard(windowId, "shift+Tab");
  const back = await waitForValue(session, `(${FOCUSED}) === "Import" ? "Import" : null`);
  const keys = await run(session, `return window.__keysSeen;`);
  check("Shift+Tab on the keyboard moves the focus back", back === "Import", `${back}; keys ${JSON.stringify(keys)}`);
  // The page's own Tab handling (focus traps, outdenting) reads the key.
  check("Shift+Tab reaches the page as Tab with Shift held", keys.includes("Tab+shift") && !keys.some((k) => k.startsWith("Unidentified")),
    JSON.stringify(keys));
}

const PAGE_VIEW = 'button[aria-label="Page view"]';
const MENU_OPEN = `document.querySelector('[role="menu"]') ? true : null`;
const MENU_CLOSED_ON_BUTTON = `!document.querySelector('[role="menu"]') && document.activeElement?.getAttribute("aria-label") === "Page view" ? true : null`;
const itemPath = (label) => `//*[@role="menuitem"][normalize-space(.)="${label}"]`;

/** The PDF reader's "Page view" menu in the window: each command chosen by
 * pointer or by keys closes the menu, gives the focus back to its button
 * and is stored; an Enter on the button afterwards opens the menu again and
 * chooses nothing. `documentId` is a PDF to open. */
export async function checkPageViewMenu({ driver, session, check, waitForValue, documentId }) {
  const { run } = driver;
  await run(session, `localStorage.removeItem("stackmere:pdf-view:${documentId}");
    history.pushState(null, "", "/document/${documentId}"); dispatchEvent(new PopStateEvent("popstate"));`);
  await waitForValue(session, `document.querySelector('${PAGE_VIEW}:not([disabled])') && document.querySelector('[data-page-number="1"] canvas') ? true : null`);
  const stored = () => run(session, `return localStorage.getItem("stackmere:pdf-view:${documentId}");`);
  const steps = [
    { item: "Fit page", keys: false, view: { fit: "page", rotation: 0 } },
    { item: "Right", keys: false, view: { fit: "page", rotation: 90 } },
    { item: "Left", keys: true, view: { fit: "page", rotation: 0 } },
    { item: "Right", keys: true, view: { fit: "page", rotation: 90 } },
  ];
  const seen = [];
  let sound = true;
  for (const step of steps) {
    if (step.keys) {
      await run(session, `document.querySelector('${PAGE_VIEW}').focus();`);
      await pressKeys(driver, session, ["\uE007"]);
      await waitForValue(session, MENU_OPEN);
      for (let i = 0; i < 12; i++) {
        const on = await run(session, `return document.activeElement?.getAttribute("role") === "menuitem" ? document.activeElement.textContent.trim() : null;`);
        if (on === step.item) break;
        await pressKeys(driver, session, ["\uE015"]);
      }
      await pressKeys(driver, session, ["\uE007"]);
    } else {
      await clickElement(driver, session, "css selector", PAGE_VIEW);
      await waitForValue(session, MENU_OPEN);
      await clickElement(driver, session, "xpath", itemPath(step.item));
    }
    const closed = await waitForValue(session, MENU_CLOSED_ON_BUTTON);
    const view = JSON.parse((await stored()) ?? "{}");
    const ok = closed === true && JSON.stringify(view) === JSON.stringify(step.view);
    sound &&= ok;
    seen.push(`${step.item} by ${step.keys ? "keys" : "pointer"}: ${ok ? "ok" : `menu ${closed ? "closed" : "open"}, view ${JSON.stringify(view)}`}`);
  }
  check("each Page view command closes the menu and gives the focus back to its button", sound, seen.join("; "));

  await pressKeys(driver, session, ["\uE007"]);
  const reopened = await waitForValue(session, MENU_OPEN);
  const after = JSON.parse((await stored()) ?? "{}");
  check("Enter on the Page view button after a command opens the menu and chooses nothing",
    reopened === true && JSON.stringify(after) === JSON.stringify(steps.at(-1).view), JSON.stringify(after));
  await pressKeys(driver, session, ["\uE00C"]);
  check("Escape closes the Page view menu onto its button", (await waitForValue(session, MENU_CLOSED_ON_BUTTON)) === true);
}
