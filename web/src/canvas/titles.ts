// Short titles the canvas puts into its own texts (hints, labels). The
// card title rule itself belongs to the card module.

/** At most `limit` characters: cut back to the last space past 60 % of the
 * limit, trailing white space removed, "…" appended. */
export function clipTitle(text: string, limit = 42): string {
  const trimmed = text.trim();
  const chars = Array.from(trimmed);
  if (chars.length <= limit) return trimmed;
  let cut = chars.slice(0, limit).join("");
  const space = cut.lastIndexOf(" ");
  if (space > limit * 0.6) cut = cut.slice(0, space);
  return cut.trimEnd() + "…";
}

/** A link label as stored: trimmed, runs of white space made one space;
 * null when nothing is left. */
export function cleanLinkLabel(text: string | null | undefined): string | null {
  const cleaned = (text ?? "").split(/\s+/u).filter(Boolean).join(" ");
  return cleaned === "" ? null : cleaned;
}

/** The history label of a label change, or null when nothing changes. */
export function linkLabelStep(oldLabel: string | null, typed: string): { label: string; next: string | null } | null {
  const next = cleanLinkLabel(typed);
  if (next === oldLabel) return null;
  if (next === null) return { label: "Clear link label", next };
  return { label: oldLabel === null ? "Add link label" : "Edit link label", next };
}
