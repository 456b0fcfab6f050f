// The sources on the activity screen's right panel, for the period or for
// one day: each book's title and figures. A year of a large library lists
// tens of thousands of books, and every paint walked all their rows: they
// are drawn in parts that the browser lays out and paints only near the view
// (content-visibility), each part's height estimated until it was drawn once.
import { Link } from "@tanstack/react-router";
import type { ActivityBook } from "../ipc";
import { bookLine } from "./activity_figures";

const ROWS_PER_PART = 100;
// A row of a title line and a figures line, with the gap below it.
const ROW_ESTIMATE_PX = 44;

function BookRow({ book, withPages, linked }: { book: ActivityBook; withPages: boolean; linked: boolean }) {
  return (
    <li className="flex flex-col text-sm">
      {linked && book.documentId ? (
        <Link to="/document/$documentId" params={{ documentId: book.documentId }} className="truncate font-medium hover:underline">
          {book.title}
        </Link>
      ) : (
        <span className={linked ? "truncate text-muted-foreground" : "truncate font-medium"}>{book.title}</span>
      )}
      <span className="text-xs wrap-anywhere text-muted-foreground">{bookLine(book, withPages)}</span>
    </li>
  );
}

/** The books in their order; `linked` makes each title with a document a
 * link to it (a day's list), `withPages` adds the pages (the period's). */
export function BookList({ books, withPages, linked }: { books: readonly ActivityBook[]; withPages: boolean; linked: boolean }) {
  const parts: ActivityBook[][] = [];
  for (let i = 0; i < books.length; i += ROWS_PER_PART) parts.push(books.slice(i, i + ROWS_PER_PART));
  return (
    <div className="flex flex-col gap-2">
      {parts.map((part, p) => (
        // The part contains its paint: the margin gives a focused link's ring room inside it.
        <ul
          key={p}
          className="-m-1 flex flex-col gap-2 p-1 [content-visibility:auto]"
          style={{ containIntrinsicSize: `auto ${part.length * ROW_ESTIMATE_PX}px` }}
        >
          {part.map((book, i) => (
            <BookRow key={book.documentId ?? `removed-${p}-${i}`} book={book} withPages={withPages} linked={linked} />
          ))}
        </ul>
      ))}
    </div>
  );
}
