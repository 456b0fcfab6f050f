// The search screen (route /search): the page text of every indexed
// document and every notebook's cards, searched at once. The input, tab and
// filters live in the route's search parameters.
import { useQuery } from "@tanstack/react-query";
import { useNavigate, useRouter } from "@tanstack/react-router";
import { Search } from "lucide-react";
import { useEffect, useMemo, useRef, useState } from "react";
import { queries, type Document, type Notebook } from "../ipc";
import { whenIdle } from "../lib/idle_work";
import { searchScreenParams, validateSearchScreenSearch, type SearchTab } from "../lib/search_params";
import { InputGroup, InputGroupAddon, InputGroupInput } from "../ui/input";
import { Tabs, TabsContent, TabsList, TabsTrigger } from "../ui/tabs";
import { CardHits, ContentHits } from "./SearchHits";
import { FilterMenu } from "./FilterMenu";
import { IndexBar } from "./IndexBar";
import { useSearchIndexer } from "./index_document_hook";
import { searchQueries } from "./search_data";
import { useKeptAnswer } from "./kept_answer";
import { cardResults, contentResults, MIN_QUERY, tabLabel } from "./search_results";
import { textAfterTyping, useSettledQuery } from "./settled_query";

const NO_DOCUMENTS: Document[] = [];
const NO_NOTEBOOKS: Notebook[] = [];
// The same element at each render, so that React skips it.
const SEARCH_ADDON = (
  <InputGroupAddon>
    <Search />
  </InputGroupAddon>
);

export function SearchScreen() {
  const indexOne = useSearchIndexer();
  // The parameters are read once, when the screen opens: the screen writes
  // them itself at each keystroke, and a subscription would draw the whole
  // screen again for each of those writes.
  const router = useRouter();
  const [params] = useState(() => validateSearchScreenSearch(router.state.location.search));
  const navigate = useNavigate({ from: "/search" });
  const [input, setInput] = useState(params.q ?? "");
  const [tab, setTab] = useState<SearchTab>(params.tab ?? "content");
  const [documentId, setDocumentId] = useState<string | null>(params.document ?? null);
  const [notebookId, setNotebookId] = useState<string | null>(params.notebook ?? null);

  const typed = input.trim();
  const settled = useSettledQuery(typed, tab);
  const query = settled.query;
  const inputChanged = settled.inputChanged;
  const inputRef = useRef<HTMLInputElement>(null);
  useEffect(() => {
    const element = inputRef.current;
    if (!element) return;
    // The wait counts from the key that types a character, not from the
    // browser's telling of the edit.
    let keyAt: number | undefined;
    const pressed = (event: KeyboardEvent) => {
      keyAt = event.timeStamp;
    };
    const typing = (event: InputEvent) => {
      const next = textAfterTyping(element, event);
      if (next !== null) inputChanged(next.trim(), keyAt);
    };
    element.addEventListener("keydown", pressed);
    element.addEventListener("beforeinput", typing);
    return () => {
      element.removeEventListener("keydown", pressed);
      element.removeEventListener("beforeinput", typing);
    };
  }, [inputChanged]);
  const searching = query.length >= MIN_QUERY;
  const documents = useQuery(queries.documents());
  const notebooks = useQuery(queries.notebooks());
  // The tab not on screen searches once the other's answer is drawn.
  const content = useQuery({ ...searchQueries.content(query), enabled: searching && (tab === "content" || settled.both) });
  const cards = useQuery({ ...searchQueries.cards(query), enabled: searching && (tab === "cards" || settled.both) });
  // A keystroke changes none of these, so the lists are not drawn again
  // while the query settles.
  // A failed search shows no other query's answer in its place.
  const contentAnswer = useKeptAnswer(searching && !content.isError ? query : null, content.data);
  const cardAnswer = useKeptAnswer(searching && !cards.isError ? query : null, cards.data);
  const contentView = useMemo(() => (contentAnswer ? contentResults(contentAnswer.data, documentId) : null), [contentAnswer, documentId]);
  const cardView = useMemo(() => (cardAnswer ? cardResults(cardAnswer.data, notebookId) : null), [cardAnswer, notebookId]);
  const allDocuments = documents.data ?? NO_DOCUMENTS;
  const allNotebooks = notebooks.data ?? NO_NOTEBOOKS;
  const sourceOptions = useMemo(() => allDocuments.map((d) => ({ id: d.id, title: d.title })), [allDocuments]);
  const notebookOptions = useMemo(() => allNotebooks.map((n) => ({ id: n.id, title: n.title })), [allNotebooks]);

  // The address follows each keystroke, but only once the page has nothing
  // more urgent to do: writing it (the history entry and the router's own
  // work, and in Chromium a fresh download of the page's icon) takes several
  // milliseconds, and written during the debounce it could hold up the
  // search's start or the drawing of its answer. So it waits while a query
  // is settling or its answers are on their way, then until their frame is
  // drawn and the page is idle; a keystroke before then replaces the write.
  const answering =
    typed !== query ||
    (searching && (!settled.both || content.fetchStatus === "fetching" || cards.fetchStatus === "fetching"));
  useEffect(() => {
    if (answering) return;
    return whenIdle(() => {
      void navigate({ search: searchScreenParams({ query: typed, tab, document: documentId, notebook: notebookId }), replace: true });
    });
  }, [navigate, answering, typed, tab, documentId, notebookId]);

  return (
    <div className="h-full overflow-y-auto">
      <div className="mx-auto flex w-full max-w-3xl flex-col gap-4 px-8 py-10">
        <h1 className="sr-only">Search</h1>
        <InputGroup className="h-11">
          {SEARCH_ADDON}
          <InputGroupInput
            ref={inputRef}
            autoFocus
            aria-label="Search"
            placeholder="Search everything — excerpts, notes, and book text…"
            value={input}
            onChange={(e) => {
              setInput(e.target.value);
              inputChanged(e.target.value.trim());
            }}
          />
        </InputGroup>
        {allDocuments.length > 0 && <IndexBar documents={allDocuments} indexOne={indexOne} />}
        <Tabs value={tab} onValueChange={(v) => setTab(v === "cards" ? "cards" : "content")}>
          <div className="flex items-center justify-between gap-2">
            <TabsList>
              <TabsTrigger value="content">{tabLabel("In documents", contentView)}</TabsTrigger>
              <TabsTrigger value="cards">{tabLabel("Excerpts & notes", cardView ? { shown: cardView.hits.length, more: cardView.more } : null)}</TabsTrigger>
            </TabsList>
            {tab === "content" ? (
              <FilterMenu
                allLabel="All sources"
                options={sourceOptions}
                value={documentId}
                onChange={setDocumentId}
              />
            ) : (
              <FilterMenu
                allLabel="All notebooks"
                options={notebookOptions}
                value={notebookId}
                onChange={setNotebookId}
              />
            )}
          </div>
          <TabsContent value="content">
            {!searching ? (
              <Hint text="Type at least two characters" />
            ) : contentAnswer && contentView ? (
              <ContentHits query={contentAnswer.query} results={contentView} documents={allDocuments} />
            ) : (
              <Hint text="Searching indexed sources…" />
            )}
          </TabsContent>
          <TabsContent value="cards">
            {!searching ? (
              <Hint text="Type at least two characters" />
            ) : cardAnswer && cardView ? (
              // Keyed by the answer's query: another query's answer is a new
              // list.
              <CardHits key={cardAnswer.query} results={cardView} notebooks={allNotebooks} />
            ) : (
              <Hint text="Searching cards…" />
            )}
          </TabsContent>
        </Tabs>
      </div>
    </div>
  );
}

function Hint({ text }: { text: string }) {
  return <p className="py-10 text-center text-sm text-muted-foreground">{text}</p>;
}
