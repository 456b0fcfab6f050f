// The parts of the foliate e-book engine this page uses (it ships no types).
declare module "foliate-js/view.js" {
  export interface FoliateSection {
    id?: string;
    /** The section's place in the package, as CFIs begin. */
    cfi?: string;
    linear?: string;
    /** The byte size of its file in the archive; 0 when the file is absent. */
    size?: number;
    createDocument?: () => Promise<Document>;
    /** The book path a reference made in this section names. */
    resolveHref?: (href: string) => string;
  }
  export interface FoliateTocItem {
    label?: string;
    href?: string;
    subitems?: FoliateTocItem[];
  }
  export type LanguageMap = string | Record<string, string>;
  export interface FoliateBook {
    sections: FoliateSection[];
    toc?: FoliateTocItem[];
    metadata?: {
      title?: LanguageMap;
      author?: unknown;
      language?: string | string[];
    };
    getCover?: () => Promise<Blob | null>;
    transformTarget?: EventTarget;
    splitTOCHref?: (href: string) => unknown;
    /** The text of a file of the archive, by its path; null when absent. */
    loadText?: (path: string) => Promise<string | null>;
    /** The bytes of a file of the archive, by its path; null when absent. */
    loadBlob?: (path: string) => Promise<Blob | null>;
    /** The section a book-relative href names; null when no file of the
     * package has its path. */
    resolveHref?: (href: string) => { index: number } | null;
    resources?: {
      getItemByHref(path: string): { mediaType?: string } | undefined;
      manifest?: { href?: string; mediaType?: string }[];
    };
  }
  export function makeBook(file: File | string): Promise<FoliateBook>;
}

declare module "foliate-js/epub.js" {
  import type { FoliateBook } from "foliate-js/view.js";
  /** Built from a loader of the archive's files (book_archive.ts). */
  export class EPUB {
    constructor(loader: object);
    init(): Promise<FoliateBook>;
  }
}

declare module "foliate-js/vendor/zip.js" {
  export function configure(options: { useWebWorkers?: boolean }): void;
  export class BlobReader {
    constructor(blob: Blob);
    size: number;
    readUint8Array(index: number, length: number): Promise<Uint8Array>;
  }
  export class ZipReader {
    constructor(reader: BlobReader);
    getEntries(): Promise<unknown[]>;
    /** The directory's entries one at a time; `decodeText` may decode a
     * name or comment (answering undefined leaves it to zip.js). */
    getEntriesGenerator(options?: { decodeText?: (bytes: Uint8Array, encoding: string) => string | undefined }): AsyncGenerator<unknown>;
  }
}

declare module "foliate-js/progress.js" {
  /** Which Contents entry holds a place (contents_place.ts). */
  export class TOCProgress {
    getProgress(index: number, range?: Range | null): unknown;
  }
}

declare module "foliate-js/overlayer.js" {
  type Draw = (rects: unknown, options?: unknown) => SVGElement;
  export const Overlayer: { highlight: Draw; outline: Draw; underline: Draw };
}

declare module "foliate-js/epubcfi.js" {
  export function fromRange(range: Range): string;
  export function joinIndir(...parts: string[]): string;
  export const fake: { fromIndex(index: number): string };
}
