// The search screen's result lists. Snippets are drawn from text nodes with
// the matched words marked: whatever a book or card holds stays text.
import { memo, startTransition, useLayoutEffect, useState } from "react";
import { useNavigate } from "@tanstack/react-router";
import type { Document, Notebook } from "../ipc";
import { cardTitle } from "../cards";
import { whenIdle } from "../lib/idle_work";
import { Snippet } from "../ui/snippet";
import { CARDS_SHOWN, CONTENT_SHOWN, firstHits, type CardResults, type ContentResults } from "./search_results";

function MoreNotice({ shown }: { shown: number }) {
  return <p className="mb-3 text-xs text-muted-foreground">Showing the {shown} best matches — narrow the search to see further.</p>;
}

const HIT = "flex w-full min-w-0 flex-col gap-0.5 rounded-md px-3 py-2 text-left text-sm wrap-anywhere hover:bg-accent";

// A new result list draws first the hits that can fit in the window (no
// hit is shorter than HIT_MIN_HEIGHT: a line of page number and a line of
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

export const ContentHits = memo(function ContentHits({ results, documents }: { results: ContentResults; documents: readonly Document[] }) {
  const navigate = useNavigate();
  const [firstScreen] = useState(firstScreenHits);
  const [complete, setComplete] = useState(false);
  const waiting = !complete && results.shown > firstScreen;
  // Set up in the answer's own task, so the rest waits for that frame only.
  useLayoutEffect(() => {
    if (waiting) return whenIdle(() => startTransition(() => setComplete(true)));
  }, [waiting]);
  if (results.shown === 0) {
    const searchable = documents.filter((d) => d.contentIndexedAt !== null).length;
    const unindexed = documents.length - searchable;
    return (
      <p className="py-10 text-center text-sm text-muted-foreground">
        {unindexed > 0
          ? `No matches in ${searchable} indexed sources. ${unindexed} sources are not indexed yet.`
          : "No matches in indexed document text"}
      </p>
    );
  }
  const drawn = firstHits(results, waiting ? firstScreen : results.shown);
  let before = 0;
  return (
    <div data-testid="content-results">
      {results.more && <MoreNotice shown={CONTENT_SHOWN} />}
      {drawn.map(({ group, hits }) => {
        const later = before >= firstScreen;
        before += group.hits.length;
        return (
          <section key={group.documentId} className={later ? LATER_GROUP : GROUP} style={later ? groupSize(group.hits.length) : undefined}>
            <h3 className="mb-1 flex items-center justify-between px-3 text-sm font-semibold">
              <span className="truncate">{group.title}</span>
              <span className="text-xs font-normal text-muted-foreground">{group.hits.length}</span>
            </h3>
            <ul>
              {hits.map((hit, i) => (
                <li key={`${hit.page}-${i}`}>
                  <button
                    type="button"
                    className={HIT}
                    onClick={() =>
                      void navigate({ to: "/document/$documentId", params: { documentId: hit.documentId }, search: { page: hit.page, from: "search" } })
                    }
                  >
                    <span className="text-xs text-muted-foreground">Page {hit.page}</span>
                    <Snippet text={hit.snippet} />
                  </button>
                </li>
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
