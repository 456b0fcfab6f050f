import { describe, expect, it } from "vitest";
import { isMacPlatform, shortcutLabel } from "./platform";

describe("isMacPlatform", () => {
  it.each([
    ["MacIntel", "", true],
    ["iPhone", "", true],
    ["", "Mozilla/5.0 (iPad; CPU OS 17_0 like Mac OS X)", true],
    ["", "Mozilla/5.0 (Macintosh; Intel Mac OS X 14_0)", true],
    ["Linux x86_64", "Mozilla/5.0 (X11; Linux x86_64)", false],
    ["Win32", "Mozilla/5.0 (Windows NT 10.0; Win64; x64)", false],
  ])("%s / %s", (platform, agent, mac) => {
    expect(isMacPlatform(platform, agent)).toBe(mac);
  });
});

describe("shortcutLabel", () => {
  it.each([
    ["Ctrl Shift F", true, "⌘ ⇧ F"],
    ["Alt , / Alt .", true, "⌥ , / ⌥ ."],
    ["Alt drag", true, "⌥ drag"],
    ["Ctrl K", false, "Ctrl K"],
    ["Ctrls Shifty", true, "Ctrls Shifty"],
  ])("%s on a Mac %s", (keys, mac, label) => {
    expect(shortcutLabel(keys, mac)).toBe(label);
  });
});
