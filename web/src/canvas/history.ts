// The canvas's undo history: steps that know how to apply and revert
// themselves, kept newest last, at most `limit` of them.
//
// One operation at a time: while a step applies or reverts, every other
// call answers false and does nothing, so a second gesture during a slow
// command is dropped rather than queued. `clear` bumps a revision; an
// operation that settles after a clear (the notebook changed meanwhile) is
// not recorded. A step carries every value it needs inside its actions and
// reads nothing from the current card list when it runs.
//
// A series runs several steps as one operation that records each of them
// on its own (each is undone alone) and publishes the state twice, at its
// start and its end, whatever the number of steps: every publication draws
// the whole canvas again.

export interface HistoryStep {
  /** Shown after "Undo " and "Redo ". */
  label: string;
  apply: () => Promise<unknown>;
  revert: () => Promise<unknown>;
}

export interface HistoryState {
  canUndo: boolean;
  canRedo: boolean;
  undoLabel: string | null;
  redoLabel: string | null;
  busy: boolean;
}

export const HISTORY_LIMIT = 100;

export class History {
  private undoStack: HistoryStep[] = [];
  private redoStack: HistoryStep[] = [];
  private running = false;
  private revision = 0;
  private listeners = new Set<() => void>();
  private snapshot: HistoryState = History.stateOf([], [], false);

  constructor(readonly limit = HISTORY_LIMIT) {}

  private static stateOf(undo: HistoryStep[], redo: HistoryStep[], running: boolean): HistoryState {
    return {
      canUndo: undo.length > 0,
      canRedo: redo.length > 0,
      undoLabel: undo.at(-1)?.label ?? null,
      redoLabel: redo.at(-1)?.label ?? null,
      busy: running,
    };
  }

  /** The published state; the same object until something changes. */
  state(): HistoryState {
    return this.snapshot;
  }

  subscribe(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  private changed() {
    this.snapshot = History.stateOf(this.undoStack, this.redoStack, this.running);
    for (const listener of this.listeners) listener();
  }

  private record(step: HistoryStep) {
    this.undoStack.push(step);
    if (this.undoStack.length > this.limit) this.undoStack.shift();
    this.redoStack = [];
  }

  private async run(action: () => Promise<unknown>, settle: () => void): Promise<boolean> {
    this.running = true;
    this.changed();
    const revision = this.revision;
    try {
      await action();
      if (revision === this.revision) settle();
      return true;
    } finally {
      this.running = false;
      this.changed();
    }
  }

  /** Applies a step and records it. False when another operation runs;
   * rejects with the step's error when it fails (nothing is recorded). */
  execute(step: HistoryStep): Promise<boolean> {
    if (this.running) return Promise.resolve(false);
    return this.run(step.apply, () => this.record(step));
  }

  /** Runs `run`, which applies steps through the `execute` it is handed;
   * each step that applies is recorded. False when another operation runs.
   * A step's failure rejects its own `execute` and leaves the series going. */
  async series(run: (execute: (step: HistoryStep) => Promise<boolean>) => Promise<unknown>): Promise<boolean> {
    if (this.running) return false;
    const revision = this.revision;
    const execute = async (step: HistoryStep) => {
      await step.apply();
      if (revision === this.revision) this.record(step);
      return true;
    };
    this.running = true;
    this.changed();
    try {
      await run(execute);
      return true;
    } finally {
      this.running = false;
      this.changed();
    }
  }

  /** Records a change that has already been made. */
  recordApplied(step: HistoryStep): boolean {
    if (this.running) return false;
    this.record(step);
    this.changed();
    return true;
  }

  /** Reverts the newest step; a failure leaves it where it was. */
  undo(): Promise<boolean> {
    const step = this.undoStack.at(-1);
    if (!step || this.running) return Promise.resolve(false);
    return this.run(step.revert, () => {
      this.undoStack.pop();
      this.redoStack.push(step);
    });
  }

  /** Applies the newest undone step again. */
  redo(): Promise<boolean> {
    const step = this.redoStack.at(-1);
    if (!step || this.running) return Promise.resolve(false);
    return this.run(step.apply, () => {
      this.redoStack.pop();
      this.undoStack.push(step);
    });
  }

  clear() {
    this.revision++;
    this.undoStack = [];
    this.redoStack = [];
    this.changed();
  }
}
