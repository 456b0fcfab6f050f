// The two attention accumulators of an open document: reading time, which
// counts only while the user shows signs of being there, and listening time,
// which counts only while read-aloud plays. Pure state machines over an
// injected "now"; the hook in use_reader_session.ts drives them and sends
// their slices.

export const IDLE_LIMIT_MS = 90_000;
export const FLUSH_INTERVAL_MS = 60_000;
/** The most one unsettled listening stretch can add (a suspended machine
 * must not come back with hours of listening). */
export const LISTENING_CAP_MS = 2 * FLUSH_INTERVAL_MS;
export const PAGE_DWELL_MS = 4_000;
/** An EPUB reflows; its progress counts against a nominal book of this size. */
export const NOMINAL_BOOK_PAGES = 300;

export interface ReadingSlice {
  startedAt: number;
  endedAt: number;
  activeMs: number;
  pagesRead: number;
}

export interface ListeningSlice {
  startedAt: number;
  endedAt: number;
  listenedMs: number;
}

/** The page number a position stands for, or null: a PDF position's page,
 * an EPUB position's fraction of the nominal book. */
export function positionPage(position: unknown): number | null {
  if (typeof position !== "object" || position === null) return null;
  const p = position as { kind?: unknown; page?: unknown; fraction?: unknown };
  if (p.kind === "pdf") return typeof p.page === "number" && Number.isFinite(p.page) ? p.page : null;
  if (typeof p.fraction === "number" && Number.isFinite(p.fraction)) return Math.floor(p.fraction * NOMINAL_BOOK_PAGES);
  return null;
}

export class ReadingAccumulator {
  startedAt: number;
  activeSince: number | null = null;
  lastActivityAt: number;
  activeMs = 0;
  pagesRead = 0;
  readonly pagesSeen = new Set<number>();
  currentPage: number | null = null;
  currentPageSince = 0;

  constructor(now: number) {
    this.startedAt = now;
    this.lastActivityAt = now;
  }

  pending(now: number): number {
    if (this.activeSince === null) return 0;
    return Math.max(0, Math.min(now, this.lastActivityAt + IDLE_LIMIT_MS) - this.activeSince);
  }

  settle(now: number): void {
    if (this.activeSince === null) return;
    this.activeMs += this.pending(now);
    this.activeSince = now >= this.lastActivityAt + IDLE_LIMIT_MS ? null : now;
  }

  /** A sign of the user. */
  touch(now: number): void {
    this.settle(now);
    if (this.activeSince === null) this.activeSince = now;
    this.lastActivityAt = now;
  }

  pause(now: number): void {
    this.settle(now);
    this.activeSince = null;
  }

  visit(position: unknown, now: number): void {
    const page = positionPage(position);
    if (page === null || page === this.currentPage) return;
    this.settlePage(now);
    this.currentPage = page;
    this.currentPageSince = now;
  }

  /** Counts the current page once per opening, after the dwell time. */
  settlePage(now: number): void {
    const page = this.currentPage;
    if (page === null || now - this.currentPageSince < PAGE_DWELL_MS || this.pagesSeen.has(page)) return;
    this.pagesSeen.add(page);
    this.pagesRead += 1;
  }

  hasWork(now: number): boolean {
    return this.activeMs + this.pending(now) > 0 || this.pagesRead > 0;
  }

  /** The slice gathered since the last drain, or null when there is none;
   * either way the next slice starts now. */
  drain(now: number): ReadingSlice | null {
    this.settle(now);
    this.settlePage(now);
    if (this.activeMs <= 0 && this.pagesRead <= 0) {
      this.startedAt = now;
      return null;
    }
    const slice = { startedAt: this.startedAt, endedAt: now, activeMs: Math.round(this.activeMs), pagesRead: this.pagesRead };
    this.startedAt = now;
    this.activeMs = 0;
    this.pagesRead = 0;
    return slice;
  }
}

export class ListeningAccumulator {
  startedAt: number;
  playingSince: number | null = null;
  listenedMs = 0;

  constructor(now: number) {
    this.startedAt = now;
  }

  pending(now: number): number {
    if (this.playingSince === null) return 0;
    return Math.min(LISTENING_CAP_MS, Math.max(0, now - this.playingSince));
  }

  settle(now: number): void {
    if (this.playingSince === null) return;
    this.listenedMs += this.pending(now);
    this.playingSince = now;
  }

  play(now: number): void {
    this.settle(now);
    if (this.playingSince !== null) return;
    // A slice that gathered nothing yet begins when playback does.
    if (this.listenedMs <= 0) this.startedAt = now;
    this.playingSince = now;
  }

  pause(now: number): void {
    this.settle(now);
    this.playingSince = null;
  }

  hasWork(now: number): boolean {
    return this.listenedMs + this.pending(now) > 0;
  }

  drain(now: number): ListeningSlice | null {
    this.settle(now);
    if (this.listenedMs <= 0) {
      this.startedAt = now;
      return null;
    }
    const slice = { startedAt: this.startedAt, endedAt: now, listenedMs: Math.round(this.listenedMs) };
    this.startedAt = now;
    this.listenedMs = 0;
    return slice;
  }
}
