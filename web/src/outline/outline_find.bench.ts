// Benchmark: one keystroke in the outline's find field on a map of 10,000
// cards (the walk over the prepared index), against flattening the same map
// without a find text, in the same run. Building the index (once per card
// list, not per keystroke) is shown beside them.
//
//   npx vitest bench --run src/outline
import { bench, describe } from "vitest";
import { makeCard } from "../ipc/testing/make_card";
import type { Card } from "../ipc/records";
import { buildOutlineIndex, flattenOutline } from "./outline_rows";

const CARDS = 10_000;
const WORDS = ["heuristic", "bias", "anchor", "frame", "prospect", "memory", "choice", "risk", "loss", "gain"];

// A forest of 200 roots, each with a few levels of children; titles from a
// small vocabulary so finds match a share of the cards.
function map(): Card[] {
  const cards: Card[] = [];
  for (let i = 0; i < CARDS; i++) {
    const parent = i < 200 ? null : "c" + Math.floor((i - 200) / 4);
    cards.push(
      makeCard("c" + i, {
        parentCardId: parent,
        sortOrder: i % 7,
        createdAt: i,
        displayTitle: i % 3 === 0 ? `${WORDS[i % 10]} ${WORDS[(i * 7) % 10]} ${i}` : null,
        noteMd: i % 3 === 1 ? `**${WORDS[(i * 3) % 10]}** note ${i}` : null,
        excerptText: i % 3 === 2 ? `An excerpt about ${WORDS[(i * 9) % 10]} number ${i}` : null,
        collapsed: i % 11 === 0,
      }),
    );
  }
  return cards;
}

const cards = map();
const index = buildOutlineIndex(cards);
// The field's text after each keystroke of "prospect".
const typed = Array.from("prospect", (_ch, i) => "prospect".slice(0, i + 1));
let keystroke = 0;

describe("outline at 10,000 cards", () => {
  bench("flattening alone (baseline)", () => {
    flattenOutline(index, "");
  });
  bench("find, per keystroke", () => {
    flattenOutline(index, typed[keystroke++ % typed.length]!);
  });
  bench("building the index (once per card list)", () => {
    buildOutlineIndex(cards);
  });
});
