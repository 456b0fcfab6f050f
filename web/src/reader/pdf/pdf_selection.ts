// A text selection on the PDF text layers turned into a pending excerpt:
// its rectangles on the first page (and on every later page it runs onto),
// as fractions of the unrotated page, and the point below its last line.
import type { PdfAnchor } from "../anchors";
import { inverseRotation, mergeRectsPerLine, rotateRect, toBoxFractions, type Rect, type Rotation } from "../geometry";
import type { ScreenPoint } from "../../lib/screen_point";
import { measureInLayer, type CharRange } from "./selection_place";

export interface PendingText {
  anchor: PdfAnchor;
  text: string;
  point: ScreenPoint;
  /** The selection's characters in its page's text as the text layer places
   * them; absent when it runs onto a later page or the page has no layer. */
  pageRange?: CharRange;
}

/** The client rectangles of the selected part of every text node in the
 * range (element boxes left out, so a fully covered layer does not count as
 * one big rectangle). */
function textRects(range: Range): DOMRect[] {
  const rects: DOMRect[] = [];
  const root = range.commonAncestorContainer;
  const doc = root.ownerDocument ?? (root as Document);
  const walker = doc.createTreeWalker(root.nodeType === Node.TEXT_NODE ? root.parentNode! : root, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode() as Text | null; node; node = walker.nextNode() as Text | null) {
    if (!range.intersectsNode(node) || !node.parentElement?.closest(".textLayer")) continue;
    const part = doc.createRange();
    part.selectNodeContents(node);
    if (node === range.startContainer) part.setStart(node, range.startOffset);
    if (node === range.endContainer) part.setEnd(node, range.endOffset);
    for (const rect of part.getClientRects()) if (rect.width > 0 && rect.height > 0) rects.push(rect);
  }
  return rects;
}

function pageRects(rects: readonly DOMRect[], page: HTMLElement, rotation: Rotation): { client: Rect[]; stored: Rect[] } {
  const box = page.getBoundingClientRect();
  const frame = { left: box.left, top: box.top, width: box.width, height: box.height };
  const inside = rects.filter((r) => {
    const cy = (r.top + r.bottom) / 2;
    return cy >= box.top && cy <= box.bottom;
  });
  const fractions = inside.map((r) => toBoxFractions(r, frame)).filter((r): r is Rect => r !== null);
  // Lines are merged on the page as it reads, unturned: with the view turned
  // a quarter, the lines on screen run up and down, and merging them as rows
  // would join neighbouring lines into one block.
  const back = inverseRotation(rotation);
  const stored = mergeRectsPerLine(fractions.map((r) => rotateRect(r, back)));
  const shown = stored.map((r) => rotateRect(r, rotation));
  return {
    client: shown.map((r) => ({ x: box.left + r.x * box.width, y: box.top + r.y * box.height, w: r.w * box.width, h: r.h * box.height })),
    stored,
  };
}

/** The rectangles of `range` on `page` as an anchor stores them, and the
 * point below their last line; null when the range covers no text there. */
export function rangeOnPage(range: Range, page: HTMLElement, rotation: Rotation): { rects: Rect[]; point: ScreenPoint } | null {
  const { client, stored } = pageRects(textRects(range), page, rotation);
  const last = client.at(-1);
  return last ? { rects: stored, point: { x: last.x + last.w / 2, y: last.y + last.h } } : null;
}

/** The pending excerpt of `selection` inside `root`, or null when the
 * selection is empty, outside the reader, or covers no text. */
export function pendingFromSelection(selection: Selection, root: HTMLElement, rotation: Rotation): PendingText | null {
  if (selection.rangeCount === 0 || selection.isCollapsed) return null;
  const range = selection.getRangeAt(0);
  if (!root.contains(range.commonAncestorContainer)) return null;
  const startElement = range.startContainer instanceof Element ? range.startContainer : range.startContainer.parentElement;
  const startPage = startElement?.closest<HTMLElement>("[data-page-number]");
  if (!startPage) return null;
  const text = selection.toString().trim();
  const rects = textRects(range);
  const first = pageRects(rects, startPage, rotation);
  if (!text || first.stored.length === 0) return null;

  const pageNumber = Number(startPage.dataset.pageNumber);
  const bounds = range.getBoundingClientRect();
  const continues: { page: number; rects: Rect[] }[] = [];
  let lastClient = first.client;
  for (const page of root.querySelectorAll<HTMLElement>("[data-page-number]")) {
    const n = Number(page.dataset.pageNumber);
    if (n <= pageNumber) continue;
    const box = page.getBoundingClientRect();
    if (box.bottom < bounds.top || box.top > bounds.bottom) continue;
    const later = pageRects(rects, page, rotation);
    if (later.stored.length === 0) continue;
    continues.push({ page: n, rects: later.stored });
    lastClient = later.client;
  }
  continues.sort((a, b) => a.page - b.page);
  const lastLine = lastClient.at(-1)!;
  const anchor: PdfAnchor = {
    kind: "pdf",
    page: pageNumber,
    rects: first.stored,
    quote: { exact: text },
    ...(continues.length > 0 ? { continues } : {}),
  };
  const layer = continues.length === 0 ? startPage.querySelector<HTMLElement>(".textLayer") : null;
  const pageRange = layer ? measureInLayer(layer, range) : null;
  return { anchor, text, point: { x: lastLine.x + lastLine.w / 2, y: lastLine.y + lastLine.h }, ...(pageRange ? { pageRange } : {}) };
}
