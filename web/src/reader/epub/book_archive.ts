// Reading the files of an e-book's zip archive for the engine, within a
// bound. An archive is outside input and says itself how large each file
// unpacks to, truthfully or not: a few kilobytes of a "zip bomb" inflate to
// gigabytes, which the engine's own reader would gather in memory until the
// page's process is killed. Here a file that declares more than the bound
// is refused before it is read, and one that keeps inflating past it is
// stopped there, whatever its header said.
import { taskSlices } from "../../lib/task_slices";
import { oneFileTail, readZipDirectory, type DirectoryRecord, type ZipDirectory } from "./zip_directory";

/** The most one file of a book may unpack to: many times a long chapter or
 * a large picture, far below what the page's memory holds. */
export const MAX_BOOK_FILE_BYTES = 64 * 1024 * 1024;

export class BookFileTooLargeError extends Error {
  constructor(name: string, limit: number) {
    super(`${name} in the book's file unpacks to more than ${Math.round(limit / (1024 * 1024))} MB`);
    this.name = "BookFileTooLargeError";
  }
}

/** One file of the archive as this reader needs it (zip.js's entry). */
export interface ArchiveEntry {
  filename: string;
  uncompressedSize?: number;
  directory?: boolean;
  getData?(writer: WritableStream<Uint8Array<ArrayBuffer>>, options?: unknown): Promise<unknown>;
}

/** What the engine's EPUB reads the archive through. */
export interface BookLoader {
  loadText(name: string): Promise<string | null>;
  loadBlob(name: string, type?: string): Promise<Blob | null>;
  getSize(name: string): number;
}

/** How a loader finds a file of the archive: its entry (null when the
 * archive has no such file) and its declared size (0 when none). */
interface FileLookup {
  find(name: string): Promise<ArchiveEntry | null>;
  size(name: string): number;
}

const usable = (entry: ArchiveEntry | undefined | null) => (entry && !entry.directory && entry.getData ? entry : null);

/** The unpacked bytes of `entry`, refused past `limit`. */
async function unpack(entry: ArchiveEntry, limit: number): Promise<Uint8Array<ArrayBuffer>[]> {
  if ((entry.uncompressedSize ?? 0) > limit) throw new BookFileTooLargeError(entry.filename, limit);
  const chunks: Uint8Array<ArrayBuffer>[] = [];
  let total = 0;
  const tooLarge = new BookFileTooLargeError(entry.filename, limit);
  let stopped = false;
  const sink = new WritableStream<Uint8Array<ArrayBuffer>>({
    write(chunk) {
      total += chunk.byteLength;
      if (total > limit) {
        stopped = true;
        chunks.length = 0;
        throw tooLarge;
      }
      chunks.push(chunk);
    },
  });
  try {
    await entry.getData!(sink);
  } catch (error) {
    throw stopped ? tooLarge : error;
  }
  if (stopped) throw tooLarge;
  return chunks;
}

/** A loader over `entries` (as the archive's directory lists them; a name
 * listed twice reads as its last entry, as the engine's own loader does). */
export function boundedLoader(entries: ArchiveEntry[], limit: number = MAX_BOOK_FILE_BYTES): BookLoader {
  const byName = new Map(entries.map((entry) => [entry.filename, entry]));
  return loaderOver({ find: async (name) => usable(byName.get(name)), size: (name) => byName.get(name)?.uncompressedSize ?? 0 }, limit);
}

function loaderOver({ find, size }: FileLookup, limit: number): BookLoader {
  // A file found too large is refused at once afterwards: inflating it to
  // the bound again would take seconds each time the engine asks.
  const refused = new Set<string>();
  const read = async (entry: ArchiveEntry) => {
    if (refused.has(entry.filename)) throw new BookFileTooLargeError(entry.filename, limit);
    try {
      return await unpack(entry, limit);
    } catch (error) {
      if (error instanceof BookFileTooLargeError) refused.add(entry.filename);
      throw error;
    }
  };
  return {
    async loadText(name) {
      const entry = await find(name);
      if (!entry) return null;
      return new Blob(await read(entry)).text();
    },
    async loadBlob(name, type) {
      const entry = await find(name);
      if (!entry) return null;
      return new Blob(await read(entry), type ? { type } : {});
    },
    getSize: size,
  };
}

/** Names of the archive's files as zip.js decodes them, with one decoder
 * for all: zip.js makes a decoder for each name and each comment, a cost
 * that a directory of 100,000 files pays 200,000 times. A name in the old
 * DOS code page (cp437) that is plain ASCII reads the same either way; any
 * other is left to zip.js (answering undefined). */
const utf8 = new TextDecoder();
function decodeText(bytes: Uint8Array, encoding: string): string | undefined {
  if (encoding.trim().toLowerCase() === "utf-8") return utf8.decode(bytes);
  for (const byte of bytes) if (byte >= 0x80) return undefined;
  return utf8.decode(bytes);
}

type ZipModule = typeof import("foliate-js/vendor/zip.js");

async function zipModule(): Promise<ZipModule> {
  const zip = await import("foliate-js/vendor/zip.js");
  zip.configure({ useWebWorkers: false });
  return zip;
}

/** Every file of the archive in `file` as zip.js lists them, its directory
 * read entry by entry; the page is given back between short runs of
 * entries (`pace`). */
export async function listArchive(file: Blob, pace: () => Promise<void> | undefined = taskSlices()): Promise<ArchiveEntry[]> {
  const { ZipReader, BlobReader } = await zipModule();
  const entries: ArchiveEntry[] = [];
  for await (const entry of new ZipReader(new BlobReader(file)).getEntriesGenerator({ decodeText })) {
    entries.push(entry as ArchiveEntry);
    const pause = pace();
    if (pause) await pause;
  }
  return entries;
}

/** A zip.js reader of the archive holding the one file of `record`: the
 * bytes of `file` up to its directory, then the record and an end record
 * from memory. zip.js reads the end and the record first, then the file's
 * header and data; only those two go to the file, as when zip.js read it
 * through its own listing. */
function oneFileReader({ BlobReader }: ZipModule, file: Blob, directory: ZipDirectory, record: DirectoryRecord) {
  const head = directory.offset;
  const tail = oneFileTail(directory, record);
  const reader = new BlobReader(file);
  const readFile = reader.readUint8Array.bind(reader);
  return Object.assign(reader, {
    size: head + tail.length,
    async readUint8Array(index: number, length: number): Promise<Uint8Array> {
      const end = index + length;
      if (end <= head) return readFile(index, length);
      const fromTail = tail.slice(Math.max(0, index - head), end - head);
      if (index >= head) return fromTail;
      const joined = new Uint8Array(length);
      joined.set(await readFile(index, head - index));
      joined.set(fromTail, head - index);
      return joined;
    },
  });
}

/** Files found through the directory's records, each read by zip.js from
 * an archive of its record alone, once. */
function directoryLookup(file: Blob, directory: ZipDirectory, zip: ZipModule): FileLookup {
  const made = new Map<string, Promise<ArchiveEntry | null>>();
  return {
    find(name) {
      const record = directory.records.get(name);
      if (!record) return Promise.resolve(null);
      let entry = made.get(name);
      if (!entry) {
        entry = new zip.ZipReader(oneFileReader(zip, file, directory, record))
          .getEntriesGenerator({ decodeText })
          .next()
          .then(({ value }) => {
            const only = value as ArchiveEntry | undefined;
            return only?.filename === name ? usable(only) : null;
          });
        made.set(name, entry);
      }
      return entry;
    },
    size: (name) => directory.records.get(name)?.uncompressedSize ?? 0,
  };
}

export interface ArchiveOptions {
  /** Asked after each file of the directory; may hold the reading for a task. */
  pace?: () => Promise<void> | undefined;
  limit?: number;
}

/** The loader of the zip archive in `file`. A plain archive's directory is
 * walked for its names alone (zip_directory.ts), any other is listed by
 * zip.js; either way the page is given back every few milliseconds, so a
 * directory of many thousands of files does not hold it. */
export async function openBookArchive(file: Blob, { pace = taskSlices(), limit = MAX_BOOK_FILE_BYTES }: ArchiveOptions = {}): Promise<BookLoader> {
  const [zip, directory] = await Promise.all([zipModule(), readZipDirectory(file, pace)]);
  if (directory) return loaderOver(directoryLookup(file, directory, zip), limit);
  return boundedLoader(await listArchive(file, pace), limit);
}
