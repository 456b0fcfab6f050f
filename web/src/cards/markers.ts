// The five marker colours a card can carry, in the order every picker offers
// them. A card's `color` is stored as one of these names; each name maps to a
// solid marker token (borders, swatches, dots) and a translucent highlight
// token (highlights in the readers), both defined in ui/tokens.css.
export const MARKER_COLORS = ["yellow", "coral", "blue", "green", "purple"] as const;

export type MarkerColor = (typeof MARKER_COLORS)[number];

export function isMarkerColor(value: unknown): value is MarkerColor {
  return typeof value === "string" && (MARKER_COLORS as readonly string[]).includes(value);
}

// A stored colour outside the five (the backend stores what it is given) is
// drawn in a neutral tone rather than being spliced into a CSS value.
const UNKNOWN_COLOR = "var(--muted-foreground)";

/** The CSS value of a card's solid marker colour. */
export function markerColor(color: string | null | undefined): string {
  return isMarkerColor(color) ? `var(--marker-${color})` : UNKNOWN_COLOR;
}

/** The CSS value of a card's translucent highlight colour. */
export function highlightColor(color: string | null | undefined): string {
  return isMarkerColor(color) ? `var(--highlight-${color})` : "transparent";
}
