import { strToU8, zipSync } from "fflate";
import { describe, expect, it } from "vitest";
import { BookFileTooLargeError, boundedLoader, listArchive, openBookArchive, type ArchiveEntry } from "./book_archive";

const LIMIT = 1024 * 1024;

/** Writes `size` over the uncompressed size of every file of `zip`, in its
 * local headers and its directory: an archive that lies about its files. */
function declaringSize(zip: Uint8Array, size: number): Uint8Array<ArrayBuffer> {
  const out = new Uint8Array(zip);
  const view = new DataView(out.buffer);
  for (let at = 0; at + 46 <= out.length; at++) {
    const signature = view.getUint32(at, true);
    if (signature === 0x04034b50) view.setUint32(at + 22, size, true);
    if (signature === 0x02014b50) view.setUint32(at + 24, size, true);
  }
  return out;
}

function loaderOf(files: Record<string, Uint8Array>, limit = LIMIT) {
  return openBookArchive(new Blob([zipSync(files, { level: 9 })]), { limit });
}

describe("boundedLoader", () => {
  it("reads a file as text and as a blob of its type, and a missing one as null", async () => {
    const loader = await loaderOf({ "OEBPS/a.xhtml": strToU8("<p>caf\u00e9</p>"), "OEBPS/i.png": new Uint8Array([1, 2, 3]) });
    expect(await loader.loadText("OEBPS/a.xhtml")).toBe("<p>caf\u00e9</p>");
    const blob = await loader.loadBlob("OEBPS/i.png", "image/png");
    expect(blob?.type).toBe("image/png");
    expect([...new Uint8Array(await blob!.arrayBuffer())]).toEqual([1, 2, 3]);
    expect(await loader.loadText("OEBPS/none.xhtml")).toBeNull();
    expect(loader.getSize("OEBPS/i.png")).toBe(3);
  });

  it("stops a file that inflates past the bound although its header declares a few bytes", async () => {
    const bomb = strToU8(" ".repeat(LIMIT * 3));
    const zip = declaringSize(zipSync({ "OEBPS/c1.xhtml": bomb, "OEBPS/c2.xhtml": strToU8("<p>fine</p>") }, { level: 9 }), 12);
    const loader = await openBookArchive(new Blob([zip]), { limit: LIMIT });
    await expect(loader.loadText("OEBPS/c1.xhtml")).rejects.toThrow(BookFileTooLargeError);
    await expect(loader.loadBlob("OEBPS/c1.xhtml")).rejects.toThrow("OEBPS/c1.xhtml in the book's file unpacks to more than 1 MB");
    expect(await loader.loadText("OEBPS/c2.xhtml")).toBe("<p>fine</p>");
  });

  it("refuses a file that declares more than the bound without reading it", async () => {
    let read = false;
    const entry: ArchiveEntry = {
      filename: "OEBPS/huge.xhtml",
      uncompressedSize: 4 * 1024 ** 3,
      getData: async () => {
        read = true;
      },
    };
    await expect(boundedLoader([entry], LIMIT).loadText("OEBPS/huge.xhtml")).rejects.toThrow(BookFileTooLargeError);
    expect(read).toBe(false);
  });

  it("reads a name the directory lists twice as its last file", async () => {
    const first = await listArchive(new Blob([zipSync({ "a.txt": strToU8("first") })]));
    const second = await listArchive(new Blob([zipSync({ "a.txt": strToU8("second") })]));
    const loader = boundedLoader([...first, ...second]);
    expect(await loader.loadText("a.txt")).toBe("second");
  });
});

/** `zip` behind `prefix` and with `comment` as the archive's comment. */
function reshaped(zip: Uint8Array, { prefix = 0, comment = "" } = {}): Uint8Array<ArrayBuffer> {
  const tail = strToU8(comment);
  const out = new Uint8Array(prefix + zip.length + tail.length);
  out.set(zip, prefix);
  out.set(tail, prefix + zip.length);
  new DataView(out.buffer).setUint16(prefix + zip.length - 2, tail.length, true);
  return out;
}

describe("openBookArchive", () => {
  const files = { mimetype: strToU8("application/epub+zip"), "OEBPS/caf\u00e9.xhtml": strToU8("<p>caf\u00e9</p>"), "OEBPS/i.png": new Uint8Array([1, 2, 3]) };

  it.each([
    ["a plain archive", reshaped(zipSync(files))],
    ["an archive with a comment", reshaped(zipSync(files), { comment: "made by hand" })],
    ["an archive behind other bytes (read by zip.js's listing)", reshaped(zipSync(files), { prefix: 100 })],
  ])("reads every file of %s by its name", async (_, bytes) => {
    const loader = await openBookArchive(new Blob([bytes]));
    expect(await loader.loadText("mimetype")).toBe("application/epub+zip");
    expect(await loader.loadText("OEBPS/caf\u00e9.xhtml")).toBe("<p>caf\u00e9</p>");
    expect([...new Uint8Array(await (await loader.loadBlob("OEBPS/i.png"))!.arrayBuffer())]).toEqual([1, 2, 3]);
    expect(loader.getSize("OEBPS/i.png")).toBe(3);
    expect(await loader.loadText("OEBPS/none.xhtml")).toBeNull();
    expect(loader.getSize("OEBPS/none.xhtml")).toBe(0);
  });

  it("rejects what is no zip archive as zip.js does", async () => {
    await expect(openBookArchive(new Blob([strToU8("PK\u0003\u0004 not really a zip at all")]))).rejects.toThrow();
  });

  it("gives the page back while it reads a long directory", async () => {
    const many: Record<string, Uint8Array> = {};
    for (let i = 0; i < 3000; i++) many[`OEBPS/extra/f${i}.txt`] = strToU8(`file ${i}`);
    let asked = 0;
    let waited = 0;
    const pace = () => (++asked % 500 === 0 ? Promise.resolve().then(() => void waited++) : undefined);
    const loader = await openBookArchive(new Blob([zipSync(many)]), { pace });
    expect([asked, waited]).toEqual([3000, 6]);
    expect(await loader.loadText("OEBPS/extra/f2999.txt")).toBe("file 2999");
  });
});
