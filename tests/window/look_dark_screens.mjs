// Screens of the look check (see look.mjs) in the dark theme, chosen where
// the engines could part: the scroll bars and form controls the theme's
// colour scheme recolours, and the library's covers and cards on the dark
// ground. The theme is the page's own choice in local storage, set in both
// engines before the screen opens and cleared after it.
const THEME_KEY = "stackmere.theme";

const setTheme = (value) => async ({ window, chromium }) => {
  const script = value === null
    ? `() => { localStorage.removeItem(${JSON.stringify(THEME_KEY)}); return true; }`
    : `() => { localStorage.setItem(${JSON.stringify(THEME_KEY)}, ${JSON.stringify(value)}); return true; }`;
  for (const surface of [window, chromium]) await surface.evaluate(script);
};

const isDark = `document.documentElement.classList.contains("dark")`;

/** `screen` shown in the dark theme, under the name `name`. */
function dark(name, screen) {
  return { ...screen, name, setUp: setTheme("dark"), ready: `() => ${isDark} && (${screen.ready})()`, cleanUp: setTheme(null) };
}

export const DARK_LOOK_SCREENS = [
  dark("library-dark", {
    route: "/library",
    // Every cover in: an image whose address is not set yet counts as
    // complete, so each must also have its size.
    ready: `() => {
      if (!document.querySelector("h1")?.textContent.includes("Library")) return false;
      const covers = [...document.querySelectorAll('[data-testid="document-card"] img')];
      return covers.length > 0 && covers.every((img) => img.complete && img.naturalWidth > 0);
    }`,
  }),
  dark("settings-dark", {
    route: "/settings",
    ready: `() => document.querySelector("h1")?.textContent === "Settings"`,
  }),
];
