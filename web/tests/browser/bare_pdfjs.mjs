// The baselines of the real-book benchmark: a bare page that loads the same
// pdfjs-dist as the reader, from a plain static server on 127.0.0.1, and
// either draws page 1 at a given width with its text layer, or reads the
// text of every page one after the other (the plain extraction loop).
import { createReadStream, statSync } from "node:fs";
import { createServer } from "node:http";
import { dirname, extname, join, normalize } from "node:path";
import { fileURLToPath } from "node:url";

const pdfjsDir = join(dirname(fileURLToPath(import.meta.url)), "..", "..", "node_modules", "pdfjs-dist");

const TYPES = { ".mjs": "text/javascript", ".html": "text/html", ".pdf": "application/pdf", ".wasm": "application/wasm" };

const page = (script) => `<!doctype html><html><head><meta charset="utf-8"><style>
body{margin:0}.page{position:relative;margin:24px auto}canvas{display:block}
.textLayer{position:absolute;inset:0;overflow:hidden;line-height:1}
.textLayer span{position:absolute;white-space:pre;color:transparent;transform-origin:0 0}
</style></head><body><div class="page" id="page"><canvas></canvas><div class="textLayer"></div></div>
<script type="module">
import * as pdfjs from "/pdfjs/build/pdf.min.mjs";
pdfjs.GlobalWorkerOptions.workerSrc = "/pdfjs/build/pdf.worker.min.mjs";
const task = pdfjs.getDocument({ url: "/book.pdf", cMapUrl: "/pdfjs/cmaps/", cMapPacked: true,
  standardFontDataUrl: "/pdfjs/standard_fonts/", wasmUrl: "/pdfjs/wasm/", enableXfa: false });
const pdf = await task.promise;
${script}
</script></body></html>`;

const FIRST_PAGE = page(`
const width = Number(new URLSearchParams(location.search).get("width"));
const first = await pdf.getPage(1);
const base = first.getViewport({ scale: 1 });
const viewport = first.getViewport({ scale: width / base.width });
const ratio = Math.max(1, Math.floor(devicePixelRatio || 1));
const box = document.getElementById("page");
box.style.width = viewport.width + "px";
box.style.height = viewport.height + "px";
const canvas = box.querySelector("canvas");
canvas.width = Math.floor(viewport.width * ratio);
canvas.height = Math.floor(viewport.height * ratio);
canvas.style.width = viewport.width + "px";
first.render({ canvas, viewport, transform: ratio !== 1 ? [ratio, 0, 0, ratio, 0, 0] : undefined });
const layer = box.querySelector(".textLayer");
layer.style.setProperty("--scale-factor", String(viewport.scale));
layer.style.setProperty("--total-scale-factor", String(viewport.scale));
await new pdfjs.TextLayer({ textContentSource: first.streamTextContent(), container: layer, viewport }).render();
`);

const EXTRACT = page(`
const texts = [];
for (let n = 1; n <= pdf.numPages; n++) {
  const p = await pdf.getPage(n);
  const content = await p.getTextContent();
  texts.push(content.items.map((item) => item.str ?? "").filter((s) => s.length > 0).join(" "));
  p.cleanup();
}
window.__extracted = { ms: performance.now(), pages: texts.length, chars: texts.reduce((n, t) => n + t.length, 0) };
`);

/** Serves the two pages and `bookPath` as /book.pdf; answers its address
 * and `close`. */
export async function startBarePdfjs(bookPath) {
  const server = createServer((request, response) => {
    const { pathname } = new URL(request.url, "http://127.0.0.1");
    const send = (type, body) => {
      response.writeHead(200, { "Content-Type": type, "Cache-Control": "no-store" });
      response.end(body);
    };
    if (pathname === "/first-page.html") return send(TYPES[".html"], FIRST_PAGE);
    if (pathname === "/extract.html") return send(TYPES[".html"], EXTRACT);
    let file = null;
    if (pathname === "/book.pdf") file = bookPath;
    else if (pathname.startsWith("/pdfjs/")) {
      const inside = normalize(pathname.slice("/pdfjs/".length));
      if (!inside.startsWith("..")) file = join(pdfjsDir, inside);
    }
    let size = -1;
    try {
      size = file ? statSync(file).size : -1;
    } catch {}
    if (size < 0) {
      response.writeHead(404);
      return response.end();
    }
    response.writeHead(200, {
      "Content-Type": TYPES[extname(file)] ?? "application/octet-stream",
      "Content-Length": size,
      "Cache-Control": "no-store",
    });
    createReadStream(file).pipe(response);
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  const url = `http://127.0.0.1:${server.address().port}`;
  return { url, close: () => new Promise((resolve) => server.close(resolve)) };
}
