// Shows the workspace's Ask tab on a look-check surface. The workspace keeps
// the tab a screen before left selected, and Ctrl+J would hide it again; the
// selected tab says whether it is open, not the panel, since the Ask tab's
// code is loaded after the tabs are drawn and its panel can still be missing
// (for seconds on a loaded machine) when the tab is kept.
const ASK_TAB_SELECTED = `() => [...document.querySelectorAll('[data-testid="workspace"] [role="tab"]')]
  .some((tab) => tab.textContent.trim() === "Ask" && tab.getAttribute("aria-selected") === "true")`;

export async function showAskTab(surface) {
  if (!(await surface.evaluate(ASK_TAB_SELECTED))) await surface.pressControl("j");
}
