// The notebook workspace at "/notebook/$notebookId": the reader of the
// active document beside the study pane (Map, Excerpts, Ask), the header
// with the views, the tag filter and the source switcher, and the layout
// kept per notebook. Composes: the layout and view come from
// use_workspace_layout.ts, opening a card's or a citation's source from
// use_source_jumps.ts (and the address's card from use_card_parameter.ts),
// deleting from the reader with undo from use_reader_delete_undo.ts, the
// sources from use_workspace_sources.ts. Each study tab's code is a chunk of
// its own (study_code.ts), asked for once the reader has shown its first
// page (use_study_code_gate.ts).
import { useQuery } from "@tanstack/react-query";
import { getRouteApi, useNavigate, useRouter } from "@tanstack/react-router";
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { toast } from "sonner";
import { useCardWrites } from "../cards";
import { queries, rejectionText } from "../ipc";
import type { Card, CardLink, CardTag, Document } from "../ipc/records";
import { useDocumentImport } from "../import/use_document_import";
import { flyExcerptDot } from "./excerpt_fly_in";
import type { ReaderProps } from "../reader/reader_contract";
import { ReaderSlot } from "./ReaderSlot";
import { SourceSwitcher } from "./SourceSwitcher";
import { SplitPanes } from "./SplitPanes";
import { StudyPane } from "./StudyPane";
import { useCardParameter } from "./use_card_parameter";
import { useReaderDeleteUndo } from "./use_reader_delete_undo";
import { useSourceJumps } from "./use_source_jumps";
import { useWorkspaceKeys } from "./use_workspace_keys";
import { useWorkspaceLayout } from "./use_workspace_layout";
import { useWorkspaceSources } from "./use_workspace_sources";
import { WorkspaceHeader } from "./WorkspaceHeader";
import { EmptyWorkspace, WorkspaceLoadError, WorkspaceLoading } from "./WorkspaceStates";
import { ExportNotebookButton } from "../data/ExportNotebookButton";
import type { SummaryRequest } from "../assistant/AssistantPanel";
import { PaneCode } from "./PaneCode";
import { askCode, excerptsCode, mapCode } from "./study_code";
import { useStudyCodeGate } from "./use_study_code_gate";

const route = getRouteApi("/notebook/$notebookId");

// The same empty lists on every render until the queries answer, so the
// map is not rebuilt for each render of the loading workspace.
const NO_CARDS: Card[] = [];
const NO_LINKS: CardLink[] = [];
const NO_TAGS: CardTag[] = [];
const NO_DOCUMENTS: Document[] = [];

export function WorkspaceScreen() {
  const { notebookId } = route.useParams();
  return <Workspace key={notebookId} notebookId={notebookId} />;
}

function Workspace({ notebookId }: { notebookId: string }) {
  const search = route.useSearch();
  const navigate = useNavigate();
  const router = useRouter();
  const notebooks = useQuery(queries.notebooks());
  const documentsQuery = useQuery(queries.notebookDocuments(notebookId));
  const cardsQuery = useQuery(queries.cards(notebookId));
  const linksQuery = useQuery(queries.cardLinks(notebookId));
  const tagsQuery = useQuery(queries.tags(notebookId));
  const links = linksQuery.data ?? NO_LINKS;
  const cardTags = tagsQuery.data ?? NO_TAGS;
  // The map waits for the images folder before it lays out its cards: asked
  // for beside them, it is in by the time they are.
  useQuery(queries.dataPaths());
  const library = useQuery(queries.documents()).data;
  const writes = useCardWrites(notebookId);

  const [selectedId, setSelectedId] = useState<string | null>(null);
  const [tagFilter, setTagFilter] = useState<string | null>(null);
  const mapPaneRef = useRef<HTMLDivElement>(null);
  const [summaryRequest, setSummaryRequest] = useState<SummaryRequest | null>(null);
  // A request the panel has run is dropped: the panel shown again (after
  // another tab, or the reader alone) would otherwise run it once more.
  const dropSummaryRequest = useCallback((at: number) => setSummaryRequest((request) => (request?.at === at ? null : request)), []);

  const documents = documentsQuery.data ?? NO_DOCUMENTS;
  const allCards = cardsQuery.data ?? NO_CARDS;
  const notebook = notebooks.data?.find((n) => n.id === notebookId);

  const { layout, store, active, view, setView, makeActive, setTab, toggleAsk } = useWorkspaceLayout(notebookId, documents, search);
  const studyCode = useStudyCodeGate(documentsQuery.isSuccess && cardsQuery.isSuccess ? view : null, layout.studyPaneTab);

  const taggedIds = useMemo(() => {
    if (tagFilter === null) return null;
    return new Set(cardTags.filter((pair) => pair.name === tagFilter).map((pair) => pair.cardId));
  }, [cardTags, tagFilter]);
  const cards = useMemo(() => (taggedIds ? allCards.filter((card) => taggedIds.has(card.id)) : allCards), [allCards, taggedIds]);
  // Kept between renders: the excerpt list orders and sections what it is
  // given again whenever it is given another array.
  const excerptCards = useMemo(() => cards.filter((card) => !card.isGroup), [cards]);

  // The reader's cards and the header's tag names are kept between renders:
  // the reader indexes its document's excerpts again whenever it is handed
  // another array, and every click on the map renders this screen.
  const activeId = active?.id ?? null;
  const readerCards = useMemo(() => (activeId === null ? NO_CARDS : cards.filter((card) => card.documentId === activeId)), [cards, activeId]);
  const tagNames = useMemo(() => [...new Set(cardTags.map((pair) => pair.name))].sort(), [cardTags]);

  // A selection that left the card list is dropped.
  useEffect(() => {
    if (selectedId !== null && cardsQuery.data && !cardsQuery.data.some((card) => card.id === selectedId)) setSelectedId(null);
  }, [cardsQuery.data, selectedId]);

  useWorkspaceKeys({
    onReader: () => active && setView("reader"),
    onMap: () => setView("map"),
    onSplit: () => active && setView("split"),
    onAsk: toggleAsk,
  });

  const sources = useWorkspaceSources(notebookId, documents, active?.id ?? null, makeActive);
  const importer = useDocumentImport();
  const importAndAttach = async () => {
    const imported = await importer.pickAndImport();
    if (imported.length > 0) await sources.attachImported(imported);
  };

  const { openSource, jumpToCitation, registerJump, registerPageJump } = useSourceJumps({
    documents,
    library,
    activeId: active?.id ?? null,
    makeActive,
    selectCard: setSelectedId,
    attach: sources.attach,
  });

  useCardParameter({
    card: search.card,
    view: search.view,
    cards: cardsQuery.data,
    openSource,
    keepView: (next) => store("paneView", next),
  });

  const deleteFromReader = useReaderDeleteUndo({ writes, allCards, selectedId, setSelectedId, readerOnly: view === "reader" });

  if (documentsQuery.isPending || cardsQuery.isPending) return <WorkspaceLoading />;
  if (documentsQuery.isError || cardsQuery.isError) {
    return (
      <WorkspaceLoadError
        onRetry={() => {
          void documentsQuery.refetch();
          void cardsQuery.refetch();
        }}
      />
    );
  }

  const readerProps: ReaderProps | null = active
    ? {
        notebookId,
        document: active,
        cards: readerCards,
        selectedCardId: selectedId,
        onSelectCard: setSelectedId,
        onEditCard: (card, changes) =>
          void writes.updateCard({ id: card.id, ...changes }).catch((error) => toast.error("Could not update: " + rejectionText(error))),
        onDeleteCard: (card) => void deleteFromReader(card),
        onExcerptCreated: (point, color) => {
          if (view !== "reader") flyExcerptDot(point, mapPaneRef.current, color);
        },
        registerJump,
        registerPageJump,
        onSummariseChapter: (chapter) => {
          setSummaryRequest({ title: chapter.title, unitStart: chapter.startPage, unitEnd: chapter.endPage ?? chapter.startPage, at: Date.now() });
          if (view === "reader") setView("split");
          setTab("ask");
        },
        initialPage: search.page,
        onFirstView: studyCode.readerShown,
      }
    : null;

  const empty = documents.length === 0 && allCards.length === 0;
  const libraryHasMore = (library ?? []).some((d) => !documents.some((a) => a.id === d.id));
  const studyPane = (
    <div ref={mapPaneRef} className="h-full min-w-0">
      <StudyPane
        tab={layout.studyPaneTab}
        onTab={setTab}
        ask={
          <PaneCode code={askCode} hold={studyCode.held}>
            {(AssistantPanel) => (
              <AssistantPanel
                notebookId={notebookId}
                documentId={active?.id ?? null}
                documentTitle={active?.title ?? null}
                onCitationJump={jumpToCitation}
                summaryRequest={summaryRequest}
                onSummaryTaken={dropSummaryRequest}
              />
            )}
          </PaneCode>
        }
        excerpts={
          <PaneCode code={excerptsCode} hold={studyCode.held}>
            {(ExcerptList) => (
              <ExcerptList cards={excerptCards} cardTags={cardTags} documents={documents} selectedCardId={selectedId} onCardClick={openSource} />
            )}
          </PaneCode>
        }
        map={
          <PaneCode code={mapCode} hold={studyCode.held}>
            {(MindMapCanvas) => (
              <MindMapCanvas
                notebookId={notebookId}
                notebookTitle={notebook?.title ?? "Notebook"}
                cards={cards}
                links={links}
                cardTags={cardTags}
                documents={documents}
                selectedId={selectedId}
                onSelect={setSelectedId}
                onOpenSource={openSource}
                inputsPending={linksQuery.isPending || tagsQuery.isPending}
                shown={layout.studyPaneTab === "map"}
              />
            )}
          </PaneCode>
        }
      />
    </div>
  );

  return (
    <div data-testid="workspace" className="flex h-full min-w-0 flex-col">
      <WorkspaceHeader
        from={search.from}
        onBack={() => (search.from ? router.history.back() : void navigate({ to: "/library" }))}
        title={notebook?.title ?? "Notebook"}
        cardCount={allCards.length}
        view={view}
        hasDocument={active !== null}
        onView={setView}
        askOpen={layout.studyPaneTab === "ask"}
        onAsk={toggleAsk}
        tags={tagNames}
        tagFilter={tagFilter}
        onTagFilter={setTagFilter}
        exportSlot={<ExportNotebookButton notebookId={notebookId} />}
        sources={
          <SourceSwitcher
            notebook={notebook}
            documents={documents}
            active={active}
            importing={importer.isImporting}
            onChoose={(d) => makeActive(d.id)}
            onAttach={(d) => void sources.attach(d)}
            onDetach={(d) => void sources.detach(d)}
            onImport={() => void importAndAttach()}
          />
        }
      />
      <main className="min-h-0 flex-1">
        {empty ? (
          <EmptyWorkspace importing={importer.isImporting} onImport={() => void importAndAttach()} libraryHasMore={libraryHasMore} />
        ) : view === "map" || !readerProps ? (
          studyPane
        ) : view === "reader" ? (
          <ReaderSlot key={active!.id} {...readerProps} />
        ) : (
          <SplitPanes
            key={notebookId + ":" + view}
            split={layout.split}
            onSplit={(split) => store("split", split)}
            reader={<ReaderSlot key={active!.id} {...readerProps} />}
            study={studyPane}
          />
        )}
      </main>
    </div>
  );
}
