// The excerpt anchor stored with each card (its JSON text, made here and
// read back here): where in its book the card's passage lives.
import type { Point, Rect } from "./geometry";

export interface PdfAnchor {
  kind: "pdf";
  page: number;
  rects: Rect[];
  quote?: { exact: string };
  continues?: { page: number; rects: Rect[] }[];
  polygon?: Point[];
}

export interface EpubAnchor {
  kind: "epub";
  cfi: string;
  label?: string;
  quote: { exact: string };
}

export type ExcerptAnchor = PdfAnchor | EpubAnchor;

function isRect(v: unknown): v is Rect {
  const r = v as Rect;
  return typeof r === "object" && r !== null && [r.x, r.y, r.w, r.h].every((n) => typeof n === "number" && Number.isFinite(n));
}

/** A card's stored anchor, or null when it does not parse or is not one the
 * readers know. */
export function parseAnchor(text: string | null | undefined): ExcerptAnchor | null {
  if (!text) return null;
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return null;
  }
  const a = value as Record<string, unknown>;
  if (typeof a !== "object" || a === null) return null;
  if (a.kind === "pdf" && typeof a.page === "number" && Array.isArray(a.rects)) {
    return {
      kind: "pdf",
      page: a.page,
      rects: a.rects.filter(isRect),
      ...(Array.isArray(a.continues)
        ? {
            continues: (a.continues as { page?: unknown; rects?: unknown }[])
              .filter((c) => typeof c?.page === "number" && Array.isArray(c.rects))
              .map((c) => ({ page: c.page as number, rects: (c.rects as unknown[]).filter(isRect) })),
          }
        : {}),
      ...(Array.isArray(a.polygon) ? { polygon: (a.polygon as Point[]).filter((p) => typeof p?.x === "number" && typeof p?.y === "number") } : {}),
    };
  }
  if (a.kind === "epub" && typeof a.cfi === "string") {
    const quote = a.quote as { exact?: unknown } | undefined;
    return {
      kind: "epub",
      cfi: a.cfi,
      ...(typeof a.label === "string" ? { label: a.label } : {}),
      quote: { exact: typeof quote?.exact === "string" ? quote.exact : "" },
    };
  }
  return null;
}

/** The rectangles of a PDF anchor on `page`: its own on its page, else its
 * continuation's there. */
export function anchorRectsOnPage(anchor: PdfAnchor, page: number): Rect[] {
  if (anchor.page === page) return anchor.rects;
  return anchor.continues?.find((c) => c.page === page)?.rects ?? [];
}
