// A reader's jump as the workspace holds it. The reader is loaded lazily and
// mounted afresh for every document and view change, so a jump asked for
// while the reader it is meant for is not registered (the `card` parameter
// on a cold start, a card or a cited page of another document) waits and
// runs as soon as that reader registers, instead of being lost or landing in
// the reader that is about to close.
export interface ReaderJump<T> {
  /** The reader of `documentId` registers its jump; null on unmount (which
   * leaves another document's registration alone). */
  register: (documentId: string, jump: ((target: T) => void) | null) => void;
  /** Runs `target` in the reader of `documentId` (any reader for null) now,
   * or keeps it for that reader (only the latest waits). A reader of some
   * other document that registers meanwhile drops it: the user went
   * elsewhere. */
  run: (documentId: string | null, target: T) => void;
}

export function createReaderJump<T>(): ReaderJump<T> {
  let registered: { documentId: string; jump: (target: T) => void } | null = null;
  /** `from`: the reader registered when the jump was asked for, which may
   * register again before it closes without cancelling the jump. */
  let waiting: { documentId: string | null; target: T; from: string | null } | null = null;
  const fits = (wanted: string | null, documentId: string) => wanted === null || wanted === documentId;
  return {
    register(documentId, jump) {
      if (!jump) {
        if (registered?.documentId === documentId) registered = null;
        return;
      }
      registered = { documentId, jump };
      if (!waiting) return;
      const { target } = waiting;
      if (fits(waiting.documentId, documentId)) {
        waiting = null;
        jump(target);
      } else if (waiting.from !== documentId) {
        waiting = null;
      }
    },
    run(documentId, target) {
      if (registered && fits(documentId, registered.documentId)) {
        waiting = null;
        registered.jump(target);
      } else {
        waiting = { documentId, target, from: registered?.documentId ?? null };
      }
    },
  };
}
