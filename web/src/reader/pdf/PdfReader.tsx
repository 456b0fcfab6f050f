// The PDF reader: the document as a virtualised column of pages, each with
// its own size, a selectable text layer and the notebook's excerpts painted
// on it; text selections, rectangles and lassos become excerpt cards; the
// position is reported to the session hook, which saves it.
//
// This file composes: opening and indexing live in use_pdf_document.ts, the
// column's geometry in use_pdf_column.ts, capture in use_pdf_capture.ts, and
// what both readers share in use_reader_panels.ts.
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState } from "react";
import { queries, type Card, type DocumentSection } from "../../ipc";
import { isChord, isInteractiveTarget } from "../../lib/keys";
import { drawnPageCount } from "../../import/document_list";
import { storedPagePosition } from "../../lib/reading_position";
import type { ReaderProps } from "../reader_contract";
import { parseAnchor } from "../anchors";
import { PAGE_TONE_FILTERS, useReadingAppearance } from "../../lib/reading_appearance";
import { rotateRect, type Point } from "../geometry";
import { insidePolygon } from "../lasso";
import { defaultMarker } from "../markers";
import { ReaderSidebar, readerChapter, type ContentsEntry } from "../ReaderSidebar";
import { SelectionPopover } from "../SelectionPopover";
import { ReaderCardEditor, useEditorGivesWay, useReaderCardEditor } from "../ReaderCardEditor";
import { ReaderOpenError } from "../ReaderOpenError";
import type { ReadAloudSource } from "../../read_aloud/controller";
import { ReadAloudBar } from "../../read_aloud/ReadAloudBar";
import { readerReadAloud } from "../read_aloud/reader_controls";
import { selectionSource } from "../../read_aloud/sources";
import { useReadAloud } from "../../read_aloud/use_read_aloud";
import { useReadAloudKeys } from "../read_aloud/use_read_aloud_keys";
import { captureSpokenSentence } from "../sentence_capture";
import { takeReaderChord, useReaderPanelEvents, useReaderPanels } from "../use_reader_panels";
import { useReaderSession, type ReadingPosition } from "../use_reader_session";
import { findInDocument, firstSpanContaining, spansCovering, type PdfFindResult } from "./pdf_find";
import { PdfPage } from "./PdfPage";
import { marksByPage, pagePainter, type PaintedExcerpt } from "./painted_excerpts";
import { PdfToolbar } from "./PdfToolbar";
import { CONTAINER_PADDING, type PageSize } from "./page_layout";
import { regionText } from "./region";
import { RegionLayer } from "./RegionLayer";
import type { PendingText } from "./pdf_selection";
import { sentenceExcerpt, usePdfSpeakingHighlight } from "./pdf_sentence";
import { placeSelection } from "./selection_place";
import { installSelectionAid } from "./selection_aid";
import { usePdfCapture } from "./use_pdf_capture";
import { usePdfColumn } from "./use_pdf_column";
import { usePdfDocument } from "./use_pdf_document";

const JUMP_QUIET_MS = 250;
const ROUTE_PAGE_DELAY_MS = 300;
const CARD_JUMP_MARGIN = 0.08;
const FLASH_MS = 3_000;

const NO_CHAPTERS: DocumentSection[] = [];

const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

/** A promise and the call that settles it, for work to wait on a moment of
 * the reader's. */
function settledOnce(): { promise: Promise<void>; settle: () => void } {
  let settle = () => {};
  const promise = new Promise<void>((resolve) => (settle = resolve));
  return { promise, settle };
}

export function PdfReader(props: ReaderProps) {
  const { document: doc, notebookId, cards, selectedCardId, onSelectCard } = props;
  const queryClient = useQueryClient();
  const [appearance, updateAppearance] = useReadingAppearance();
  const [firstDrawn] = useState(settledOnce);
  const readAloud = useReadAloud({ warmAfter: firstDrawn.promise });
  const report = useReaderSession(doc.id, notebookId, readAloud.status);
  const storedChapters = useQuery(queries.documentChapters(doc.id)).data ?? NO_CHAPTERS;
  const panels = useReaderPanels(doc.id);
  const { sidebar, openSidebar, recall, revealed } = panels;
  const [currentPage, setCurrentPage] = useState(1);

  const scroller = useRef<HTMLDivElement>(null);
  const root = useRef<HTMLDivElement>(null);
  const layers = useRef(new Map<number, HTMLDivElement>());
  const positioned = useRef(false);
  const quietUntil = useRef(0);
  const quietScroll = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const lastPosition = useRef<{ page: number; offset: number }>({ page: 1, offset: 0 });
  /** A jump asked for before the pages were laid out, run once they are. */
  const waitingJump = useRef<(() => void) | null>(null);

  const sizesTo = useRef<(sizes: PageSize[]) => void>(() => {});
  const { opening, outline, pageDrawn } = usePdfDocument(doc, (sizes) => sizesTo.current(sizes));
  const pdf = opening.status === "open" ? opening.pdf : null;
  const column = usePdfColumn(doc.id, scroller, pdf?.numPages ?? 0, opening.status === "open" ? opening.firstPage : null);
  sizesTo.current = column.applyPageSizes;
  const { view, zoom, boxes, starts, columnHeight, virtualizer, scrollToPosition, ownScrollTop } = column;

  const editor = useReaderCardEditor(cards);
  const target = { queryClient, notebookId, documentId: doc.id, onExcerptCreated: props.onExcerptCreated, onSelectCard, onOpenEditor: editor.openEditor };

  const { captureMode, pending, setPending, toggleCaptureMode, cancelCapture, capture } = usePdfCapture({
    root,
    pdf,
    rotation: view.rotation,
    target,
    onPlainClick: hitExcerpt,
  });
  useEditorGivesWay(pending !== null, editor.closeEditor);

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
    if (!pdf || positioned.current || column.container.width === 0 || boxes.length === 0) return;
    positioned.current = true;
    const stored = storedPagePosition(doc.readingPosition);
    if (stored && stored.page > 1) goToPage(stored.page, stored.offset, { silent: true });
    else lastPosition.current = { page: 1, offset: 0 };
    const waiting = waitingJump.current;
    waitingJump.current = null;
    if (waiting) requestAnimationFrame(waiting);
  }, [pdf, column.container.width, boxes.length, doc.readingPosition, goToPage]);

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
    const { page, offset } = column.positionAt(top);
    setCurrentPage(page);
    // A scroll event that finds the column where the reader itself put it is
    // no reading, even when it arrives after the quiet time of a jump.
    if (!positioned.current || top === ownScrollTop.current) return;
    // The user's scroll during the quiet time of a new layout (page sizes
    // arrive just after the first page is drawn) is read once it ends, so
    // a single scroll right after opening still counts.
    const quiet = quietUntil.current - performance.now();
    if (quiet > 0) {
      clearTimeout(quietScroll.current);
      quietScroll.current = setTimeout(() => latestOnScroll.current(), quiet);
      return;
    }
    ownScrollTop.current = null;
    lastPosition.current = { page, offset };
    report({ kind: "pdf", page, offset } satisfies ReadingPosition);
  }, [boxes.length, column.positionAt, ownScrollTop, report]);
  const latestOnScroll = useRef(onScroll);
  latestOnScroll.current = onScroll;
  useEffect(() => () => clearTimeout(quietScroll.current), []);

  // Excerpts painted on each page: the cards indexed by page once per card
  // list, each page's list kept while nothing on it changes.
  const marks = useMemo(() => marksByPage(cards), [cards]);
  const [painter] = useState(pagePainter);
  const paintedFor = useCallback(
    (page: number): PaintedExcerpt[] => painter(marks, page, { rotation: view.rotation, recall, revealed, selectedCardId }),
    [painter, marks, view.rotation, recall, revealed, selectedCardId],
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
      if (takeReaderChord(event, panels)) return;
      if (event.code === "KeyR" && !event.ctrlKey && !event.metaKey && !event.altKey && !isInteractiveTarget(event.target)) {
        event.preventDefault();
        toggleCaptureMode(event.shiftKey ? "lasso" : "rect");
      }
    };
    window.addEventListener("keydown", onKey, true);
    return () => window.removeEventListener("keydown", onKey, true);
  });
  useReaderPanelEvents(panels, { recall: false });

  // Read aloud: one unit per page, its extracted text.
  const readAloudSource = (): ReadAloudSource | null => {
    if (!pdf) return null;
    return {
      unitCount: pdf.numPages,
      getUnitText: (page) => (opening.status === "open" ? opening.texts.text(page) : Promise.reject(new Error("the document is closed"))),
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

  // Selecting on the text layers: nearest spans, the end-of-content element.
  useEffect(() => (root.current ? installSelectionAid(root.current) : undefined), []);

  /** A click on a page without a selection: the painted cards from the last
   * to the first; a hidden one is revealed, a visible one selected and its
   * editor opened at the pointer. */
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
      if (e.hidden) {
        panels.reveal(e.cardId);
        return;
      }
      const card = cards.find((c) => c.id === e.cardId);
      onSelectCard(e.cardId);
      if (card) editor.openEditor(card, { x: event.clientX, y: event.clientY });
      return;
    }
  }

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
    (query: string, signal: AbortSignal, onFound?: (found: PdfFindResult[]) => void) => {
      if (opening.status !== "open") return Promise.resolve([]);
      const { pdf, texts } = opening;
      return findInDocument(pdf.numPages, (page) => texts.text(page), query, signal, onFound);
    },
    [opening],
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
  // A book's outline runs to thousands of entries: built once, not on every
  // scroll that moves the current page.
  const entries: ContentsEntry[] = useMemo(() => {
    const chapterAt = new Map<number, (typeof storedChapters)[number]>();
    for (const c of storedChapters) if (!chapterAt.has(c.pageStart)) chapterAt.set(c.pageStart, c);
    return outline.map((e, i) => {
      const chapter = chapterAt.get(e.page);
      return { id: String(i), label: e.label, depth: e.depth, pageText: String(e.page), ...(chapter ? { chapter: readerChapter(chapter) } : {}) };
    });
  }, [outline, storedChapters]);
  const currentEntry = useMemo(() => {
    let current = -1;
    for (let i = 0; i < outline.length; i++) {
      const page = outline[i]!.page;
      if (page <= currentPage && (current < 0 || page >= outline[current]!.page)) current = i;
    }
    return current < 0 ? null : String(current);
  }, [outline, currentPage]);

  const onTextLayer = useCallback((page: number, layer: HTMLDivElement | null) => {
    if (layer) {
      layers.current.set(page, layer);
      pageDrawn();
      firstDrawn.settle();
    } else layers.current.delete(page);
    speakingLayer(page);
  }, [speakingLayer, pageDrawn, firstDrawn]);

  // The workspace waits for the first page drawn (or the failure to open)
  // before loading the study pane's code.
  const onFirstView = props.onFirstView;
  useEffect(() => {
    let live = true;
    void firstDrawn.promise.then(() => live && onFirstView?.());
    return () => {
      live = false;
    };
  }, [firstDrawn, onFirstView]);
  useEffect(() => {
    if (opening.status === "failed") onFirstView?.();
  }, [opening.status, onFirstView]);

  const toneFilter = PAGE_TONE_FILTERS[appearance.tone];
  const items = virtualizer.getVirtualItems();

  return (
    <div ref={root} data-testid="pdf-reader" role="region" aria-label="PDF reader" className="flex h-full min-h-0 flex-col bg-muted/40">
      <PdfToolbar
        title={doc.title}
        page={currentPage}
        pageCount={pdf?.numPages ?? drawnPageCount(doc.pageCount) ?? 0}
        disabled={!pdf}
        zoom={zoom}
        fit={view.fit}
        rotation={view.rotation}
        tone={appearance.tone}
        captureMode={captureMode}
        recall={recall}
        onSidebar={() => openSidebar(sidebar ? null : outline.length > 0 ? "contents" : "excerpts")}
        onFind={panels.showFind}
        onCaptureMode={toggleCaptureMode}
        onRecall={panels.toggleRecall}
        onFit={(fit) => column.setView({ fit })}
        onRotate={column.rotateBy}
        onTone={(tone) => updateAppearance({ tone })}
        onPage={(page) => goToPage(page)}
        onZoom={column.setZoom}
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
          {!pdf && (opening.status === "failed" ? <ReaderOpenError reason={opening.reason} /> : <p className="p-6 text-sm text-muted-foreground">Opening…</p>)}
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
                    onMeasured={column.onMeasured}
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
                  onCancelMode={cancelCapture}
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
      <ReaderCardEditor
        editing={editor.editing}
        notebookId={notebookId}
        onEditCard={props.onEditCard}
        onDeleteCard={props.onDeleteCard}
        onClose={editor.closeEditor}
      />
      <ReadAloudBar readAloud={readAloud} />
    </div>
  );
}
