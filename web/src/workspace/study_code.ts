// The study pane's code: the map (React Flow and the layout), the excerpt
// list and the assistant panel are each a chunk of their own, loaded when
// their tab is first shown or prefetched once the reader has drawn its
// first page. None of them is needed to draw a book's first page, and the
// map's chunk alone takes a long task to evaluate.
import { loadedOnce } from "../lib/loaded_once";
import type { StudyTab } from "./layout_store";

export const mapCode = loadedOnce(() => import("../canvas/MindMapCanvas").then((m) => m.MindMapCanvas));
export const excerptsCode = loadedOnce(() => import("../excerpts/ExcerptList").then((m) => m.ExcerptList));
export const askCode = loadedOnce(() => import("../assistant/AssistantPanel").then((m) => m.AssistantPanel));

const CODE_OF_TAB = { map: mapCode, excerpts: excerptsCode, ask: askCode } as const;

/** Starts loading the code of `tab`; never fails (the pane loads it again
 * and reports what goes wrong). */
export function loadStudyTabCode(tab: StudyTab): void {
  CODE_OF_TAB[tab].load().catch(() => {});
}

/** Starts loading the code of `first`'s tab, then of the others, one after
 * another so that each chunk is evaluated in a task of its own. Never
 * fails: the pane that shows a tab loads its code again and reports it. */
export function prefetchStudyCode(first: StudyTab): void {
  const order = [first, ...(Object.keys(CODE_OF_TAB) as StudyTab[]).filter((tab) => tab !== first)];
  void (async () => {
    for (const tab of order) await CODE_OF_TAB[tab].load().catch(() => null);
  })();
}
