// Selecting on the PDF text layer the way a reader expects. The layer holds
// absolutely placed, transparent spans over the canvas; between them is
// nothing the browser can select, so left alone a press in a margin selects
// nothing and a drag past the end of a line jumps to the end of the page.
// Here: a press on the layer marks it "selecting"; a left press on its empty
// part starts the selection at the nearest span and the drag extends it; on
// every selection change the layer's end-of-content element is moved just
// before or after the focus span, so dragging over empty space keeps the
// selection where it is; a release off the words (outside the layer or on
// its empty part) extends the selection to the nearest span; release, blur
// and key release reset the layers.
import type { Point } from "../geometry";

export interface SpanBox {
  left: number;
  right: number;
  top: number;
  bottom: number;
}

const TIE_PX = 0.5;

const axisDistance = (v: number, low: number, high: number) => (v < low ? low - v : v > high ? v - high : 0);

/** The index of the box nearest to `point`: nearest vertically, then
 * horizontally, distances within half a pixel counting as equal (the
 * earlier box wins a full tie); -1 without boxes. */
export function nearestSpanIndex(boxes: readonly SpanBox[], point: Point): number {
  let best = -1;
  let bestDy = Infinity;
  let bestDx = Infinity;
  boxes.forEach((box, i) => {
    const dy = axisDistance(point.y, box.top, box.bottom);
    const dx = axisDistance(point.x, box.left, box.right);
    const closer = dy < bestDy - TIE_PX || (Math.abs(dy - bestDy) <= TIE_PX && dx < bestDx - TIE_PX);
    if (closer) {
      best = i;
      bestDy = dy;
      bestDx = dx;
    }
  });
  return best;
}

/** The text spans of a layer (PDF.js nests marked content in spans too). */
function textSpans(layer: Element): HTMLElement[] {
  return [...layer.querySelectorAll<HTMLElement>("span:not(.markedContent)")].filter((span) => span.firstChild?.nodeType === Node.TEXT_NODE);
}

function nearestSpan(layer: Element, point: Point): HTMLElement | null {
  const spans = textSpans(layer);
  const boxes = spans.map((span) => span.getBoundingClientRect()).map((r) => ({ left: r.left, right: r.right, top: r.top, bottom: r.bottom }));
  return spans[nearestSpanIndex(boxes, point)] ?? null;
}

/** The caret in `span` nearest to `point`: the character under the point
 * pulled onto the span's line, else the span's nearer end. */
function caretInSpan(span: HTMLElement, point: Point): { node: Node; offset: number } {
  const text = span.firstChild as Text;
  const r = span.getBoundingClientRect();
  if (point.x <= r.left) return { node: text, offset: 0 };
  if (point.x >= r.right) return { node: text, offset: text.length };
  const at = caretAt({ x: point.x, y: (r.top + r.bottom) / 2 });
  if (at && at.node === text) return at;
  return { node: text, offset: point.x - r.left < r.right - point.x ? 0 : text.length };
}

function caretAt(point: Point): { node: Node; offset: number } | null {
  const doc = document as Document & {
    caretPositionFromPoint?: (x: number, y: number) => { offsetNode: Node; offset: number } | null;
    caretRangeFromPoint?: (x: number, y: number) => Range | null;
  };
  const position = doc.caretPositionFromPoint?.(point.x, point.y);
  if (position) return { node: position.offsetNode, offset: position.offset };
  const range = doc.caretRangeFromPoint?.(point.x, point.y);
  return range ? { node: range.startContainer, offset: range.startOffset } : null;
}

const layerOf = (node: Node | null, root: HTMLElement): HTMLElement | null => {
  const element = node instanceof Element ? node : (node?.parentElement ?? null);
  const layer = element?.closest<HTMLElement>(".textLayer") ?? null;
  return layer && root.contains(layer) ? layer : null;
};

/** The caret for a pointer at `point` during a drag from `start`: the text
 * under the pointer when it is a span of a layer, else the nearest span of
 * the layer under the pointer, else of the layer the drag started on. */
function dragCaret(point: Point, start: HTMLElement, root: HTMLElement): { node: Node; offset: number } | null {
  const under = document.elementFromPoint(point.x, point.y);
  const layer = layerOf(under, root) ?? start;
  const span = under instanceof HTMLElement && under.matches("span:not(.markedContent)") && layerOf(under, root) ? under : nearestSpan(layer, point);
  return span ? caretInSpan(span, point) : null;
}

/** Moves the layer's end-of-content element beside the focus span: after it
 * for a forward selection, before it for a backward one. */
function placeEndOfContent(root: HTMLElement) {
  const selection = window.getSelection();
  if (!selection || selection.rangeCount === 0 || !selection.focusNode) return;
  const layer = layerOf(selection.focusNode, root);
  const end = layer?.querySelector<HTMLElement>(".endOfContent");
  const focus = selection.focusNode instanceof Element ? selection.focusNode : selection.focusNode.parentElement;
  const span = focus?.closest("span");
  if (!layer || !end || !span || !layer.contains(span) || span === end) return;
  const anchor = selection.anchorNode;
  const backward =
    anchor === selection.focusNode
      ? selection.focusOffset < selection.anchorOffset
      : Boolean(anchor && anchor.compareDocumentPosition(selection.focusNode) & Node.DOCUMENT_POSITION_PRECEDING);
  end.style.width = `${layer.clientWidth}px`;
  end.style.height = `${layer.clientHeight}px`;
  const placed = end.parentNode === span.parentNode && (backward ? end.nextSibling === span : span.nextSibling === end);
  if (!placed) span.parentNode!.insertBefore(end, backward ? span : span.nextSibling);
}

function resetLayers(root: HTMLElement) {
  for (const layer of root.querySelectorAll<HTMLElement>(".textLayer")) {
    layer.classList.remove("selecting");
    const end = layer.querySelector<HTMLElement>(".endOfContent");
    if (end) {
      end.style.width = "";
      end.style.height = "";
      if (end.parentNode !== layer || end.nextSibling) layer.append(end);
    }
  }
}

/** Installs the aid on the text layers inside `root`; answers the removal. */
export function installSelectionAid(root: HTMLElement): () => void {
  /** The layer a drag started on, while the mouse is held. */
  let dragging: HTMLElement | null = null;
  /** Whether this aid placed the selection's start itself. */
  let started = false;

  const onDown = (event: MouseEvent) => {
    const layer = layerOf(event.target as Node | null, root);
    if (!layer) return;
    layer.classList.add("selecting");
    if (event.button !== 0) return;
    dragging = layer;
    started = false;
    const target = event.target as Element;
    const empty = target === layer || target.classList.contains("endOfContent");
    if (!empty || event.shiftKey) return;
    const span = nearestSpan(layer, { x: event.clientX, y: event.clientY });
    if (!span) return;
    // Keeping the browser from placing the caret also keeps it from moving
    // the focus off the field last typed in (the find field, say), which
    // would then take the keys meant for the selection's popover.
    event.preventDefault();
    if (document.activeElement instanceof HTMLElement) document.activeElement.blur();
    const caret = caretInSpan(span, { x: event.clientX, y: event.clientY });
    window.getSelection()?.collapse(caret.node, caret.offset);
    started = true;
  };
  const onMove = (event: MouseEvent) => {
    if (!dragging || !started || (event.buttons & 1) === 0) return;
    const caret = dragCaret({ x: event.clientX, y: event.clientY }, dragging, root);
    if (caret) window.getSelection()?.extend(caret.node, caret.offset);
  };
  const onUp = (event: MouseEvent) => {
    const start = dragging;
    dragging = null;
    if (start) {
      const point = { x: event.clientX, y: event.clientY };
      const selection = window.getSelection();
      // Let go off the words (in a margin, past a line's end, off the page),
      // the browser leaves the focus where the pointer last crossed text,
      // which can be a line before the one the pointer is beside.
      const under = document.elementFromPoint(point.x, point.y);
      const offText = !(under instanceof HTMLElement && under.matches("span:not(.markedContent)") && layerOf(under, root));
      if (selection && !selection.isCollapsed && offText) {
        const focusLayer = layerOf(selection.focusNode, root) ?? start;
        const span = nearestSpan(focusLayer, point);
        if (span) {
          const caret = caretInSpan(span, point);
          selection.extend(caret.node, caret.offset);
        }
      }
    }
    started = false;
    resetLayers(root);
  };
  const onSelectionChange = () => placeEndOfContent(root);
  const onReset = () => {
    dragging = null;
    started = false;
    resetLayers(root);
  };

  const listeners: [Document | Window, string, (event: never) => void, boolean][] = [
    [document, "mousedown", onDown, true],
    [document, "mousemove", onMove, true],
    [window, "mouseup", onUp, true],
    [document, "selectionchange", onSelectionChange, false],
    [window, "blur", onReset, false],
    [window, "keyup", onReset, false],
  ];
  for (const [target, type, listener, capture] of listeners) target.addEventListener(type, listener as EventListener, capture);
  return () => {
    for (const [target, type, listener, capture] of listeners) target.removeEventListener(type, listener as EventListener, capture);
  };
}
