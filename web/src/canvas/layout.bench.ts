// Layout and node/edge build of a 10,000-card map against d3-hierarchy's
// tree layout of the same tree, in the same run.
import { hierarchy, tree } from "d3-hierarchy";
import { bench, describe } from "vitest";
import type { Card } from "../ipc/records";
import { withDeletedCard } from "../ipc/card_list_edits";
import { buildCanvas } from "./canvas_model";
import { card } from "./testing/cards";

/** A tree of `count` cards: ten roots, each card with up to four children. */
function bigTree(count: number): Card[] {
  const cards: Card[] = [];
  for (let i = 0; i < count; i++) {
    const parent = i < 10 ? null : "c" + Math.floor((i - 10) / 4);
    cards.push(card("c" + i, { parentCardId: parent, sortOrder: i }));
  }
  return cards;
}

const cards = bigTree(10_000);

describe("10,000 cards", () => {
  bench("d3-hierarchy tree layout (baseline)", () => {
    const byId = new Map<string, { id: string; children: unknown[] }>();
    const top = { id: "root", children: [] as unknown[] };
    for (const c of cards) byId.set(c.id, { id: c.id, children: [] });
    for (const c of cards) (c.parentCardId ? byId.get(c.parentCardId)!.children : top.children).push(byId.get(c.id)!);
    tree<{ id: string; children: unknown[] }>().nodeSize([142, 304])(hierarchy(top as { id: string; children: unknown[] }));
  });

  bench("layout with nodes and edges", () => {
    buildCanvas({ cards, links: [], focusedId: null, density: "standard" });
  });

  // A card deleted from the middle of the list, its children under its
  // parent, drawn against the model drawn before (as the canvas does).
  const before = buildCanvas({ cards, links: [], focusedId: null, density: "standard" });
  const afterDeletion = withDeletedCard(cards, "c5000")!.cards;
  bench("a deletion drawn against the model before", () => {
    buildCanvas({ cards: afterDeletion, links: [], focusedId: null, density: "standard", previous: before });
  });
});
