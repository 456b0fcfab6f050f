// The search screen's result lists. Snippets are drawn from text nodes with
// the matched words marked: whatever a book or card holds stays text.
import { memo, startTransition, useCallback, useLayoutEffect, useMemo, useRef, useState } from "react";
import { useNavigate } from "@tanstack/react-router";
import type { ContentSearchHit, Document, Notebook } from "../ipc";
import { cardTitle } from "../cards";
import { whenIdle } from "../lib/idle_work";
import { Snippet } from "../ui/snippet";
import { CARDS_SHOWN, CONTENT_SHOWN, firstHits, type CardResults, type ContentResults } from "./search_results";

function MoreNotice({ shown }: { shown: number }) {
  return <p className="mb-3 text-xs text-muted-foreground">Showing the {shown} best matches — narrow the search to see further.</p>;
}

const HIT = "flex w-full min-w-0 flex-col gap-0.5 rounded-md px-3 py-2 text-left text-sm wrap-anywhere hover:bg-accent";

// A new answer draws first the hits that can fit in the window (no hit is
// shorter than HIT_MIN_HEIGHT: a line of page number and a line of
// snippet), so the answer's frame styles and lays out a screenful; the rest
// follows once that frame is out and the page is idle. The window's height
// is read, not the list's place in it: reading a layout would force one
// before the answer is drawn.
const HIT_MIN_HEIGHT = 54;
const firstScreenHits = () => Math.ceil(window.innerHeight / HIT_MIN_HEIGHT);

// The groups drawn later are mostly below the window: each skips its style,
// layout and paint until it comes near the view. Until drawn once it counts
// as this tall (a heading and one-line hits); after that, as tall as it was
// drawn. Skipping needs paint containment, which would clip a focused hit's
// outline at the group's edges: the group reaches 4 px past its hits on
// every side (its padding given back by its margins), so the outline stays
// inside it. The first screen's groups skip nothing, so the browser has no
// second pass to find which of them are in view.
const GROUP = "-mx-1 -mt-1 mb-3 px-1 py-1";
const LATER_GROUP = `${GROUP} [content-visibility:auto]`;
const groupSize = (hits: number) => ({ containIntrinsicSize: `auto ${24 + 54 * hits}px` });

type OpenHit = (hit: ContentSearchHit) => void;

/** A hit's key in its group: its page (a page is one hit, but a repeat
 * still gets a key of its own). */
function hitKeys(hits: readonly ContentSearchHit[]): string[] {
  const seen = new Set<string>();
  return hits.map((hit) => {
    let key = String(hit.page);
    for (let n = 2; seen.has(key); n++) key = `${hit.page}:${n}`;
    seen.add(key);
    return key;
  });
}

// A hit the next answer holds too keeps its element and is not drawn again:
// typing on usually leaves the best hits where they were.
const ContentHit = memo(
  function ContentHit({ hit, open }: { hit: ContentSearchHit; open: OpenHit }) {
    return (
      <li>
        <button type="button" className={HIT} onClick={() => open(hit)}>
          <span className="text-xs text-muted-foreground">Page {hit.page}</span>
          <Snippet text={hit.snippet} />
        </button>
      </li>
    );
  },
  (a, b) => a.open === b.open && a.hit.page === b.hit.page && a.hit.documentId === b.hit.documentId && a.hit.snippet === b.hit.snippet,
);

/** How many hits to draw at once: a screenful, then on through the hits
 * whose elements the list holds already (kept, they cost next to nothing;
 * taking them down to draw them again later would). */
function drawnAtOnce(results: ContentResults, firstScreen: number, kept: ReadonlySet<string>): number {
  let count = 0;
  for (const group of results.groups) {
    for (const key of hitKeys(group.hits)) {
      if (count >= firstScreen && !kept.has(`${group.documentId}/${key}`)) return count;
      count++;
    }
  }
  return count;
}

/** The result list of the page texts. It stays mounted from one answer to
 * the next, `query` naming the one it shows: the hits of a document's page
 * that both answers hold keep their elements. */
export const ContentHits = memo(function ContentHits({
  query,
  results,
  documents,
}: {
  query: string;
  results: ContentResults;
  documents: readonly Document[];
}) {
  const navigate = useNavigate();
  const open = useCallback<OpenHit>(
    (hit) => void navigate({ to: "/document/$documentId", params: { documentId: hit.documentId }, search: { page: hit.page, from: "search" } }),
    [navigate],
  );
  // The hits on screen, as `documentId/key`, once each answer is drawn.
  const onScreen = useRef<ReadonlySet<string>>(new Set());
  const [completed, setCompleted] = useState<ContentResults | null>(null);
  const atOnce = useMemo(() => drawnAtOnce(results, firstScreenHits(), onScreen.current), [results]);
  const waiting = completed !== results && results.shown > atOnce;
  const drawn = firstHits(results, waiting ? atOnce : results.shown);
  useLayoutEffect(() => {
    onScreen.current = new Set(drawn.flatMap(({ group, hits }) => hitKeys(hits).map((key) => `${group.documentId}/${key}`)));
  });
  // Set up in the answer's own task, so the rest waits for that frame only.
  useLayoutEffect(() => {
    if (waiting) return whenIdle(() => startTransition(() => setCompleted(results)));
  }, [waiting, results]);
  if (results.shown === 0) {
    const searchable = documents.filter((d) => d.contentIndexedAt !== null).length;
    const unindexed = documents.length - searchable;
    return (
      <p data-query={query} className="py-10 text-center text-sm text-muted-foreground">
        {unindexed > 0
          ? `No matches in ${searchable} indexed sources. ${unindexed} sources are not indexed yet.`
          : "No matches in indexed document text"}
      </p>
    );
  }
  const firstScreen = firstScreenHits();
  let before = 0;
  return (
    <div data-testid="content-results" data-query={query}>
      {results.more && <MoreNotice shown={CONTENT_SHOWN} />}
      {drawn.map(({ group, hits }) => {
        const later = before >= firstScreen;
        before += group.hits.length;
        const keys = hitKeys(hits);
        return (
          <section key={group.documentId} className={later ? LATER_GROUP : GROUP} style={later ? groupSize(group.hits.length) : undefined}>
            <h3 className="mb-1 flex items-center justify-between px-3 text-sm font-semibold">
              <span className="truncate">{group.title}</span>
              <span className="text-xs font-normal text-muted-foreground">{group.hits.length}</span>
            </h3>
            <ul>
              {hits.map((hit, i) => (
                <ContentHit key={keys[i]} hit={hit} open={open} />
              ))}
            </ul>
          </section>
        );
      })}
    </div>
  );
});

export const CardHits = memo(function CardHits({ results, notebooks }: { results: CardResults; notebooks: readonly Notebook[] }) {
  const navigate = useNavigate();
  if (results.hits.length === 0) {
    return <p className="py-10 text-center text-sm text-muted-foreground">No cards match the current search and notebook filter</p>;
  }
  return (
    <div data-testid="card-results">
      {results.more && <MoreNotice shown={CARDS_SHOWN} />}
      <ul>
        {results.hits.map(({ card, snippet }) => (
          <li key={card.id}>
            <button
              type="button"
              className={HIT}
              onClick={() =>
                void navigate({ to: "/notebook/$notebookId", params: { notebookId: card.notebookId }, search: { card: card.id, from: "search" } })
              }
            >
              <span className="text-xs text-muted-foreground">{notebooks.find((n) => n.id === card.notebookId)?.title ?? "Card"}</span>
              {(card.displayTitle ?? "").trim() !== "" && <span className="font-medium">{cardTitle(card)}</span>}
              <Snippet text={snippet} />
            </button>
          </li>
        ))}
      </ul>
    </div>
  );
});
