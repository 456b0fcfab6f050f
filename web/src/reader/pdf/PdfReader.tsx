// The PDF reader: the document as a virtualised column of pages, each with
// its own size, a selectable text layer and the notebook's excerpts painted
// on it; text selections, rectangles and lassos become excerpt cards; the
// position is reported to the session hook, which saves it.
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useVirtualizer } from "@tanstack/react-virtual";
import type { PDFDocumentLoadingTask, PDFDocumentProxy, PDFPageProxy } from "pdfjs-dist";
import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState } from "react";
import { commands, notifyCouldNot, queries, writeCommand, type Card } from "../../ipc";
import { isChord, isInteractiveTarget } from "../../lib/keys";
import type { ReaderProps } from "../reader_contract";
import { anchorRectsOnPage, parseAnchor, type PdfAnchor } from "../anchors";
import { PAGE_TONE_FILTERS, useReadingAppearance } from "../../lib/reading_appearance";
import { captureExcerpt, type CaptureChoice } from "../capture";
import { inverseRotation, rotatePoint, rotateRect, type Point, type Rotation } from "../geometry";
import { insidePolygon } from "../lasso";
import { defaultMarker } from "../markers";
import { ReaderSidebar, readerChapter, readSidebarTab, writeSidebarTab, type ContentsEntry, type SidebarTab } from "../ReaderSidebar";
import { SelectionPopover } from "../SelectionPopover";
import { openFailureReason, ReaderOpenError } from "../ReaderOpenError";
import type { ReadAloudSource } from "../../read_aloud/controller";
import { ReadAloudBar } from "../../read_aloud/ReadAloudBar";
import { readerReadAloud } from "../read_aloud/reader_controls";
import { selectionSource } from "../../read_aloud/sources";
import { useReadAloud } from "../../read_aloud/use_read_aloud";
import { useReadAloudKeys } from "../read_aloud/use_read_aloud_keys";
import { captureSpokenSentence } from "../sentence_capture";
import { useReaderSession, type ReadingPosition } from "../use_reader_session";
import { snapSelectionToWords } from "../word_snap";
import { pdfPageTexts } from "../index_document";
import { chapterInputs, chooseChapters, type OutlineEntry } from "./chapters";
import { findInDocument, firstSpanContaining, spansCovering, type PdfFindResult } from "./pdf_find";
import { PageTextCache, readOutline, readPageSizes } from "./pdf_document";
import { PdfPage, type PaintedExcerpt } from "./PdfPage";
import { PdfToolbar } from "./PdfToolbar";
import { CONTAINER_PADDING, displayedSize, ESTIMATED_PAGE_HEIGHT, PAGE_GAP, pageBox, type PageSize } from "./page_layout";
import { clampZoom, readView, readZoom, writeView, writeZoom, type PdfView } from "./pdf_settings";
import { regionText, renderRegionPng, type CaptureMode, type Region } from "./region";
import { RegionLayer } from "./RegionLayer";
import { pendingFromSelection, type PendingText } from "./pdf_selection";
import { sentenceExcerpt, usePdfSpeakingHighlight } from "./pdf_sentence";
import { placeSelection } from "./selection_place";
import { installSelectionAid } from "./selection_aid";

const CURRENT_PAGE_SHARE = 0.35;
const JUMP_QUIET_MS = 250;
const ROUTE_PAGE_DELAY_MS = 300;
const CARD_JUMP_MARGIN = 0.08;
const FLASH_MS = 3_000;

type Pending = { kind: "text"; text: PendingText } | { kind: "region"; region: Region; point: Point };

function storedPosition(text: string | null): { page: number; offset: number } | null {
  try {
    const p = text ? (JSON.parse(text) as { kind?: unknown; page?: unknown; offset?: unknown }) : null;
    if (p?.kind !== "pdf" || typeof p.page !== "number") return null;
    return { page: p.page, offset: typeof p.offset === "number" ? Math.min(1, Math.max(0, p.offset)) : 0 };
  } catch {
    return null;
  }
}

const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

export function PdfReader(props: ReaderProps) {
  const { document: doc, notebookId, cards, selectedCardId, onSelectCard } = props;
  const queryClient = useQueryClient();
  const [appearance, updateAppearance] = useReadingAppearance();
  const readAloud = useReadAloud();
  const report = useReaderSession(doc.id, notebookId, readAloud.status);
  const storedChapters = useQuery(queries.documentChapters(doc.id)).data ?? [];

  const [pdf, setPdf] = useState<PDFDocumentProxy | null>(null);
  /** Why the stored file could not be opened; null while it opens or once open. */
  const [openError, setOpenError] = useState<string | null>(null);
  const [sizes, setSizes] = useState<PageSize[]>([]);
  const [zoom, setZoomState] = useState(() => readZoom(doc.id));
  const [view, setViewState] = useState<PdfView>(() => readView(doc.id));
  const [container, setContainer] = useState<PageSize>({ width: 0, height: 0 });
  const [currentPage, setCurrentPage] = useState(1);
  const [sidebar, setSidebar] = useState<SidebarTab | null>(() => readSidebarTab(doc.id));
  const [outline, setOutline] = useState<OutlineEntry[]>([]);
  const [captureMode, setCaptureMode] = useState<CaptureMode | null>(null);
  const [recall, setRecall] = useState(false);
  const [revealed, setRevealed] = useState<ReadonlySet<string>>(new Set());
  const [pending, setPending] = useState<Pending | null>(null);

  const scroller = useRef<HTMLDivElement>(null);
  const root = useRef<HTMLDivElement>(null);
  const textCache = useRef<PageTextCache | null>(null);
  const layers = useRef(new Map<number, HTMLDivElement>());
  const positioned = useRef(false);
  const quietUntil = useRef(0);
  /** Where the reader itself last scrolled to (as the browser rounded it):
   * a scroll event that finds the column still there is no reading, even
   * when it arrives after the quiet time of a jump. */
  const ownScrollTop = useRef<number | null>(null);
  const lastPosition = useRef<{ page: number; offset: number }>({ page: 1, offset: 0 });
  /** A jump asked for before the pages were laid out, run once they are. */
  const waitingJump = useRef<(() => void) | null>(null);

  // Opening, and everything done once per document.
  useEffect(() => {
    let task: PDFDocumentLoadingTask | null = null;
    let closed = false;
    const controller = new AbortController();
    positioned.current = false;
    setPdf(null);
    setOpenError(null);
    import("../../import/pdf_loader").then(async ({ loadStoredPdf }) => {
      if (closed) return;
      task = loadStoredPdf(doc.filePath);
      let opened: PDFDocumentProxy;
      let first: PDFPageProxy;
      try {
        opened = await task.promise;
        // A damaged file can open and still have no first page to show.
        first = await opened.getPage(1);
      } catch (error) {
        if (!closed) setOpenError(openFailureReason(error));
        return;
      }
      if (closed) return;
      const firstViewport = first.getViewport({ scale: 1 });
      const estimate = { width: firstViewport.width, height: firstViewport.height };
      textCache.current = new PageTextCache(opened);
      setSizes(Array.from({ length: opened.numPages }, () => estimate));
      setPdf(opened);
      readPageSizes(
        opened,
        (batch) => setSizes((old) => old.map((size, i) => batch.get(i) ?? size)),
        controller.signal,
      ).catch(() => {});
      const entries = await readOutline(opened).catch(() => [] as OutlineEntry[]);
      if (closed) return;
      setOutline(entries);
      writeCommand(queryClient, "set_document_chapters", {
        documentId: doc.id,
        chapters: chapterInputs(chooseChapters(entries, opened.numPages)),
        unitCount: opened.numPages,
      }).catch((error: unknown) => console.error("Could not record chapters", error));
      try {
        if (!(await commands.is_document_indexed({ documentId: doc.id }))) {
          const pages = await pdfPageTexts(opened, textCache.current, controller.signal);
          if (!closed) await writeCommand(queryClient, "index_document_content", { documentId: doc.id, pages });
        }
      } catch (error) {
        if (!closed) console.error("content indexing failed", error);
      }
    });
    return () => {
      closed = true;
      controller.abort();
      textCache.current = null;
      layers.current.clear();
      void task?.destroy();
    };
  }, [doc.id, doc.filePath, queryClient]);

  // The container's size, for the fit.
  useLayoutEffect(() => {
    const element = scroller.current;
    if (!element) return;
    const observer = new ResizeObserver(() => setContainer({ width: element.clientWidth, height: element.clientHeight }));
    observer.observe(element);
    setContainer({ width: element.clientWidth, height: element.clientHeight });
    return () => observer.disconnect();
  }, []);

  const boxes = useMemo(
    () => sizes.map((size) => pageBox(displayedSize(size, view.rotation), container, view.fit, zoom)),
    [sizes, container, view.fit, view.rotation, zoom],
  );
  // The column's own geometry, exact in the same render as the boxes (the
  // virtualiser's total catches up only after its next measure, and a
  // scroll set against a shorter column would be clipped).
  const { starts, columnHeight } = useMemo(() => {
    const out: number[] = [];
    let at = CONTAINER_PADDING;
    for (const box of boxes) {
      out.push(at);
      at += box.height + PAGE_GAP;
    }
    return { starts: out, columnHeight: at - PAGE_GAP + CONTAINER_PADDING };
  }, [boxes]);

  const virtualizer = useVirtualizer({
    count: boxes.length,
    getScrollElement: () => scroller.current,
    estimateSize: (i) => (boxes[i]?.height ?? ESTIMATED_PAGE_HEIGHT) + PAGE_GAP,
    overscan: 2,
    paddingStart: CONTAINER_PADDING,
    paddingEnd: CONTAINER_PADDING - PAGE_GAP,
  });
  useLayoutEffect(() => virtualizer.measure(), [boxes, virtualizer]);

  // Scrolls always use the geometry of the latest render: a scroll deferred
  // to the next frame (a jump's offset) may run after new page sizes came
  // in, and would otherwise land where the page used to end.
  const geometry = useRef({ boxes, starts });
  geometry.current = { boxes, starts };
  const scrollToPosition = useCallback((page: number, offset: number) => {
    const element = scroller.current;
    const { boxes, starts } = geometry.current;
    const index = Math.min(Math.max(1, page), boxes.length) - 1;
    if (!element || index < 0) return;
    // The top of page 1 is the top of the column, padding included.
    element.scrollTop = index === 0 && offset === 0 ? 0 : starts[index]! + offset * (boxes[index]!.height + PAGE_GAP);
    ownScrollTop.current = element.scrollTop;
  }, []);

  /** Shows `page` at `offset`; reports it unless it is a restore. */
  const goToPage = useCallback(
    (page: number, offset = 0, { silent = false } = {}) => {
      const target = Math.min(Math.max(1, Math.round(page)), boxes.length || 1);
      quietUntil.current = performance.now() + JUMP_QUIET_MS;
      lastPosition.current = { page: target, offset };
      setCurrentPage(target);
      if (!silent) report({ kind: "pdf", page: target, offset });
      scrollToPosition(target, 0);
      if (offset > 0) requestAnimationFrame(() => scrollToPosition(target, offset));
    },
    [boxes.length, report, scrollToPosition],
  );

  // The stored position, once the page width is known.
  useLayoutEffect(() => {
    if (!pdf || positioned.current || container.width === 0 || boxes.length === 0) return;
    positioned.current = true;
    const stored = storedPosition(doc.readingPosition);
    if (stored && stored.page > 1) goToPage(stored.page, stored.offset, { silent: true });
    else lastPosition.current = { page: 1, offset: 0 };
    const waiting = waitingJump.current;
    waitingJump.current = null;
    if (waiting) requestAnimationFrame(waiting);
  }, [pdf, container.width, boxes.length, doc.readingPosition, goToPage]);

  // The `page` route parameter, once, shortly after opening.
  const initialPage = props.initialPage;
  useEffect(() => {
    if (!pdf || !initialPage || initialPage <= 1) return;
    const timer = setTimeout(() => goToPage(initialPage), ROUTE_PAGE_DELAY_MS);
    return () => clearTimeout(timer);
    // Deliberately not on every input: once per opened document.
  }, [pdf, initialPage]);

  // A new layout keeps the page and offset in view: zoom, fit, rotation and
  // container size, but also the real page sizes, which arrive after the
  // opening estimate (every page sized like page 1). A position restored
  // against the estimate would otherwise drift by the height difference of
  // the pages before it, or of its own page, and land on a later page.
  useLayoutEffect(() => {
    if (!positioned.current) return;
    quietUntil.current = performance.now() + JUMP_QUIET_MS;
    scrollToPosition(lastPosition.current.page, lastPosition.current.offset);
    // Deliberately not on every input: only on a new layout.
  }, [boxes]);

  const onScroll = useCallback(() => {
    const element = scroller.current;
    if (!element || boxes.length === 0) return;
    const top = element.scrollTop;
    let index = 0;
    let low = 0;
    let high = boxes.length - 1;
    while (low <= high) {
      const mid = (low + high) >> 1;
      if (starts[mid]! + boxes[mid]!.height - top > CURRENT_PAGE_SHARE * boxes[mid]!.height) {
        index = mid;
        high = mid - 1;
      } else low = mid + 1;
    }
    const page = index + 1;
    const size = boxes[index]!.height + PAGE_GAP;
    const offset = Math.min(1, Math.max(0, (top - starts[index]!) / size));
    setCurrentPage(page);
    if (!positioned.current || performance.now() < quietUntil.current || top === ownScrollTop.current) return;
    ownScrollTop.current = null;
    lastPosition.current = { page, offset };
    report({ kind: "pdf", page, offset } satisfies ReadingPosition);
  }, [boxes, starts, report]);

  const setZoom = (value: number) => {
    const z = clampZoom(value);
    setZoomState(z);
    writeZoom(doc.id, z);
  };
  const setView = (changes: Partial<PdfView>) => {
    const next = { ...view, ...changes };
    setViewState(next);
    writeView(doc.id, next);
  };

  // Excerpts painted on each page.
  const pdfCards = useMemo(
    () =>
      cards.flatMap((card) => {
        const anchor = parseAnchor(card.anchor);
        return anchor?.kind === "pdf" ? [{ card, anchor }] : [];
      }),
    [cards],
  );
  const paintedFor = useCallback(
    (page: number): PaintedExcerpt[] =>
      pdfCards.flatMap(({ card, anchor }) => {
        const rects = anchorRectsOnPage(anchor, page);
        const polygon = anchor.page === page && anchor.polygon ? anchor.polygon : null;
        if (rects.length === 0 && !polygon) return [];
        return [
          {
            cardId: card.id,
            color: card.color,
            rects: polygon ? [] : rects.map((r) => rotateRect(r, view.rotation)),
            polygon: polygon ? polygon.map((p) => rotatePoint(p, view.rotation)) : null,
            hidden: recall && !revealed.has(card.id),
            selected: card.id === selectedCardId,
          },
        ];
      }),
    [pdfCards, view.rotation, recall, revealed, selectedCardId],
  );

  // A card's anchor, shown just above its first rectangle.
  const showCard = useCallback(
    (card: Card) => {
      onSelectCard(card.id);
      if (!positioned.current) {
        waitingJump.current = () => showCardRef.current(card);
        return;
      }
      const anchor = parseAnchor(card.anchor);
      if (anchor?.kind !== "pdf") return;
      const first = anchor.rects[0] ? rotateRect(anchor.rects[0], view.rotation) : null;
      goToPage(anchor.page, Math.max(0, (first?.y ?? 0) - CARD_JUMP_MARGIN));
    },
    [goToPage, onSelectCard, view.rotation],
  );
  const showCardRef = useRef(showCard);
  showCardRef.current = showCard;
  // A jump kept until the pages are laid out runs with the goToPage of that
  // time: the one of its asking still counts no pages and would clamp to 1.
  const goToPageRef = useRef(goToPage);
  goToPageRef.current = goToPage;
  const { registerJump, registerPageJump } = props;
  useEffect(() => {
    registerJump(showCard);
    registerPageJump((page) => {
      if (positioned.current) goToPage(page);
      else waitingJump.current = () => goToPageRef.current(page);
    });
    return () => {
      registerJump(null);
      registerPageJump(null);
    };
  }, [registerJump, registerPageJump, showCard, goToPage]);

  // Keys of the reader, before other handlers.
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (!pdf) {
        // Nothing to find or capture in a document that is not open.
        if (isChord(event, "KeyR")) event.preventDefault();
        return;
      }
      if (isChord(event, "KeyF")) {
        event.preventDefault();
        setSidebar("find");
      } else if (isChord(event, "KeyR")) {
        // Never the web view's reload.
        event.preventDefault();
        toggleRecall();
      } else if (event.code === "KeyR" && !event.ctrlKey && !event.metaKey && !event.altKey && !isInteractiveTarget(event.target)) {
        event.preventDefault();
        toggleCaptureMode(event.shiftKey ? "lasso" : "rect");
      }
    };
    const onFind = () => setSidebar("find");
    window.addEventListener("keydown", onKey, true);
    window.addEventListener("stackmere:find", onFind);
    return () => {
      window.removeEventListener("keydown", onKey, true);
      window.removeEventListener("stackmere:find", onFind);
    };
  });

  // Read aloud: one unit per page, its extracted text.
  const readAloudSource = (): ReadAloudSource | null => {
    if (!pdf) return null;
    return {
      unitCount: pdf.numPages,
      getUnitText: (page) => {
        const cache = textCache.current;
        return cache ? cache.text(page) : Promise.reject(new Error("the document is closed"));
      },
      reveal: (page) => goToPage(page),
    };
  };
  const { readFromHere, readChapter, options: readAloudOptions } = readerReadAloud(readAloud, {
    source: readAloudSource,
    currentUnit: () => currentPage,
    chapters: storedChapters,
    readOnLabel: "Read on from this page",
  });
  const speakingLayer = usePdfSpeakingHighlight(readAloud.active, layers, scroller);
  // The spoken sentence as a card; the selection popover's digits win.
  const markSentence = (index: number) => {
    const sentence = readAloud.active;
    if (!sentence) return;
    const page = pageElement(sentence.unit);
    const content = sentenceExcerpt(page?.element ?? null, page?.layer ?? null, sentence, view.rotation);
    void captureSpokenSentence(target, content, index, "the spoken sentence is not shown on its page");
  };
  useReadAloudKeys(readAloud, readFromHere, pending ? undefined : markSentence);
  // A selection reads from its place on its page when it is found there,
  // else its text alone.
  const readSelection = async ({ anchor, text, pageRange }: PendingText) => {
    setPending(null);
    window.getSelection()?.removeAllRanges();
    const source = readAloudSource();
    const pageText = source ? await source.getUnitText(anchor.page).catch(() => null) : null;
    const place = pageText === null ? null : placeSelection(pageText, text, pageRange ?? null);
    if (source && place) await readAloud.start(source, { unit: anchor.page, charOffset: place.start, endUnit: anchor.page, endOffset: place.end });
    else await readAloud.start(selectionSource(text));
  };

  const toggleRecall = () => {
    setRecall((on) => !on);
    setRevealed(new Set());
  };
  const toggleCaptureMode = (mode: CaptureMode) => {
    setPending(null);
    setCaptureMode((current) => (current === mode ? null : mode));
  };

  // Text selections settle on mouse release.
  useEffect(() => {
    const onUp = (event: MouseEvent) => {
      const alt = event.altKey;
      const target = event.target as Node | null;
      setTimeout(() => {
        if (captureMode || !root.current) return;
        const selection = window.getSelection();
        if (!selection || selection.isCollapsed) {
          setPending((p) => (p?.kind === "text" ? null : p));
          if (target && root.current.contains(target)) hitExcerpt(event);
          return;
        }
        if (!root.current.contains(selection.getRangeAt(0).commonAncestorContainer)) return;
        if (!alt) snapSelectionToWords(selection);
        const text = pendingFromSelection(selection, root.current, view.rotation);
        setPending(text ? { kind: "text", text } : null);
      }, 0);
    };
    document.addEventListener("mouseup", onUp);
    return () => document.removeEventListener("mouseup", onUp);
  });

  // Selecting on the text layers: nearest spans, the end-of-content element.
  useEffect(() => (root.current ? installSelectionAid(root.current) : undefined), []);

  /** A click on a page without a selection: the painted cards from the last
   * to the first; a hidden one is revealed, a visible one selected. */
  function hitExcerpt(event: MouseEvent) {
    const page = (event.target as Element | null)?.closest?.<HTMLElement>("[data-page-number]");
    if (!page) return;
    const box = page.getBoundingClientRect();
    const point = { x: (event.clientX - box.left) / box.width, y: (event.clientY - box.top) / box.height };
    const painted = paintedFor(Number(page.dataset.pageNumber));
    for (let i = painted.length - 1; i >= 0; i--) {
      const e = painted[i]!;
      const hit = e.polygon
        ? insidePolygon(point, e.polygon)
        : e.rects.some((r) => point.x >= r.x && point.x <= r.x + r.w && point.y >= r.y && point.y <= r.y + r.h);
      if (!hit) continue;
      if (e.hidden) setRevealed((old) => new Set(old).add(e.cardId));
      else onSelectCard(e.cardId);
      return;
    }
  }

  const target = { queryClient, notebookId, documentId: doc.id, onExcerptCreated: props.onExcerptCreated, onSelectCard };

  const capture = async (choice: CaptureChoice) => {
    const current = pending;
    setPending(null);
    if (!current) return;
    if (current.kind === "text") {
      window.getSelection()?.removeAllRanges();
      await captureExcerpt(target, { anchor: current.text.anchor, excerptText: current.text.text, point: current.text.point }, choice);
      return;
    }
    setCaptureMode(null);
    const { region } = current;
    let image: string;
    try {
      if (!pdf) throw new Error("the region came out empty");
      const png = await renderRegionPng(pdf, region, view.rotation);
      image = await commands.save_excerpt_image({ png });
    } catch (error) {
      notifyCouldNot("save snapshot", error);
      return;
    }
    const back = inverseRotation(view.rotation);
    const anchor: PdfAnchor = {
      kind: "pdf",
      page: region.page,
      rects: [rotateRect(region.rect, back)],
      ...(region.polygon ? { polygon: region.polygon.map((p) => rotatePoint(p, back)) } : {}),
    };
    await captureExcerpt(target, { anchor, excerptText: region.text || null, excerptImage: image, point: current.point }, choice);
  };

  const pageAt = (point: Point) => {
    const under = document.elementsFromPoint(point.x, point.y).find((el) => el.matches("[data-page-number]")) as HTMLElement | undefined;
    const element =
      under ??
      [...(root.current?.querySelectorAll<HTMLElement>("[data-page-number]") ?? [])].find((el) => {
        const r = el.getBoundingClientRect();
        return point.y >= r.top && point.y <= r.bottom;
      });
    if (!element) return null;
    const page = Number(element.dataset.pageNumber);
    return { page, element, layer: layers.current.get(page) ?? null };
  };

  const pageElement = (page: number) => {
    const element = root.current?.querySelector<HTMLElement>(`[data-page-number="${page}"]`);
    return element ? { element, layer: layers.current.get(page) ?? null } : null;
  };

  // Find, over the cached page texts.
  const search = useCallback(
    (query: string, signal: AbortSignal) => {
      const cache = textCache.current;
      if (!pdf || !cache) return Promise.resolve([]);
      return findInDocument(pdf.numPages, (page) => cache.text(page), query, signal);
    },
    [pdf],
  );
  const flashMatch = async (result: PdfFindResult) => {
    goToPage(result.page);
    let layer: HTMLDivElement | undefined;
    for (let i = 0; i < 12 && !(layer = layers.current.get(result.page)); i++) await sleep(150);
    let spans: HTMLElement[] = [];
    for (let i = 0; i < 9 && layer; i++) {
      spans = spansCovering(layer, result.offset, result.offset + result.match.length);
      if (spans.length === 0) {
        const first = firstSpanContaining(layer, result.match);
        if (first) spans = [first];
      }
      if (spans.length > 0) break;
      await sleep(150);
      layer = layers.current.get(result.page) ?? layer;
    }
    for (const span of spans) span.classList.add("search-flash");
    spans[0]?.scrollIntoView({ block: "center" });
    setTimeout(() => spans.forEach((s) => s.classList.remove("search-flash")), FLASH_MS);
  };

  // Contents: the whole outline; the current entry has the greatest page
  // not after the current page (the later one on ties).
  // Each entry carries the stored chapter that starts on its page.
  const entries: ContentsEntry[] = outline.map((e, i) => {
    const chapter = storedChapters.find((c) => c.pageStart === e.page);
    return { id: String(i), label: e.label, depth: e.depth, pageText: String(e.page), ...(chapter ? { chapter: readerChapter(chapter) } : {}) };
  });
  let currentEntry: string | null = null;
  outline.forEach((e, i) => {
    if (e.page <= currentPage && (currentEntry === null || e.page >= outline[Number(currentEntry)]!.page)) currentEntry = String(i);
  });

  const openSidebar = (tab: SidebarTab | null) => {
    setSidebar(tab);
    writeSidebarTab(doc.id, tab);
  };

  const onTextLayer = useCallback((page: number, layer: HTMLDivElement | null) => {
    if (layer) layers.current.set(page, layer);
    else layers.current.delete(page);
    speakingLayer(page);
  }, [speakingLayer]);
  const onMeasured = useCallback((page: number, size: PageSize) => {
    // The page's real size wins over the estimate (rotation of the user removed).
    setSizes((old) => {
      const rotated = displayedSize(size, view.rotation);
      const current = old[page - 1];
      if (!current || (current.width === rotated.width && current.height === rotated.height)) return old;
      const next = old.slice();
      next[page - 1] = rotated;
      return next;
    });
  }, [view.rotation]);

  const toneFilter = PAGE_TONE_FILTERS[appearance.tone];
  const items = virtualizer.getVirtualItems();

  return (
    <div ref={root} data-testid="pdf-reader" role="region" aria-label="PDF reader" className="flex h-full min-h-0 flex-col bg-muted/40">
      <PdfToolbar
        title={doc.title}
        page={currentPage}
        pageCount={pdf?.numPages ?? doc.pageCount ?? 0}
        disabled={!pdf}
        zoom={zoom}
        fit={view.fit}
        rotation={view.rotation}
        tone={appearance.tone}
        captureMode={captureMode}
        recall={recall}
        onSidebar={() => openSidebar(sidebar ? null : outline.length > 0 ? "contents" : "excerpts")}
        onFind={() => setSidebar("find")}
        onCaptureMode={toggleCaptureMode}
        onRecall={toggleRecall}
        onFit={(fit) => setView({ fit })}
        onRotate={(by) => setView({ rotation: ((view.rotation + by + 360) % 360) as Rotation })}
        onTone={(tone) => updateAppearance({ tone })}
        onPage={(page) => goToPage(page)}
        onZoom={setZoom}
        onReadAloud={readAloud.supported ? readFromHere : undefined}
        readAloudOptions={readAloud.supported ? readAloudOptions : undefined}
      />
      <div className="flex min-h-0 flex-1">
        {sidebar && (
          <ReaderSidebar
            tab={sidebar}
            onTab={openSidebar}
            onClose={() => openSidebar(null)}
            entries={entries}
            currentEntryId={currentEntry}
            onEntry={(entry) => goToPage(outline[Number(entry.id)]!.page)}
            cards={cards}
            selectedCardId={selectedCardId}
            onCard={showCard}
            search={search}
            onFindJump={(result) => void flashMatch(result)}
            onSummarise={props.onSummariseChapter}
            onReadChapter={readAloud.supported ? readChapter : undefined}
          />
        )}
        <div ref={scroller} onScroll={onScroll} data-testid="pdf-scroller" className="relative min-w-0 flex-1 overflow-auto">
          {!pdf && (openError !== null ? <ReaderOpenError reason={openError} /> : <p className="p-6 text-sm text-muted-foreground">Opening…</p>)}
          {pdf && (
            <div className="relative w-full" style={{ height: columnHeight, minWidth: (boxes[0]?.width ?? 0) + 2 * CONTAINER_PADDING }}>
              {items.map((item) => (
                <div
                  key={item.key}
                  className="absolute left-0 w-full"
                  style={{ top: starts[item.index], height: boxes[item.index]!.height }}
                >
                  <PdfPage
                    pdf={pdf}
                    pageNumber={item.index + 1}
                    box={boxes[item.index]!}
                    rotation={view.rotation}
                    toneFilter={toneFilter}
                    excerpts={paintedFor(item.index + 1)}
                    onTextLayer={onTextLayer}
                    onMeasured={onMeasured}
                  />
                </div>
              ))}
              {captureMode && (
                <RegionLayer
                  key={captureMode}
                  mode={captureMode}
                  current={pending?.kind === "region" ? pending.region : null}
                  pageElement={pageElement}
                  pageAt={pageAt}
                  regionText={(layer, box, region) => regionText(layer, box, region.rect, region.polygon)}
                  onRegion={(region, point) => setPending({ kind: "region", region, point })}
                  onCancelMode={() => {
                    setPending(null);
                    setCaptureMode(null);
                  }}
                />
              )}
            </div>
          )}
        </div>
      </div>
      {pending?.kind === "text" && !captureMode && (
        <SelectionPopover
          key={pending.text.anchor.rects.map((r) => r.x + r.y).join()}
          point={pending.text.point}
          text={pending.text.text}
          defaultColor={defaultMarker()}
          source={props.document.title}
          onCapture={(choice) => void capture(choice)}
          onDismiss={() => setPending(null)}
          onReadAloud={readAloud.supported ? () => void readSelection(pending.text) : undefined}
        />
      )}
      {pending?.kind === "region" && (
        <SelectionPopover
          point={pending.point}
          text={pending.region.text}
          defaultColor={defaultMarker()}
          source={props.document.title}
          onCapture={(choice) => void capture(choice)}
          onDismiss={() => setPending(null)}
        />
      )}
      <ReadAloudBar readAloud={readAloud} />
    </div>
  );
}
