// @vitest-environment jsdom
import { afterEach, describe, expect, it } from "vitest";
import { DEFERRED_HREF, DEFERRED_SRC, DeferredPictures, deferPictures, type PictureSource } from "./deferred_pictures";
import { sanitizeSection } from "./sanitize";

const XHTML = "application/xhtml+xml";

function page(body: string): string {
  return (
    '<?xml version="1.0"?><html xmlns="http://www.w3.org/1999/xhtml" xmlns:svg="http://www.w3.org/2000/svg" ' +
    `xmlns:xlink="http://www.w3.org/1999/xlink"><head><title>T</title></head><body>${body}</body></html>`
  );
}

const imgs = (n: number) => Array.from({ length: n }, (_, i) => `<p><img src="img/p${i}.png" alt=""/></p>`).join("");
const parsed = (text: string, type = XHTML) => new DOMParser().parseFromString(text, type as DOMParserSupportedType);

describe("deferPictures", () => {
  it.each([
    { what: "a section naming fewer pictures than the bound", text: page(imgs(2)), type: XHTML },
    { what: "a section that is not well-formed", text: page(imgs(3)).replace("</body>", "<br></body>"), type: XHTML },
    { what: "a stylesheet", text: "img { src: x } ".repeat(5), type: "text/css" },
  ])("leaves $what as it is", ({ text, type }) => {
    expect(deferPictures(text, type, 3)).toBe(text);
  });

  it.each([
    { what: "XHTML", text: page(imgs(3) + '<svg:svg><svg:image xlink:href="img/wide.png"/></svg:svg>'), type: XHTML },
    { what: "HTML", text: `<!DOCTYPE html><html><body>${imgs(3)}<svg><image href="img/wide.png"></image></svg></body></html>`, type: "text/html" },
  ])("moves every picture's reference aside in $what, keeping the tree", ({ text, type }) => {
    const before = parsed(text, type);
    const after = parsed(deferPictures(text, type, 3), type);
    expect(after.querySelectorAll("[src], [href]")).toHaveLength(0);
    expect([...after.querySelectorAll(`[${DEFERRED_SRC}]`)].map((el) => el.getAttribute(DEFERRED_SRC))).toEqual(["img/p0.png", "img/p1.png", "img/p2.png"]);
    expect(after.querySelector(`[${DEFERRED_HREF}]`)?.getAttribute(DEFERRED_HREF)).toBe("img/wide.png");
    // The same elements in the same places: stored places keep their meaning.
    const shape = (doc: Document) => [...doc.body.querySelectorAll("*")].map((el) => el.localName).join(" ");
    expect(shape(after)).toBe(shape(before));
  });

  it("keeps the moved references through the sanitiser", () => {
    const out = sanitizeSection(deferPictures(page(imgs(3)), XHTML, 3), XHTML);
    expect(parsed(out.text).querySelectorAll(`[${DEFERRED_SRC}]`)).toHaveLength(3);
  });
});

describe("DeferredPictures", () => {
  const own = { createObjectURL: URL.createObjectURL, revokeObjectURL: URL.revokeObjectURL };
  afterEach(() => Object.assign(URL, own));

  function setUp() {
    let made = 0;
    const revoked: string[] = [];
    Object.assign(URL, { createObjectURL: () => `blob:picture-${made++}`, revokeObjectURL: (url: string) => void revoked.push(url) });
    const files = new Map([
      ["OEBPS/img/p0.png", "image/png"],
      ["OEBPS/img/p1.png", "image/png"],
      ["OEBPS/img/p2.png", "image/png"],
    ]);
    const loaded: string[] = [];
    const source: PictureSource = {
      resolve: (_index, reference) => "OEBPS/" + reference,
      typeOf: (path) => files.get(path) ?? null,
      loadBlob: async (path) => {
        loaded.push(path);
        return new Blob(["png"]);
      },
    };
    const doc = parsed(deferPictures(page(imgs(3) + '<p><img src="img/missing.png"/></p>'), XHTML, 3));
    return { doc, loaded, revoked, pictures: new DeferredPictures(source) };
  }

  it("loads only the pictures shown, each once, and leaves a picture the book lacks empty", async () => {
    const { doc, loaded, pictures } = setUp();
    const [first, second, third, missing] = [...doc.querySelectorAll("img")];
    await pictures.show(doc, 0, (el) => el === first || el === missing);
    expect(loaded).toEqual(["OEBPS/img/p0.png"]);
    expect(first!.getAttribute("src")).toBe("blob:picture-0");
    expect(second!.hasAttribute("src")).toBe(false);
    expect(missing!.hasAttribute("src")).toBe(false);
    await pictures.show(doc, 0);
    expect(loaded).toEqual(["OEBPS/img/p0.png", "OEBPS/img/p1.png", "OEBPS/img/p2.png"]);
    expect([second, third].map((el) => el!.getAttribute("src"))).toEqual(["blob:picture-1", "blob:picture-2"]);
  });

  it("releases its URLs when closed and loads nothing afterwards", async () => {
    const { doc, loaded, revoked, pictures } = setUp();
    const [first] = [...doc.querySelectorAll("img")];
    await pictures.show(doc, 0, (el) => el === first);
    pictures.close();
    expect(revoked).toEqual(["blob:picture-0"]);
    await pictures.show(doc, 0);
    expect(loaded).toEqual(["OEBPS/img/p0.png"]);
  });
});
