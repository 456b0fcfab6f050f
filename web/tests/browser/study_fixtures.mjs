// Study data made through the backend, shared by the browser tests and the
// window's look checks: a frame holding cards, and a stretch of reading.

/** A group frame with its corner at `at`, holding `members` stacked top to
 * bottom at the standard spacing inside it. */
export function frameHolding(app, notebookId, title, at, members) {
  return app.invoke("create_card_group", {
    notebookId,
    title,
    x: at.x,
    y: at.y,
    members: members.map((card, i) => ({ id: card.id, parentCardId: null, sortOrder: i + 1, x: 18, y: 48 + 148 * i, attachToGroup: true })),
  });
}

/** The start of today's reading day: reading days begin at 04:00 local time. */
export function startOfReadingDay() {
  const now = new Date();
  const dayStart = new Date(now.getFullYear(), now.getMonth(), now.getDate(), 4).getTime();
  return now.getTime() >= dayStart ? dayStart : dayStart - 86_400_000;
}

/** `minutes` of active reading in a document today, ending now where it
 * can, over `pagesRead` pages. */
export function readForMinutes(app, documentId, minutes, pagesRead = 4) {
  // Just after the day's start, a session ending now would start on the day
  // before, so it starts at the day's start then.
  const endedAt = Math.max(Date.now(), startOfReadingDay() + minutes * 60_000);
  return app.invoke("record_reading_session", {
    documentId,
    startedAt: endedAt - minutes * 60_000,
    endedAt,
    activeMs: minutes * 60_000,
    listenedMs: 0,
    pagesRead,
  });
}

/** Opens a notebook's map and waits for its first view: the cards drawn and
 * the opening fit's transition over (the viewport's transform unchanged for
 * a few reads), so positions read next are where the cards stay. A map
 * without cards is taken as settled after a short wait for any to come. */
export async function openMap(page, app, notebookId, search = "?view=map") {
  await page.goto(app.pageUrl("/notebook/" + notebookId + search));
  await page.getByTestId("mind-map").waitFor();
  const started = Date.now();
  let last = null;
  let same = 0;
  while (Date.now() - started < 10_000) {
    const state = await page.evaluate(() => ({
      transform: document.querySelector(".react-flow__viewport")?.style.transform ?? "",
      nodes: document.querySelectorAll(".react-flow__node").length,
    }));
    same = last !== null && state.transform === last ? same + 1 : 0;
    last = state.transform;
    if (same >= 4 && (state.nodes > 0 || Date.now() - started > 1_500)) return;
    await new Promise((resolve) => setTimeout(resolve, 80));
  }
}
