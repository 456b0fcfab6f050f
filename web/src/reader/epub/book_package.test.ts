// @vitest-environment jsdom
import { describe, expect, it } from "vitest";
import { checkBookPackage } from "./book_package";

const container = (path: string) =>
  `<?xml version="1.0"?><container version="1.0" xmlns="urn:oasis:names:tc:opendocument:xmlns:container"><rootfiles><rootfile full-path="${path}" media-type="application/oebps-package+xml"/></rootfiles></container>`;
const opf = (inner: string) => `<?xml version="1.0"?><package xmlns="http://www.idpf.org/2007/opf" version="3.0">${inner}</package>`;
const GOOD = opf('<metadata/><manifest><item id="c1" href="c1.xhtml" media-type="application/xhtml+xml"/></manifest><spine><itemref idref="c1"/></spine>');

const reading = (files: Record<string, string>) => async (path: string) => files[path] ?? null;

describe("checkBookPackage", () => {
  it.each([
    ["a container that names itself", { "META-INF/container.xml": container("META-INF/container.xml") }, "META-INF/container.xml names itself as the book's package document"],
    [
      "a container that names a section",
      { "META-INF/container.xml": container("OEBPS/c1.xhtml"), "OEBPS/c1.xhtml": '<html xmlns="http://www.w3.org/1999/xhtml"><body/></html>' },
      "OEBPS/c1.xhtml, which META-INF/container.xml names as the book's package document, is not one",
    ],
    ["a package without a spine", { "META-INF/container.xml": container("p.opf"), "p.opf": opf("<metadata/><manifest/>") }, "The book's package document p.opf has no spine"],
    ["a package without a manifest", { "META-INF/container.xml": container("p.opf"), "p.opf": opf("<metadata/><spine/>") }, "The book's package document p.opf has no manifest"],
  ])("refuses %s with its reason", async (_, files, reason) => {
    await expect(checkBookPackage(reading(files))).rejects.toThrow(reason);
  });

  it.each([
    ["a sound package", { "META-INF/container.xml": container("OEBPS/content.opf"), "OEBPS/content.opf": GOOD }],
    // What the engine names itself: a missing container or package, XML that does not parse.
    ["a book without a container", {}],
    ["a container naming a missing file", { "META-INF/container.xml": container("OEBPS/content.opf") }],
    ["a package that is not XML", { "META-INF/container.xml": container("p.opf"), "p.opf": "<package" }],
  ])("lets %s through", async (_, files) => {
    await expect(checkBookPackage(reading(files))).resolves.toBeUndefined();
  });
});
