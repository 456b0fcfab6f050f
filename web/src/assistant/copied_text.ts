// The text a copy of the conversation puts on the clipboard when the
// selection crosses the rows of one long block drawn in pieces. Each row is
// an element of its own, so the browser writes a line break between two
// pieces that the answer's text does not have; here the rows' own texts are
// joined as the one block reads. Pure; `copy_across_pieces.ts` reads the
// rows from the page.

/** How a row's piece goes on in the next row: as running text (the cut
 * stood after white space, which drawing at a piece's edge hides), as
 * code (the cut stood on a line break, which no piece holds), or not at
 * all (the next row is another block or another message). */
export type PieceJoin = "text" | "code" | null;

/** The selected stretch of one row, in the order the rows are shown. */
export interface CopiedRow {
  /** What the browser copies of the stretch (its laid-out text). */
  shown: string;
  /** The stretch's characters as the page holds them, white space
   * included where drawing hides it. */
  raw: string;
  /** How this row goes on in the next one. */
  join: PieceJoin;
}

const END_SPACE = /\s+$/;
const START_SPACE = /^\s+/;

/** The rows' texts joined: within one block as the block's text reads
 * (running text meets with one space where either side had white space,
 * code with its line break), and between other rows with `between[i]`,
 * what the browser copies between row i and row i + 1. */
export function joinCopiedRows(rows: readonly CopiedRow[], between: readonly string[]): string {
  let text = rows[0]?.shown ?? "";
  for (let i = 1; i < rows.length; i++) {
    const before = rows[i - 1]!;
    const row = rows[i]!;
    if (before.join === "code") {
      text += "\n" + row.shown;
    } else if (before.join === "text") {
      const head = text.replace(END_SPACE, "");
      const tail = row.shown.replace(START_SPACE, "");
      const space = head !== text || tail !== row.shown || END_SPACE.test(before.raw) || START_SPACE.test(row.raw);
      text = head + (space && head !== "" && tail !== "" ? " " : "") + tail;
    } else {
      text += (between[i - 1] ?? "\n") + row.shown;
    }
  }
  return text;
}
