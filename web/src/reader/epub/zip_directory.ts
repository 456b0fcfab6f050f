// The names in a zip archive's central directory, read straight from its
// bytes, so that a book's files can be found without zip.js listing every
// file first. zip.js has no look-up by name: it makes a full entry (dates,
// extra fields, two decoded texts) for each file of the directory, about
// 10 µs a file, and a book's zip that carries 100,000 files beside its
// sections took a second to open before the engine read any of them.
// Here the directory is walked once, keeping where each name's record lies;
// zip.js then reads a wanted file through an archive of that one record
// (`oneFileTail`), and does all the unpacking as before.
//
// Only plain archives are read this way: one disk, no zip64 sizes in a
// file's record, the directory right before its end record(s), names in
// UTF-8 or printable ASCII without a Unicode path field. Anything else
// answers null and is left to zip.js's own reading of the whole directory.

const END_SIGNATURE = 0x06054b50;
const RECORD_SIGNATURE = 0x02014b50;
const END_LENGTH = 22;
const ZIP64_LOCATOR_SIGNATURE = 0x07064b50;
const ZIP64_LOCATOR_LENGTH = 20;
const ZIP64_END_SIGNATURE = 0x06064b50;
const ZIP64_END_LENGTH = 56;
const RECORD_LENGTH = 46;
/** The end record sits within its own length and the longest comment. */
const END_SEARCH = END_LENGTH + 0xffff;
const UTF8_FLAG = 0x800;
const UNICODE_PATH_FIELD = 0x7075;

/** Where one file's record lies in the directory, and what it declares. */
export interface DirectoryRecord {
  start: number;
  length: number;
  uncompressedSize: number;
}

export interface ZipDirectory {
  /** The directory's bytes, as read from the archive. */
  bytes: Uint8Array<ArrayBuffer>;
  /** Its offset in the archive. */
  offset: number;
  /** Each name's record; a name listed twice keeps its last. */
  records: Map<string, DirectoryRecord>;
}

const utf8 = new TextDecoder();

/** Printable ASCII reads the same in UTF-8 and in the old DOS code page
 * (cp437) that zip.js reads names without the UTF-8 flag in; control
 * characters and the rest do not. */
function isPrintableAscii(bytes: Uint8Array): boolean {
  for (const byte of bytes) if (byte < 0x20 || byte > 0x7e) return false;
  return true;
}

function hasField(view: DataView, start: number, end: number, id: number): boolean {
  for (let at = start; at + 4 <= end; at += 4 + view.getUint16(at + 2, true)) {
    if (view.getUint16(at, true) === id) return true;
  }
  return false;
}

async function bytesOf(file: Blob, start: number, end: number): Promise<Uint8Array<ArrayBuffer>> {
  return new Uint8Array(await file.slice(start, end).arrayBuffer());
}

/** The directory of `file`, or null when it is not a plain archive as
 * above. `pace` is asked after each record and may hold the walk for a
 * task. */
export async function readZipDirectory(file: Blob, pace: () => Promise<void> | undefined): Promise<ZipDirectory | null> {
  if (file.size < END_LENGTH) return null;
  const tailStart = Math.max(0, file.size - END_SEARCH);
  const tail = await bytesOf(file, tailStart, file.size);
  const tailView = new DataView(tail.buffer);
  let end = -1;
  for (let at = tail.length - END_LENGTH; at >= 0; at--) {
    if (tailView.getUint32(at, true) === END_SIGNATURE) {
      end = at;
      break;
    }
  }
  if (end < 0) return null;
  const disk = tailView.getUint16(end + 4, true);
  const directoryDisk = tailView.getUint16(end + 6, true);
  let size = tailView.getUint32(end + 12, true);
  let offset = tailView.getUint32(end + 16, true);
  let directoryEnd = tailStart + end;
  if (disk !== 0 || directoryDisk !== 0) return null;
  // An archive of more than 65,535 files (or of 4 GB) carries its sizes in
  // a zip64 end record, found through a locator right before the end record.
  if (end >= ZIP64_LOCATOR_LENGTH && tailView.getUint32(end - ZIP64_LOCATOR_LENGTH, true) === ZIP64_LOCATOR_SIGNATURE) {
    const at = Number(tailView.getBigUint64(end - ZIP64_LOCATOR_LENGTH + 8, true));
    const record = new DataView((await bytesOf(file, at, at + ZIP64_END_LENGTH)).buffer);
    if (record.byteLength < ZIP64_END_LENGTH || record.getUint32(0, true) !== ZIP64_END_SIGNATURE) return null;
    if (record.getUint32(16, true) !== 0 || record.getUint32(20, true) !== 0) return null;
    size = Number(record.getBigUint64(40, true));
    offset = Number(record.getBigUint64(48, true));
    directoryEnd = at;
  }
  // The one-file archive names the directory's offset in 32 bits.
  if (offset + size !== directoryEnd || offset >= 0xffffffff) return null;

  const bytes = await bytesOf(file, offset, offset + size);
  const view = new DataView(bytes.buffer);
  const records = new Map<string, DirectoryRecord>();
  // Records are read to the directory's end, whatever the end record's
  // count of 16 bits says: some writers let it wrap past 65,535 files.
  let at = 0;
  while (at < bytes.length) {
    if (at + RECORD_LENGTH > bytes.length || view.getUint32(at, true) !== RECORD_SIGNATURE) return null;
    const flags = view.getUint16(at + 8, true);
    const compressedSize = view.getUint32(at + 20, true);
    const uncompressedSize = view.getUint32(at + 24, true);
    const nameLength = view.getUint16(at + 28, true);
    const extraLength = view.getUint16(at + 30, true);
    const commentLength = view.getUint16(at + 32, true);
    const localOffset = view.getUint32(at + 42, true);
    const nameStart = at + RECORD_LENGTH;
    const length = RECORD_LENGTH + nameLength + extraLength + commentLength;
    if (at + length > bytes.length) return null;
    if (compressedSize === 0xffffffff || uncompressedSize === 0xffffffff || localOffset === 0xffffffff) return null;
    const name = bytes.subarray(nameStart, nameStart + nameLength);
    if (hasField(view, nameStart + nameLength, nameStart + nameLength + extraLength, UNICODE_PATH_FIELD)) return null;
    if (!(flags & UTF8_FLAG) && !isPrintableAscii(name)) return null;
    records.set(utf8.decode(name), { start: at, length, uncompressedSize });
    at += length;
    const pause = pace();
    if (pause) await pause;
  }
  return { bytes, offset, records };
}

/** What follows the original bytes up to the directory in an archive
 * holding the one file of `record`: its record alone and an end record
 * naming that one. The file's data stays where it is, among those bytes. */
export function oneFileTail(directory: ZipDirectory, record: DirectoryRecord): Uint8Array<ArrayBuffer> {
  const tail = new Uint8Array(record.length + END_LENGTH);
  tail.set(directory.bytes.subarray(record.start, record.start + record.length));
  const view = new DataView(tail.buffer);
  const end = record.length;
  view.setUint32(end, END_SIGNATURE, true);
  view.setUint16(end + 8, 1, true);
  view.setUint16(end + 10, 1, true);
  view.setUint32(end + 12, record.length, true);
  view.setUint32(end + 16, directory.offset, true);
  return tail;
}
