// Small documents made at test time for the library tests: valid PDFs
// written out by hand (with a correct cross-reference table) and a minimal
// EPUB zipped with fflate.
import { mkdtempSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { deflateSync } from "node:zlib";
import { strToU8, zipSync } from "fflate";

/** A fresh folder for one test's files. */
export function fixtureDir() {
  return mkdtempSync(join(tmpdir(), "stackmere-library-fixtures-"));
}

/** A PDF literal string of `text`, its backslashes and brackets escaped. */
export function pdfString(text) {
  return "(" + text.replace(/[\\()]/g, (c) => "\\" + c) + ")";
}

/** The bytes of a PDF file of `objects` (object n at index n, index 0
 * unused) with its cross-reference table; `trailer` is what the trailer
 * dictionary holds besides /Size. */
export function serializePdf(objects, trailer) {
  let body = "%PDF-1.4\n";
  const offsets = [];
  for (let id = 1; id < objects.length; id++) {
    offsets[id] = Buffer.byteLength(body, "latin1");
    body += `${id} 0 obj\n${objects[id]}\nendobj\n`;
  }
  const xrefAt = Buffer.byteLength(body, "latin1");
  body += `xref\n0 ${objects.length}\n0000000000 65535 f \n`;
  for (let id = 1; id < objects.length; id++) body += `${String(offsets[id]).padStart(10, "0")} 00000 n \n`;
  body += `trailer\n<< /Size ${objects.length} ${trailer} >>\nstartxref\n${xrefAt}\n%%EOF\n`;
  return Buffer.from(body, "latin1");
}

/** The bytes of a PDF with `pages` pages, each showing `text` (which also
 * makes the content, and so the hash, unique), and optional Title and
 * Author in its document information. */
export function pdfBytes({ text, pages = 1, title, author }) {
  const objects = [];
  const pageIds = [];
  // 1 catalog, 2 pages, 3 font, then a page and its content per page, then info.
  objects[1] = "<< /Type /Catalog /Pages 2 0 R >>";
  objects[3] = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";
  for (let i = 0; i < pages; i++) {
    const pageId = 4 + i * 2;
    const contentId = pageId + 1;
    pageIds.push(pageId);
    const stream = `BT /F1 24 Tf 60 700 Td ${pdfString(`${text} - page ${i + 1}`)} Tj ET\n0.24 0.35 0.5 rg 60 420 480 200 re f`;
    objects[pageId] =
      `<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >> /Contents ${contentId} 0 R >>`;
    objects[contentId] = `<< /Length ${Buffer.byteLength(stream, "latin1")} >>\nstream\n${stream}\nendstream`;
  }
  objects[2] = `<< /Type /Pages /Kids [${pageIds.map((id) => `${id} 0 R`).join(" ")}] /Count ${pages} >>`;
  const infoId = objects.length;
  const info = [title !== undefined ? `/Title ${pdfString(title)}` : "", author !== undefined ? `/Author ${pdfString(author)}` : ""];
  objects[infoId] = `<< ${info.join(" ")} >>`;

  return serializePdf(objects, `/Root 1 0 R /Info ${infoId} 0 R`);
}

/** The bytes of a one-chapter EPUB. */
export function epubBytes({ title, text }) {
  const files = {
    mimetype: [strToU8("application/epub+zip"), { level: 0 }],
    "META-INF/container.xml": strToU8(
      '<?xml version="1.0"?><container version="1.0" xmlns="urn:oasis:names:tc:opendocument:xmlns:container">' +
        '<rootfiles><rootfile full-path="OEBPS/content.opf" media-type="application/oebps-package+xml"/></rootfiles></container>',
    ),
    "OEBPS/content.opf": strToU8(
      '<?xml version="1.0"?><package xmlns="http://www.idpf.org/2007/opf" version="3.0" unique-identifier="id">' +
        `<metadata xmlns:dc="http://purl.org/dc/elements/1.1/"><dc:identifier id="id">${text}</dc:identifier>` +
        `<dc:title>${title}</dc:title><dc:language>en</dc:language></metadata>` +
        '<manifest><item id="c1" href="c1.xhtml" media-type="application/xhtml+xml"/></manifest>' +
        '<spine><itemref idref="c1"/></spine></package>',
    ),
    "OEBPS/c1.xhtml": strToU8(
      `<?xml version="1.0"?><html xmlns="http://www.w3.org/1999/xhtml"><head><title>${title}</title></head><body><p>${text}</p></body></html>`,
    ),
  };
  return Buffer.from(zipSync(files));
}

/** Writes `bytes` as `name` in `dir`; answers the path. */
export function writeFixture(dir, name, bytes) {
  const path = join(dir, name);
  writeFileSync(path, bytes);
  return path;
}

let counter = 0;
/** Text no other fixture of this run holds. */
export function uniqueText(label) {
  counter += 1;
  return `${label} ${process.pid}-${Date.now()}-${counter}`;
}

// A small valid PNG, made without any image library (a reader that checks
// the compressed data's checksums, as WebKit's does, shows nothing of a PNG
// whose checksums are wrong).
const CRC_TABLE = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});

function crc32(bytes) {
  let c = 0xffffffff;
  for (const b of bytes) c = CRC_TABLE[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function chunk(type, data) {
  const head = Buffer.alloc(8);
  head.writeUInt32BE(data.length, 0);
  head.write(type, 4, "latin1");
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), data])), 0);
  return Buffer.concat([head, data, crc]);
}

/** A `width` × `height` PNG of one colour with a darker band. */
export function pngBytes(width, height, [r, g, b]) {
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header.set([8, 2, 0, 0, 0], 8); // 8-bit RGB
  const rows = Buffer.alloc((width * 3 + 1) * height);
  for (let y = 0; y < height; y++) {
    const band = y > height * 0.3 && y < height * 0.45 ? 0.6 : 1;
    for (let x = 0; x < width; x++) rows.set([r * band, g * band, b * band], y * (width * 3 + 1) + 1 + x * 3);
  }
  const signature = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
  return Buffer.concat([signature, chunk("IHDR", header), chunk("IDAT", deflateSync(rows)), chunk("IEND", Buffer.alloc(0))]);
}
