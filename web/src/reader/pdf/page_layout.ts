// Sizes of the pages in the PDF reader's column. Every page keeps its own
// size: a book that mixes portrait pages and landscape plates shows each at
// its own proportions, and anchors are placed against the page they are on.
import type { Rotation } from "../geometry";
import type { Fit } from "./pdf_settings";

export const CONTAINER_PADDING = 24;
export const PAGE_GAP = 16;
export const MAX_PAGE_WIDTH = 1400;
export const ESTIMATED_PAGE_HEIGHT = 800;

export interface PageSize {
  width: number;
  height: number;
}

/** A page's size at scale 1 as displayed (turned by 90 or 270 swaps it). */
export function displayedSize(size: PageSize, rotation: Rotation): PageSize {
  return rotation === 90 || rotation === 270 ? { width: size.height, height: size.width } : size;
}

/** The displayed width and height in pixels of a page of (displayed) size
 * `size` in a container, for the fit and zoom. With "page" a page fits the
 * container's height as well. */
export function pageBox(size: PageSize, container: PageSize, fit: Fit, zoom: number): PageSize {
  const available = Math.max(1, Math.min(container.width - 2 * CONTAINER_PADDING, MAX_PAGE_WIDTH));
  let w = available;
  if (fit === "page") {
    const heightFit = ((container.height - 2 * CONTAINER_PADDING - PAGE_GAP) * size.width) / size.height;
    w = Math.max(1, Math.min(w, heightFit));
  }
  const width = Math.round(w * zoom);
  return { width, height: Math.round((width * size.height) / size.width) };
}
