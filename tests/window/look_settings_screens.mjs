// The settings screen's sections in the look check (see look.mjs): the
// screen opens at its top, so each section below the first screenful is
// compared scrolled to the top of the view (or as far as the screen
// scrolls, for the last ones). A section is found by its
// accessible name; `shows` is the source of a page function given the
// section element, true once the section's own controls are on screen.
const sectionNamed = (title) => `document.querySelector(${JSON.stringify(`section[aria-label="${title}"], [role="region"][aria-label="${title}"]`)})`;

/** The look-check entry `name` for the settings section titled `title`. */
export function settingsSectionScreen(name, title, shows) {
  const section = sectionNamed(title);
  return {
    name,
    route: "/settings",
    ready: `() => { const s = ${section}; return !!s && (${shows})(s); }`,
    open: (surface) => surface.evaluate(`() => { ${section}.scrollIntoView({ block: "start" }); return true; }`),
    // The last sections cannot reach the top: their scroller stops at its end.
    opened: `() => {
      const s = ${section};
      let box = s.parentElement;
      while (box && !(box.scrollHeight > box.clientHeight && /auto|scroll/.test(getComputedStyle(box).overflowY))) box = box.parentElement;
      box = box ?? document.scrollingElement;
      return Math.abs(s.getBoundingClientRect().top) < 2 || Math.abs(box.scrollHeight - box.clientHeight - box.scrollTop) < 2;
    }`,
  };
}

export const SETTINGS_LOOK_SCREENS = [
  settingsSectionScreen(
    "settings-read-aloud",
    "Read aloud",
    `(s) => !!s.querySelector('[role="group"][aria-label="Speaking speed"] button[aria-pressed="true"]')`,
  ),
  // The data folder's path in the monospaced face, broken anywhere.
  settingsSectionScreen(
    "settings-data",
    "Data",
    `(s) => !!s.querySelector('[data-testid="data-dir"]')?.textContent`,
  ),
  settingsSectionScreen(
    "settings-translation",
    "Translation",
    `(s) => [...s.querySelectorAll("button")].some((b) => b.textContent === "Google (unofficial)")`,
  ),
];
