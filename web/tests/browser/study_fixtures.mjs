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

/** `minutes` of active reading in a document, ending now, over `pagesRead`
 * pages. */
export function readForMinutes(app, documentId, minutes, pagesRead = 4) {
  const endedAt = Date.now();
  return app.invoke("record_reading_session", {
    documentId,
    startedAt: endedAt - minutes * 60_000,
    endedAt,
    activeMs: minutes * 60_000,
    listenedMs: 0,
    pagesRead,
  });
}
