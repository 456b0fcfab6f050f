import { strToU8, zipSync } from "fflate";
import { describe, expect, it } from "vitest";
import { readZipDirectory } from "./zip_directory";

const noPause = () => undefined;

/** `zip` with every directory record's flags cleared (no UTF-8 flag). */
function withoutUtf8Flag(zip: Uint8Array): Uint8Array<ArrayBuffer> {
  const out = new Uint8Array(zip);
  const view = new DataView(out.buffer);
  for (let at = 0; at + 46 <= out.length; at++) if (view.getUint32(at, true) === 0x02014b50) view.setUint16(at + 8, 0, true);
  return out;
}

function behind(zip: Uint8Array, prefix: number): Uint8Array<ArrayBuffer> {
  const out = new Uint8Array(prefix + zip.length);
  out.set(zip, prefix);
  return out;
}

/** The end record's offset in `zip` (no comment). */
const endOf = (zip: Uint8Array) => zip.length - 22;

/** `zip` with its end record counting `count` files. */
function counting(zip: Uint8Array, count: number): Uint8Array<ArrayBuffer> {
  const out = new Uint8Array(zip);
  const view = new DataView(out.buffer);
  view.setUint16(endOf(out) + 8, count, true);
  view.setUint16(endOf(out) + 10, count, true);
  return out;
}

/** `zip` with a zip64 end record and its locator before the end record,
 * which then holds only the "see zip64" values. */
function asZip64(zip: Uint8Array): Uint8Array<ArrayBuffer> {
  const end = endOf(zip);
  const plain = new DataView(zip.buffer, zip.byteOffset, zip.byteLength);
  const [count, size, offset] = [plain.getUint16(end + 10, true), plain.getUint32(end + 12, true), plain.getUint32(end + 16, true)];
  const out = new Uint8Array(zip.length + 56 + 20);
  out.set(zip.subarray(0, end));
  const view = new DataView(out.buffer);
  view.setUint32(end, 0x06064b50, true);
  view.setBigUint64(end + 4, 44n, true);
  view.setBigUint64(end + 24, BigInt(count), true);
  view.setBigUint64(end + 32, BigInt(count), true);
  view.setBigUint64(end + 40, BigInt(size), true);
  view.setBigUint64(end + 48, BigInt(offset), true);
  view.setUint32(end + 56, 0x07064b50, true);
  view.setBigUint64(end + 64, BigInt(end), true);
  view.setUint32(end + 72, 1, true);
  const last = end + 76;
  view.setUint32(last, 0x06054b50, true);
  view.setUint16(last + 8, 0xffff, true);
  view.setUint16(last + 10, 0xffff, true);
  view.setUint32(last + 12, 0xffffffff, true);
  view.setUint32(last + 16, 0xffffffff, true);
  return out;
}

describe("readZipDirectory", () => {
  const plain = zipSync({ "a.txt": strToU8("a"), "dir/caf\u00e9.txt": strToU8("b") });

  it("finds each name's record and declared size in a plain archive", async () => {
    const directory = await readZipDirectory(new Blob([plain]), noPause);
    expect([...directory!.records.keys()]).toEqual(["a.txt", "dir/caf\u00e9.txt"]);
    expect(directory!.records.get("dir/caf\u00e9.txt")!.uncompressedSize).toBe(1);
  });

  it.each([
    ["an end record whose count has wrapped (past 65,535 files)", counting(plain, 1)],
    ["its sizes in a zip64 end record", asZip64(plain)],
  ])("reads every record of an archive with %s", async (_, bytes) => {
    const directory = await readZipDirectory(new Blob([bytes]), noPause);
    expect([...directory!.records.keys()]).toEqual(["a.txt", "dir/caf\u00e9.txt"]);
  });

  it.each([
    ["bytes before the archive", behind(plain, 7)],
    ["a name outside printable ASCII without the UTF-8 flag", withoutUtf8Flag(plain)],
    ["a cut archive", plain.subarray(0, plain.length - 30)],
    ["no archive", strToU8("not a zip")],
  ])("leaves an archive with %s to zip.js", async (_, bytes) => {
    expect(await readZipDirectory(new Blob([bytes]), noPause)).toBeNull();
  });
});
