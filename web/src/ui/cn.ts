// Joins class names, skipping the empty ones. The kit's components put the
// caller's classes last, so a caller adds to a part's look.
export function cn(...classes: (string | false | null | undefined)[]): string {
  return classes.filter(Boolean).join(" ");
}
