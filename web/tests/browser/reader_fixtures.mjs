// Documents made at test time for the reader tests: a small PDF writer
// (pages of any size and rotation, lines of text, filled figures, an
// outline) and an EPUB builder whose sections may carry hostile content,
// and a text selection made on the PDF text layers.
import { strToU8, zipSync } from "fflate";
import { WAIT_BOUND_MS } from "./harness.mjs";
import { fixtureDir, pdfString, serializePdf, writeFixture } from "./library_fixtures.mjs";

/** A 2 × 2 red PNG, for books that show pictures. */
export const TINY_PNG = Buffer.from(
  "iVBORw0KGgoAAAANSUhEUgAAAAIAAAACCAIAAAD91JpzAAAAFklEQVR4nGP4z8DAwMDAxMDAwMDAAAANHQEDasKb6QAAAABJRU5ErkJggg==",
  "base64",
);

/** Imports `bytes` as `name` straight through the backend and answers
 * {document, notebook}: the document and the notebook it opens in. */
export async function importInNotebook(app, name, bytes) {
  const path = writeFixture(fixtureDir(), name, bytes);
  const [{ document }] = await app.invoke("import_documents", { paths: [path] });
  const notebook = await app.invoke("resolve_document_notebook", { documentId: document.id });
  return { document, notebook };
}

/** Polls `check` every 100 ms until it answers something truthy (for at
 * most `seconds`, by default the harness's bound), and answers that. */
export async function waitFor(check, what, { seconds = WAIT_BOUND_MS / 1000 } = {}) {
  for (const started = Date.now(); ; ) {
    const value = await check();
    if (value) return value;
    if (Date.now() - started > seconds * 1000) break;
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  throw new Error(`timed out waiting for ${what}`);
}

/** Waits until the book's stored reading position lies in spine step `step`
 * (the CFI's step: 2 for the first section, 4 for the second, …). */
export function storedSpineStep(app, opened, step) {
  return waitFor(async () => {
    const docs = await app.invoke("list_notebook_documents", { notebookId: opened.notebook.id });
    const position = docs.find((d) => d.id === opened.document.id)?.readingPosition;
    return position && JSON.parse(position).cfi?.startsWith(`epubcfi(/6/${step}!`);
  }, `the position in spine step ${step}`);
}

/** Selects from the start of `fromText` to the end of `toText` on the text
 * layers and releases the mouse, as a drag would. */
export async function selectText(page, fromText, toText) {
  await page.evaluate(
    ([from, to]) => {
      const spans = [...document.querySelectorAll(".textLayer span")];
      const a = spans.find((s) => s.textContent.includes(from));
      const b = spans.find((s) => s.textContent.includes(to));
      const range = document.createRange();
      const ta = a.firstChild;
      const tb = b.firstChild;
      range.setStart(ta, ta.data.indexOf(from));
      range.setEnd(tb, tb.data.indexOf(to) + to.length);
      const selection = window.getSelection();
      selection.removeAllRanges();
      selection.addRange(range);
      b.dispatchEvent(new MouseEvent("mouseup", { bubbles: true }));
    },
    [fromText, toText],
  );
}

/**
 * The bytes of a PDF. `pages`: list of {width = 612, height = 792, rotate,
 * lines: [text…] (set from the top, 28 points apart), figure: true to draw a
 * filled box in the lower half}. `outline`: list of {title, page (1-based),
 * children}.
 */
export function buildPdf({ pages, outline = [] }) {
  const objects = [null];
  const add = (body) => objects.push(body) - 1;
  const catalog = add(null);
  const pagesId = add(null);
  const font = add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  const pageIds = [];
  for (const spec of pages) {
    const width = spec.width ?? 612;
    const height = spec.height ?? 792;
    let stream = "";
    (spec.lines ?? []).forEach((line, i) => {
      stream += `BT /F1 16 Tf 60 ${height - 80 - i * 28} Td ${pdfString(line)} Tj ET\n`;
    });
    if (spec.figure) stream += `0.2 0.4 0.7 rg 120 ${Math.round(height * 0.15)} ${width - 240} ${Math.round(height * 0.3)} re f\n`;
    const content = add(`<< /Length ${Buffer.byteLength(stream, "latin1")} >>\nstream\n${stream}endstream`);
    const rotate = spec.rotate ? ` /Rotate ${spec.rotate}` : "";
    pageIds.push(
      add(`<< /Type /Page /Parent ${pagesId} 0 R /MediaBox [0 0 ${width} ${height}]${rotate} /Resources << /Font << /F1 ${font} 0 R >> >> /Contents ${content} 0 R >>`),
    );
  }
  objects[pagesId] = `<< /Type /Pages /Kids [${pageIds.map((id) => `${id} 0 R`).join(" ")}] /Count ${pageIds.length} >>`;

  let outlinesRef = "";
  if (outline.length > 0) {
    const root = add(null);
    const build = (items, parent) => {
      const ids = items.map(() => add(null));
      items.forEach((item, i) => {
        const kids = item.children?.length ? build(item.children, ids[i]) : null;
        const links = [
          `/Title ${pdfString(item.title)}`,
          `/Parent ${parent} 0 R`,
          `/Dest [${pageIds[item.page - 1]} 0 R /XYZ null null null]`,
          i > 0 ? `/Prev ${ids[i - 1]} 0 R` : "",
          i + 1 < ids.length ? `/Next ${ids[i + 1]} 0 R` : "",
          kids ? `/First ${kids[0]} 0 R /Last ${kids.at(-1)} 0 R /Count ${kids.length}` : "",
        ];
        objects[ids[i]] = `<< ${links.filter(Boolean).join(" ")} >>`;
      });
      return ids;
    };
    const top = build(outline, root);
    objects[root] = `<< /Type /Outlines /First ${top[0]} 0 R /Last ${top.at(-1)} 0 R /Count ${top.length} >>`;
    outlinesRef = ` /Outlines ${root} 0 R /PageMode /UseOutlines`;
  }
  objects[catalog] = `<< /Type /Catalog /Pages ${pagesId} 0 R${outlinesRef} >>`;

  return serializePdf(objects, `/Root ${catalog} 0 R`);
}

/** Lines of page text that name their page, so tests can find them. */
export function pageLines(tag, page, count = 20) {
  return Array.from({ length: count }, (_, i) => `${tag} page ${page} line ${i + 1} alpha beta gamma`);
}

/**
 * The bytes of an EPUB. `sections`: list of {id, title, body (XHTML inner
 * body markup), mediaType = "application/xhtml+xml", head (extra head
 * markup)}; `toc`: list of {label, href}; optional `author`, `cover` (PNG or
 * JPEG bytes with its media type), `resources` (other files the sections
 * use: list of {href beside the sections, type, bytes}), `sectionFolder`
 * (a folder below the package and the Contents that holds the sections).
 */
export function buildEpub({ title, identifier, author, sections, toc = [], cover, resources = [], sectionFolder = "" }) {
  const folder = sectionFolder ? `${sectionFolder}/` : "";
  const manifest = sections.map(
    (s) => `<item id="${s.id}" href="${folder}${s.id}.xhtml" media-type="${s.mediaType ?? "application/xhtml+xml"}"${s.svg ? ' properties="svg"' : ""}/>`,
  );
  manifest.push('<item id="nav" href="nav.xhtml" media-type="application/xhtml+xml" properties="nav"/>');
  if (cover) manifest.push(`<item id="cover" href="cover.${cover.ext}" media-type="${cover.type}" properties="cover-image"/>`);
  resources.forEach((r, i) => manifest.push(`<item id="res${i}" href="${r.href}" media-type="${r.type}"/>`));
  const files = {
    mimetype: [strToU8("application/epub+zip"), { level: 0 }],
    "META-INF/container.xml": strToU8(
      '<?xml version="1.0"?><container version="1.0" xmlns="urn:oasis:names:tc:opendocument:xmlns:container">' +
        '<rootfiles><rootfile full-path="OEBPS/content.opf" media-type="application/oebps-package+xml"/></rootfiles></container>',
    ),
    "OEBPS/content.opf": strToU8(
      '<?xml version="1.0"?><package xmlns="http://www.idpf.org/2007/opf" version="3.0" unique-identifier="id">' +
        `<metadata xmlns:dc="http://purl.org/dc/elements/1.1/"><dc:identifier id="id">${identifier}</dc:identifier>` +
        `<dc:title>${title}</dc:title>${author ? `<dc:creator>${author}</dc:creator>` : ""}<dc:language>en</dc:language></metadata>` +
        `<manifest>${manifest.join("")}</manifest>` +
        `<spine>${sections.map((s) => `<itemref idref="${s.id}"/>`).join("")}</spine></package>`,
    ),
    "OEBPS/nav.xhtml": strToU8(
      '<?xml version="1.0"?><html xmlns="http://www.w3.org/1999/xhtml" xmlns:epub="http://www.idpf.org/2007/ops"><head><title>Contents</title></head>' +
        `<body><nav epub:type="toc"><ol>${toc.map((t) => `<li><a href="${t.href}">${t.label}</a></li>`).join("")}</ol></nav></body></html>`,
    ),
  };
  for (const s of sections) {
    files[`OEBPS/${folder}${s.id}.xhtml`] = strToU8(
      s.raw ??
        `<?xml version="1.0"?><html xmlns="http://www.w3.org/1999/xhtml" xmlns:svg="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink"><head><title>${s.title}</title>${s.head ?? ""}</head><body>${s.body}</body></html>`,
    );
  }
  if (cover) files[`OEBPS/cover.${cover.ext}`] = cover.bytes;
  for (const r of resources) files[`OEBPS/${r.href}`] = typeof r.bytes === "string" ? strToU8(r.bytes) : r.bytes;
  return Buffer.from(zipSync(files));
}
