// The search screen's result lists. Snippets are drawn from text nodes with
// the matched words marked: whatever a book or card holds stays text.
import { memo } from "react";
import { useNavigate } from "@tanstack/react-router";
import type { Document, Notebook } from "../ipc";
import { cardTitle } from "../cards";
import { Snippet } from "../ui/snippet";
import { CARDS_SHOWN, CONTENT_SHOWN, type CardResults, type ContentResults } from "./search_results";

function MoreNotice({ shown }: { shown: number }) {
  return <p className="mb-3 text-xs text-muted-foreground">Showing the {shown} best matches — narrow the search to see further.</p>;
}

const HIT = "flex w-full min-w-0 flex-col gap-0.5 rounded-md px-3 py-2 text-left text-sm wrap-anywhere hover:bg-accent";

// A result list is drawn in one frame, and most of its groups are below the
// window then: each group skips its style, layout and paint until it comes
// near the view. Until drawn once it counts as this tall (a heading and
// one-line hits); after that, as tall as it was drawn. Skipping needs paint
// containment, which would clip a focused hit's outline at the group's
// edges: the group reaches 4 px past its hits on every side (its padding
// given back by its margins), so the outline stays inside it.
const GROUP = "-mx-1 -mt-1 mb-3 px-1 py-1 [content-visibility:auto]";
const groupSize = (hits: number) => ({ containIntrinsicSize: `auto ${24 + 54 * hits}px` });

export const ContentHits = memo(function ContentHits({ results, documents }: { results: ContentResults; documents: readonly Document[] }) {
  const navigate = useNavigate();
  if (results.shown === 0) {
    const searchable = documents.filter((d) => d.contentIndexedAt !== null).length;
    const waiting = documents.length - searchable;
    return (
      <p className="py-10 text-center text-sm text-muted-foreground">
        {waiting > 0
          ? `No matches in ${searchable} indexed sources. ${waiting} sources are not indexed yet.`
          : "No matches in indexed document text"}
      </p>
    );
  }
  return (
    <div data-testid="content-results">
      {results.more && <MoreNotice shown={CONTENT_SHOWN} />}
      {results.groups.map((group) => (
        <section key={group.documentId} className={GROUP} style={groupSize(group.hits.length)}>
          <h3 className="mb-1 flex items-center justify-between px-3 text-sm font-semibold">
            <span className="truncate">{group.title}</span>
            <span className="text-xs font-normal text-muted-foreground">{group.hits.length}</span>
          </h3>
          <ul>
            {group.hits.map((hit, i) => (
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
      ))}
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
