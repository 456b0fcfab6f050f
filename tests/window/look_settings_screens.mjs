// The settings screen's sections in the look check (see look.mjs): the
// screen opens at its top, so each section below the first screenful is
// compared scrolled to the top of the view. A section is found by its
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
    opened: `() => Math.abs(${section}.getBoundingClientRect().top) < 2`,
  };
}

export const SETTINGS_LOOK_SCREENS = [
  settingsSectionScreen(
    "settings-read-aloud",
    "Read aloud",
    `(s) => !!s.querySelector('[role="group"][aria-label="Speaking speed"] button[aria-pressed="true"]')`,
  ),
  settingsSectionScreen(
    "settings-translation",
    "Translation",
    `(s) => [...s.querySelectorAll("button")].some((b) => b.textContent === "Google (unofficial)")`,
  ),
];
