// Page texts kept for the rest of the run, by stored file path, so that a
// book opened again (the reader is mounted afresh at every document or view
// change) finds, reads aloud and indexes from the texts already read
// instead of asking PDF.js for every page once more. A stored file is named
// by its content's hash, so one path always holds the same text.
//
// Bounded: beyond KEPT_CHARACTERS in all, the books closed longest ago are
// let go. A book that is open is never let go, whatever its size: its
// reader relies on each page being read only once per opening.

/** About four books of 2,400 pages (4.6 million characters each). */
export const KEPT_CHARACTERS = 20_000_000;

/** The kept texts of one stored file. */
export class KeptPageTexts {
  private readonly pages = new Map<number, string>();
  private size = 0;
  /** Readers that have the file open. */
  users = 0;

  constructor(private readonly grew: () => void = () => {}) {}

  get(page: number): string | undefined {
    return this.pages.get(page);
  }

  set(page: number, text: string): void {
    const before = this.pages.get(page);
    if (before !== undefined) this.size -= before.length;
    this.pages.set(page, text);
    this.size += text.length;
    this.grew();
  }

  /** Characters held. */
  get characters(): number {
    return this.size;
  }
}

/** The kept texts of every file, with the bound. */
export class KeptTextsByFile {
  /** The longest unused first. */
  private readonly files = new Map<string, KeptPageTexts>();

  constructor(private readonly limit = KEPT_CHARACTERS) {}

  /** The kept texts of `filePath` for a reader that opens it, until it
   * calls the answer's `release`. */
  open(filePath: string): { texts: KeptPageTexts; release: () => void } {
    let texts = this.files.get(filePath);
    if (texts) this.files.delete(filePath);
    else texts = new KeptPageTexts(() => this.letGoBeyondBound());
    this.files.set(filePath, texts);
    texts.users++;
    let released = false;
    const opened = texts;
    return {
      texts: opened,
      release: () => {
        if (released) return;
        released = true;
        opened.users--;
        this.letGoBeyondBound();
      },
    };
  }

  /** Whether texts of `filePath` are kept. */
  holds(filePath: string): boolean {
    return this.files.has(filePath);
  }

  private letGoBeyondBound(): void {
    let total = 0;
    for (const texts of this.files.values()) total += texts.characters;
    for (const [path, texts] of this.files) {
      if (total <= this.limit) return;
      if (texts.users > 0) continue;
      this.files.delete(path);
      total -= texts.characters;
    }
  }
}

/** The run's kept texts, shared by every PDF reader. */
export const keptPageTexts = new KeptTextsByFile();
