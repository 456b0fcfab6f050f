// The e-book reader: one foliate view of the book, its sections sanitised
// before they are shown, in the reader appearance; selections become
// excerpt cards, the notebook's excerpts are highlighted, and the position
// is reported to the session hook.
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { ChevronLeft, ChevronRight, Eye, PanelLeft, Search, Type } from "lucide-react";
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { toast } from "sonner";
import { couldNot, queries, writeCommand, type Card, type DocumentSection } from "../../ipc";
import { isChord, isInteractiveTarget } from "../../lib/keys";
import { storedCfi } from "../../lib/reading_position";
import type { ReaderProps } from "../reader_contract";
import type { ScreenPoint } from "../../lib/screen_point";
import { parseAnchor, type EpubAnchor } from "../anchors";
import { BookHighlights, cardsByCfi } from "./book_highlights";
import { useReadingAppearance } from "../../lib/reading_appearance";
import { captureExcerpt, type CaptureChoice } from "../capture";
import type { FindResult } from "../FindPanel";
import { isMarkerColor } from "../../cards/markers";
import { BOOK_HIGHLIGHTS, defaultMarker } from "../markers";
import { ProgressSlider } from "../ProgressSlider";
import { indexUnlessIndexed } from "../index_document";
import { ReaderSidebar, type SidebarTab } from "../ReaderSidebar";
import { SelectionPopover } from "../SelectionPopover";
import { ReaderCardEditor, useEditorGivesWay, useReaderCardEditor } from "../ReaderCardEditor";
import { openFailureReason, ReaderOpenError } from "../ReaderOpenError";
import type { ReadAloudSource } from "../../read_aloud/controller";
import { ReadAloudBar } from "../../read_aloud/ReadAloudBar";
import { ReadAloudButton } from "../../read_aloud/ReadAloudButton";
import { ReadAloudOptions } from "../read_aloud/ReadAloudOptions";
import { readerReadAloud } from "../read_aloud/reader_controls";
import { selectionSource } from "../../read_aloud/sources";
import { useReadAloud } from "../../read_aloud/use_read_aloud";
import { useReadAloudKeys } from "../read_aloud/use_read_aloud_keys";
import { onWindowEvent, sendWindowEvent, WINDOW_EVENTS } from "../../lib/window_events";
import { captureSpokenSentence } from "../sentence_capture";
import { takeReaderChord, useReaderPanelEvents, useReaderPanels } from "../use_reader_panels";
import { useReaderSession } from "../use_reader_session";
import { snapSelectionToWords } from "../word_snap";
import { contentsEntries, currentEntryFinder, flattenToc, type TocEntry } from "./book_contents";
import { bookPageTexts, fetchStoredBook, openBook } from "./book_file";
import { sentenceExcerpt, useBookSpeakingHighlight } from "./book_sentence";
import { frameKeyAction } from "./book_keys";
import { metaUpdate } from "./book_meta";
import { bookPictureSource, DeferredPictures } from "./deferred_pictures";
import { bookStyles } from "./book_styles";
import { mendContentsLinks } from "./contents_links";
import { coverPng } from "./cover";
import { firstPresentSection, NO_SECTION_TEXT, refuseMissingSection, setAsideIfTooLarge, setAsideMissingSections } from "./missing_sections";
import { showLongSectionsInParts, type PartedPaginator } from "./parted_renderer";
import { writePlacesIndexed } from "./place_cfi";
import { isMarkupType, sanitizeSectionPaced } from "./sanitize";
import { sectionBodyText } from "./section_text";
import { TextLayoutPopover } from "./TextLayoutPopover";
import { WheelPager } from "./wheel";
import type { FoliateBook } from "foliate-js/view.js";

const FIND_PREFIX = "foliate-search:";

const NO_CHAPTERS: DocumentSection[] = [];

interface EpubFindResult extends FindResult {
  cfi: string;
}

interface Pending {
  anchor: EpubAnchor;
  text: string;
  point: ScreenPoint;
}

/** The subset of the foliate view element the reader drives. */
interface FoliateView extends HTMLElement {
  book: FoliateBook;
  open(book: FoliateBook): Promise<void>;
  init(options: { lastLocation?: string | null; showTextStart?: boolean }): Promise<void>;
  /** A CFI or href, or a section index; answers where it went, or nothing
   * when the engine could not go there. */
  goTo(target: string | number): Promise<unknown>;
  resolveNavigation(target: string | number): { index?: number } | undefined;
  goToFraction(fraction: number): Promise<void>;
  prev(): Promise<void>;
  next(): Promise<void>;
  getCFI(index: number, range: Range): string;
  addAnnotation(annotation: { value: string }): Promise<void>;
  deleteAnnotation(annotation: { value: string }): Promise<void>;
  search(options: { query: string }): AsyncGenerator<unknown>;
  clearSearch(): void;
  close?: () => void;
  renderer: HTMLElement & { setStyles?: (css: string) => void; getContents?: () => { doc: Document; index: number }[] };
}

/** The middle of the bottom of a range inside a book frame, in the page's
 * coordinates (the frame's position added). */
function belowRange(range: Range): ScreenPoint {
  const rect = range.getBoundingClientRect();
  const frame = range.startContainer.ownerDocument?.defaultView?.frameElement?.getBoundingClientRect();
  return { x: (frame?.left ?? 0) + rect.left + rect.width / 2, y: (frame?.top ?? 0) + rect.bottom };
}

export function EpubReader(props: ReaderProps) {
  const { document: doc, notebookId, cards, selectedCardId, onSelectCard } = props;
  const queryClient = useQueryClient();
  const [appearance] = useReadingAppearance();
  const readAloud = useReadAloud();
  const report = useReaderSession(doc.id, notebookId, readAloud.status);
  const storedChapters = useQuery(queries.documentChapters(doc.id)).data ?? NO_CHAPTERS;
  const host = useRef<HTMLDivElement>(null);
  const viewRef = useRef<FoliateView | null>(null);
  const [ready, setReady] = useState(false);
  /** Why the stored book could not be opened; null while it opens or once open. */
  const [openError, setOpenError] = useState<string | null>(null);
  const readyRef = useRef(false);
  /** The sections of the open book that its file lacks. */
  const missingRef = useRef<ReadonlySet<number>>(new Set());
  /** A jump asked for while the book was still opening. */
  const waitingJump = useRef<((view: FoliateView) => void) | null>(null);
  const [toc, setToc] = useState<TocEntry[]>([]);
  const [progress, setProgress] = useState<number | null>(null);
  const [currentHref, setCurrentHref] = useState<{ href: string; label: string } | null>(null);
  const panels = useReaderPanels(doc.id);
  const { sidebar, recall, revealed, toggleRecall } = panels;
  const [pending, setPending] = useState<Pending | null>(null);
  const editor = useReaderCardEditor(cards);
  useEditorGivesWay(pending !== null, editor.closeEditor);
  const [layoutOpen, setLayoutOpen] = useState(false);
  const highlights = useRef<BookHighlights | null>(null);
  const byCfi = useMemo(() => cardsByCfi(cards), [cards]);
  const state = useRef({ byCfi, recall, revealed, flow: appearance.flow, tocLabel: "", reading: false });
  state.current = { ...state.current, byCfi, recall, revealed, flow: appearance.flow, reading: readAloud.status !== "idle" };

  // Opening: the book made from the stored file, its sections sanitised.
  useEffect(() => {
    let closed = false;
    const opened = new AbortController();
    let view: FoliateView | null = null;
    let pictures: DeferredPictures | null = null;
    setReady(false);
    setOpenError(null);
    readyRef.current = false;
    (async () => {
      const file = await fetchStoredBook(doc);
      const book = await openBook(file);
      if (closed) return;
      mendContentsLinks(book);
      const missing = setAsideMissingSections(book);
      missingRef.current = missing;
      // Spine sections are shown as pages; the same types elsewhere are a
      // section's images and stylesheets.
      const spine = new Set(book.sections.map((section) => section.id));
      book.transformTarget?.addEventListener("data", (event) => {
        const detail = (event as CustomEvent<{ data: unknown; type: string; name?: string }>).detail;
        // A stylesheet that closes an @import cycle reaches the paginator's
        // own rewriting of stylesheets as a blob (the loader stops replacing
        // there), which it takes for text: the section then fails to load.
        if (detail.type === "text/css") {
          detail.data = Promise.resolve(detail.data).then((data) => (data instanceof Blob ? data.text() : data));
          return;
        }
        if (!isMarkupType(detail.type)) return;
        const type = detail.type;
        const page = detail.name !== undefined && spine.has(detail.name);
        const cleaned = Promise.resolve(detail.data).then(async (data) => {
          const text = typeof data === "string" ? data : data instanceof Blob ? await data.text() : String(data ?? "");
          return sanitizeSectionPaced(text, type, { page });
        });
        detail.data = cleaned.then((c) => c.text);
        detail.type = cleaned.then((c) => c.type) as unknown as string;
      });
      view = document.createElement("foliate-view") as FoliateView;
      view.className = "block size-full";
      view.setAttribute("data-testid", "epub-view");
      host.current?.append(view);
      viewRef.current = view;
      const opening = view;
      highlights.current = new BookHighlights(view, (cfi) => opening.resolveNavigation(cfi)?.index);
      wireView(view);
      await view.open(book);
      if (closed) return;
      const engineCfi = await import("foliate-js/epubcfi.js");
      if (closed) return;
      writePlacesIndexed(view, engineCfi);
      pictures = new DeferredPictures(bookPictureSource(book));
      const shownPictures = pictures;
      showLongSectionsInParts(view.renderer as unknown as PartedPaginator, (section, index, shown) => void shownPictures.show(section, index, shown));
      applyAppearance(view);
      const cfi = storedCfi(doc.readingPosition);
      await view.init({ lastLocation: cfi, showTextStart: !cfi });
      if (closed) return;
      // A start the engine could not show: the first section that shows,
      // passing over those found too large only once read.
      for (let tries = 0; !view.renderer.getContents?.().length && tries < book.sections.length; tries++) {
        const at = firstPresentSection(book, missing);
        if (at < 0) break;
        await view.goTo(at);
        if (closed) return;
        if (view.renderer.getContents?.().length || !(await setAsideIfTooLarge(book, missing, at))) break;
      }
      if (closed) return;
      if (!view.renderer.getContents?.().length) throw new Error(NO_SECTION_TEXT);
      setToc(flattenToc(book.toc));
      setReady(true);
      readyRef.current = true;
      const waiting = waitingJump.current;
      waitingJump.current = null;
      waiting?.(view);
      void afterReady(book, opened.signal);
    })().catch((error: unknown) => {
      if (closed) return;
      console.error("epub open failed", error);
      view?.remove();
      setOpenError(openFailureReason(error));
    });
    return () => {
      closed = true;
      opened.abort();
      pictures?.close();
      view?.close?.();
      view?.remove();
      viewRef.current = null;
      highlights.current = null;
    };
    // Deliberately not on every input: once per stored file.
  }, [doc.id, doc.filePath]);

  // The workspace waits for the first section (or the failure) before
  // loading the study pane's code.
  const onFirstView = props.onFirstView;
  useEffect(() => {
    if (ready || openError !== null) onFirstView?.();
  }, [ready, openError, onFirstView]);

  /** Indexing, and the record's metadata and cover on the first opening. */
  async function afterReady(book: FoliateBook, signal: AbortSignal) {
    await indexUnlessIndexed(queryClient, doc.id, () => bookPageTexts(book, { strict: false, signal }), signal);
    try {
      if (doc.coverPath && doc.authors && doc.pageCount !== null) return;
      const update = metaUpdate(doc, book);
      if (update) await writeCommand(queryClient, "update_document_meta", update);
      if (!doc.coverPath) {
        const cover = await book.getCover?.();
        if (cover) await writeCommand(queryClient, "save_document_cover", { id: doc.id, png: await coverPng(cover) });
      }
    } catch (error) {
      console.error("epub metadata extraction failed", error);
    }
  }

  function wireView(view: FoliateView) {
    view.addEventListener("relocate", (event) => {
      const d = (event as CustomEvent<{ fraction?: number; cfi?: string; tocItem?: { href?: string; label?: string } }>).detail;
      if (typeof d.fraction === "number") setProgress(d.fraction);
      state.current.tocLabel = (d.tocItem?.label ?? "").trim();
      setCurrentHref(d.tocItem ? { href: d.tocItem.href ?? "", label: (d.tocItem.label ?? "").trim() } : null);
      if (d.cfi) report({ kind: "epub", cfi: d.cfi, fraction: d.fraction ?? 0 });
    });
    // A link into a missing section would lose the reader's place as a jump would.
    view.addEventListener("link", (event) => {
      const { href } = (event as CustomEvent<{ href: string }>).detail;
      try {
        refuseMissingSection(view.book, missingRef.current, view.resolveNavigation(href)?.index);
      } catch (error) {
        event.preventDefault();
        toast.error(couldNot("follow the link", error));
      }
    });
    view.addEventListener("load", (event) => {
      const { doc: section, index } = (event as CustomEvent<{ doc: Document; index: number }>).detail;
      wireSection(view, section, index);
      speakingSection.current({ doc: section, index });
    });
    // Each section the engine loads has an overlay of its own, empty.
    view.addEventListener("create-overlay", (event) => {
      highlights.current?.sectionLoaded((event as CustomEvent<{ index: number }>).detail.index);
    });
    view.addEventListener("draw-annotation", (event) => {
      const { draw, annotation } = (event as CustomEvent<{ draw: (fn: unknown, o: unknown) => void; annotation: { value: string } }>).detail;
      void import("foliate-js/overlayer.js").then(({ Overlayer }) => {
        if (annotation.value.startsWith(FIND_PREFIX)) {
          draw(Overlayer.highlight, { color: BOOK_HIGHLIGHTS.yellow });
          return;
        }
        const card = state.current.byCfi.get(annotation.value);
        const hidden = card && state.current.recall && !state.current.revealed.has(card.id);
        if (hidden) draw(Overlayer.outline ?? Overlayer.highlight, { color: "GrayText" });
        else draw(Overlayer.highlight, { color: card && isMarkerColor(card.color) ? BOOK_HIGHLIGHTS[card.color] : BOOK_HIGHLIGHTS.yellow });
      });
    });
    view.addEventListener("show-annotation", (event) => {
      const { value, range } = (event as CustomEvent<{ value: string; range?: Range }>).detail;
      const card = state.current.byCfi.get(value);
      if (!card) return;
      if (state.current.recall && !state.current.revealed.has(card.id)) {
        panels.reveal(card.id);
        return;
      }
      onSelectCard(card.id);
      if (range) editor.openEditor(card, belowRange(range));
    });
  }

  function wireSection(view: FoliateView, section: Document, index: number) {
    const wheel = new WheelPager();
    section.addEventListener("keydown", (event) => {
      const selection = section.getSelection();
      const action = frameKeyAction(event, {
        hasSelection: Boolean(selection && !selection.isCollapsed),
        scrolled: state.current.flow === "scrolled",
        reading: state.current.reading,
      });
      if (action.kind === "turn") {
        event.preventDefault();
        void (action.direction > 0 ? view.next() : view.prev());
      } else if (action.kind === "event") {
        event.preventDefault();
        sendWindowEvent(action.name, action.detail);
      } else if (action.kind === "forward") {
        if (isChord(event, "KeyR")) event.preventDefault();
        const copy = new KeyboardEvent("keydown", event);
        if (!window.document.dispatchEvent(copy)) event.preventDefault();
      }
    });
    section.addEventListener("contextmenu", (event) => event.preventDefault());
    // The editor's own outside-click handling never sees presses in the book.
    section.addEventListener("mousedown", editor.dismissSoon);
    section.addEventListener(
      "wheel",
      (event) => {
        if (state.current.flow !== "paginated") return;
        event.preventDefault();
        const turn = wheel.feed(event.deltaX, event.deltaY, performance.now());
        if (turn) void (turn > 0 ? view.next() : view.prev());
      },
      { passive: false },
    );
    section.addEventListener("mouseup", (event) => {
      const alt = event.altKey;
      setTimeout(() => {
        const selection = section.getSelection();
        if (!selection || selection.isCollapsed || selection.rangeCount === 0) {
          setPending(null);
          return;
        }
        if (!alt) snapSelectionToWords(selection);
        const text = selection.toString().trim();
        if (!text) {
          setPending(null);
          return;
        }
        const range = selection.getRangeAt(0);
        const label = state.current.tocLabel;
        setPending({
          anchor: { kind: "epub", cfi: view.getCFI(index, range), ...(label ? { label } : {}), quote: { exact: text } },
          text,
          point: belowRange(range),
        });
      }, 0);
    });
  }

  function applyAppearance(view: FoliateView) {
    view.renderer.setAttribute("flow", appearance.flow);
    view.renderer.setAttribute("gap", `${appearance.margin}%`);
    view.renderer.setStyles?.(bookStyles(appearance));
  }
  useEffect(() => {
    if (viewRef.current && ready) applyAppearance(viewRef.current);
    // Deliberately not on every input: the appearance is the input.
  }, [appearance, ready]);

  // Highlights in the sections on screen: those of cards that left the list
  // removed, those new or changed in look drawn.
  useEffect(() => {
    const view = viewRef.current;
    if (!view || !ready) return;
    const look = (card: Card) => (recall && !revealed.has(card.id) ? "hidden" : card.color);
    const shown = (view.renderer.getContents?.() ?? []).map((content) => content.index);
    highlights.current?.update(byCfi, look, shown);
  }, [byCfi, recall, revealed, ready]);

  /** Goes to `target`, refusing a missing section (where the engine would
   * lose its place); rejects with the reason when it cannot go there. */
  const goSafely = async (view: FoliateView, target: string | number) => {
    refuseMissingSection(view.book, missingRef.current, view.resolveNavigation(target)?.index);
    if (!(await view.goTo(target))) throw new Error("the book has no such place");
  };
  // Jumps wait for the opening: before it the view cannot go anywhere, and
  // during it the stored position would overwrite where the jump went.
  const whenReady = (go: (view: FoliateView) => void) => {
    const view = viewRef.current;
    if (view && readyRef.current) go(view);
    else waitingJump.current = go;
  };
  const showCard = useCallback(
    (card: Card) => {
      onSelectCard(card.id);
      const anchor = parseAnchor(card.anchor);
      if (anchor?.kind === "epub") whenReady((view) => void goSafely(view, anchor.cfi).catch(() => {}));
    },
    [onSelectCard],
  );
  const { registerJump, registerPageJump } = props;
  useEffect(() => {
    registerJump(showCard);
    registerPageJump((section) => whenReady((view) => void goSafely(view, Math.max(0, section - 1)).catch(() => {})));
    return () => {
      registerJump(null);
      registerPageJump(null);
    };
  }, [registerJump, registerPageJump, showCard]);

  // Keys in the page (the same turns as inside the book) and the page events.
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (!readyRef.current) {
        // Nothing to find or turn in a book that is not open.
        if (isChord(event, "KeyR")) event.preventDefault();
        return;
      }
      if (takeReaderChord(event, panels)) return;
      if (event.defaultPrevented || isInteractiveTarget(event.target) || (event.target as Element | null)?.closest?.(".react-flow")) return;
      if (document.querySelector('[role="dialog"][data-state="open"], [role="menu"]')) return;
      const action = frameKeyAction(event, { hasSelection: false, scrolled: appearance.flow === "scrolled" });
      if (action.kind === "turn") {
        event.preventDefault();
        void (action.direction > 0 ? viewRef.current?.next() : viewRef.current?.prev());
      }
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  });
  useReaderPanelEvents(panels, { recall: true });

  const search = useCallback(async (query: string, signal: AbortSignal): Promise<EpubFindResult[]> => {
    const view = viewRef.current;
    if (!view) return [];
    const results: EpubFindResult[] = [];
    for await (const item of view.search({ query })) {
      if (signal.aborted) break;
      const found = item as { label?: string; subitems?: { cfi: string; excerpt: { pre: string; match: string; post: string } }[] };
      for (const sub of found.subitems ?? []) {
        results.push({ id: sub.cfi, label: found.label ?? "", pre: sub.excerpt.pre, match: sub.excerpt.match, post: sub.excerpt.post, cfi: sub.cfi });
        if (results.length >= 500) break;
      }
      if (results.length >= 500) break;
    }
    if (signal.aborted) throw new DOMException("aborted", "AbortError");
    return results;
  }, []);

  const openSidebar = (tab: SidebarTab | null) => {
    if (tab !== "find") viewRef.current?.clearSearch();
    panels.openSidebar(tab);
  };

  // Each entry carries the stored chapter whose heading is its label.
  const entries = useMemo(() => contentsEntries(toc, storedChapters), [toc, storedChapters]);
  const findCurrentEntry = useMemo(() => currentEntryFinder(toc), [toc]);
  const currentIndex = findCurrentEntry(currentHref);

  const captureTarget = { queryClient, notebookId, documentId: doc.id, onExcerptCreated: props.onExcerptCreated, onSelectCard, onOpenEditor: editor.openEditor };
  const capture = (choice: CaptureChoice) => {
    const current = pending;
    setPending(null);
    if (!current) return;
    void captureExcerpt(captureTarget, { anchor: current.anchor, excerptText: current.text, point: current.point }, choice);
    for (const content of viewRef.current?.renderer.getContents?.() ?? []) content.doc.getSelection()?.removeAllRanges();
  };

  // Read aloud: one unit per section, its text with white space collapsed.
  const readAloudSource = (): ReadAloudSource | null => {
    const view = viewRef.current;
    if (!view || !ready) return null;
    const sections = view.book.sections;
    const language = view.book.metadata?.language;
    return {
      unitCount: sections.length,
      locale: (Array.isArray(language) ? language[0] : language) || undefined,
      getUnitText: async (unit) => {
        const section = sections[unit - 1];
        const page = section?.createDocument ? await section.createDocument() : null;
        return page ? sectionBodyText(page) : "";
      },
      reveal: (unit) => void goSafely(view, unit - 1).catch(() => {}),
    };
  };
  const { readFromHere, readChapter, options: readAloudOptions } = readerReadAloud(readAloud, {
    source: readAloudSource,
    // The section shown, numbered from 1 as the read-aloud units and the stored chapters are.
    currentUnit: () => (viewRef.current?.renderer.getContents?.()[0]?.index ?? 0) + 1,
    chapters: storedChapters,
    readOnLabel: "Read on from here",
  });
  const showSpeaking = useBookSpeakingHighlight(readAloud.active, viewRef);
  const speakingSection = useRef(showSpeaking);
  speakingSection.current = showSpeaking;
  // The spoken sentence as a card, with the digits on the page or in the
  // book frame; the selection popover's digits win.
  const markSentence = (index: number) => {
    const view = viewRef.current;
    const sentence = readAloud.active;
    if (!view || !sentence) return;
    const content = sentenceExcerpt(view, sentence, state.current.tocLabel);
    void captureSpokenSentence(captureTarget, content, index, "the spoken sentence is not in the shown section");
  };
  const markable = readAloud.status !== "idle" && !pending;
  useReadAloudKeys(readAloud, readFromHere, markable ? markSentence : undefined);
  const latestMark = useRef<((index: number) => void) | null>(null);
  latestMark.current = markable ? markSentence : null;
  useEffect(
    () =>
      onWindowEvent<{ index?: unknown }>(WINDOW_EVENTS.ttsDigit, (detail) => {
        if (typeof detail?.index === "number") latestMark.current?.(detail.index);
      }),
    [],
  );
  const readSelection = (text: string) => {
    setPending(null);
    for (const content of viewRef.current?.renderer.getContents?.() ?? []) content.doc.getSelection()?.removeAllRanges();
    const language = viewRef.current?.book.metadata?.language;
    void readAloud.start(selectionSource(text, (Array.isArray(language) ? language[0] : language) || undefined));
  };

  const iconButton = "inline-flex size-8 items-center justify-center rounded-md text-muted-foreground hover:bg-accent hover:text-foreground disabled:opacity-40 aria-pressed:bg-accent";
  // The tools wait for the book: nothing to act on while it opens or when it cannot be opened.
  const off = !ready;
  return (
    <div data-testid="epub-reader" role="region" aria-label="E-book reader" className="flex h-full min-h-0 flex-col">
      <div role="toolbar" aria-label="E-book reader tools" className="flex h-11 shrink-0 items-center gap-1 border-b border-border bg-card px-2">
        <button type="button" className={iconButton} disabled={off} aria-label="Reader sidebar" title="Contents and excerpts" onClick={() => openSidebar(sidebar ? null : toc.length > 0 ? "contents" : "excerpts")}>
          <PanelLeft className="size-4" />
        </button>
        <span className="mx-1 min-w-0 flex-1 truncate text-sm font-medium">{doc.title}</span>
        <ProgressSlider progress={progress} onSeek={(f) => void viewRef.current?.goToFraction(Math.min(1, Math.max(0, f)))} />
        <button type="button" className={iconButton} disabled={off} aria-label="Find in document" title="Find in document (Ctrl+F)" onClick={panels.showFind}>
          <Search className="size-4" />
        </button>
        <button type="button" className={iconButton} disabled={off} aria-label="Recall mode" title="Recall mode: excerpts hide until you recall them (Ctrl+R)" aria-pressed={recall} onClick={toggleRecall}>
          <Eye className="size-4" />
        </button>
        {readAloud.supported && <ReadAloudButton className={iconButton} disabled={off} onClick={readFromHere} />}
        {readAloud.supported && <ReadAloudOptions className={iconButton} disabled={off} {...readAloudOptions} />}
        <TextLayoutPopover open={layoutOpen} onOpenChange={setLayoutOpen}>
          <button type="button" className={iconButton} disabled={off} aria-label="Text and layout" title="Text size, layout and tone">
            <Type className="size-4" />
          </button>
        </TextLayoutPopover>
        <button type="button" className={iconButton} disabled={off} aria-label="Previous page" onClick={() => void viewRef.current?.prev()}>
          <ChevronLeft className="size-4" />
        </button>
        <button type="button" className={iconButton} disabled={off} aria-label="Next page" onClick={() => void viewRef.current?.next()}>
          <ChevronRight className="size-4" />
        </button>
      </div>
      <div className="flex min-h-0 flex-1">
        {sidebar && (
          <ReaderSidebar
            tab={sidebar}
            onTab={openSidebar}
            onClose={() => openSidebar(null)}
            entries={entries}
            currentEntryId={currentIndex >= 0 ? String(currentIndex) : null}
            onEntry={(entry) => {
              const view = viewRef.current;
              if (!view) return;
              goSafely(view, toc[Number(entry.id)]!.href).catch((error: unknown) => toast.error(couldNot(`go to “${entry.label}”`, error)));
            }}
            cards={cards}
            selectedCardId={selectedCardId}
            onCard={showCard}
            search={search}
            onFindJump={(result) => {
              const view = viewRef.current;
              if (view) goSafely(view, result.cfi).catch((error: unknown) => toast.error(couldNot("go to the match", error)));
            }}
            onSummarise={props.onSummariseChapter}
            onReadChapter={readAloud.supported ? readChapter : undefined}
          />
        )}
        <div ref={host} className="relative min-w-0 flex-1" data-tone={appearance.tone}>
          {!ready &&
            (openError !== null ? (
              <div className="absolute inset-0 bg-background">
                <ReaderOpenError reason={openError} />
              </div>
            ) : (
              <p className="absolute inset-0 p-6 text-sm text-muted-foreground">Opening…</p>
            ))}
        </div>
      </div>
      {pending && (
        <SelectionPopover
          key={pending.anchor.cfi}
          point={pending.point}
          text={pending.text}
          defaultColor={defaultMarker()}
          source={props.document.title}
          onCapture={capture}
          onDismiss={() => setPending(null)}
          onReadAloud={readAloud.supported ? () => readSelection(pending.text) : undefined}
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
