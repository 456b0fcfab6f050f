// Platform detection for shortcut labels: a Mac shows ⌘ ⌥ ⇧ where other
// systems spell out Ctrl, Alt and Shift. Key handling itself accepts Ctrl or
// Meta everywhere, so only the labels differ.

const MAC_PLATFORM = /^(mac|iphone|ipad|ipod)/i;
const MAC_AGENT = /macintosh|iphone|ipad|ipod/i;

/** True on Apple systems, by the platform string or the user agent. */
export function isMacPlatform(platform: string = navigatorPlatform(), userAgent: string = navigatorAgent()): boolean {
  return MAC_PLATFORM.test(platform) || MAC_AGENT.test(userAgent);
}

function navigatorPlatform(): string {
  return typeof navigator === "undefined" ? "" : (navigator.platform ?? "");
}

function navigatorAgent(): string {
  return typeof navigator === "undefined" ? "" : (navigator.userAgent ?? "");
}

const MAC_SYMBOLS: Record<string, string> = { Ctrl: "⌘", Alt: "⌥", Shift: "⇧" };

/** The keys text as the platform writes it: "Ctrl Shift F" is "⌘ ⇧ F" on a
 * Mac and unchanged elsewhere. Only whole words are replaced. */
export function shortcutLabel(keys: string, mac: boolean = isMacPlatform()): string {
  if (!mac) return keys;
  return keys.replace(/\b(Ctrl|Alt|Shift)\b/g, (word) => MAC_SYMBOLS[word] ?? word);
}
