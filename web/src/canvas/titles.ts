// Link labels as the canvas stores them, and the history step a renamed
// label makes.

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
