import { describe, expect, it } from "vitest";
import type { FoliateBook } from "foliate-js/view.js";
import { mendContentsLinks, mendedHref } from "./contents_links";

const paths = [
  "text/one.xhtml",
  "text/two.xhtml",
  "a/same.xhtml",
  "b/same.xhtml",
  "top.xhtml",
  // A book that carries a translation in a folder of its own.
  "guide/kde.xhtml",
  "de/guide/kde.xhtml",
  "OEBPS/text/ch.xhtml",
  "OEBPS/de/text/ch.xhtml",
  "OEBPS/text/deep/ch.xhtml",
];

describe("contents links", () => {
  it("points a link at the one section of its file name, keeping the fragment", () => {
    const cases: [string, string | null][] = [
      ["two.xhtml", "text/two.xhtml"],
      ["two.xhtml#part-2", "text/two.xhtml#part-2"],
      ["elsewhere/two.xhtml", "text/two.xhtml"],
      ["top.xhtml#a", "top.xhtml#a"],
      // Of several folders holding the name, the one nearest the top…
      ["kde.xhtml#rules", "guide/kde.xhtml#rules"],
      // …after the one sharing the most folders with the link.
      ["OEBPS/ch.xhtml", "OEBPS/text/ch.xhtml"],
      ["OEBPS/de/ch.xhtml", "OEBPS/de/text/ch.xhtml"],
      // Two folders equally near: which one is meant cannot be told.
      ["same.xhtml", null],
      ["missing.xhtml", null],
      // The name must be the whole file name, not its end.
      ["o.xhtml", null],
      ["Two.xhtml", null],
      ["#only-a-fragment", null],
    ];
    for (const [href, mended] of cases) expect(mendedHref(href, paths), href).toBe(mended);
  });

  it("mends only the links that name no file, nested ones too", () => {
    const book: FoliateBook = {
      sections: paths.map((id) => ({ id })),
      resolveHref: (href) => (paths.includes(href.split("#")[0]!) ? { index: paths.indexOf(href.split("#")[0]!) } : null),
      toc: [
        { label: "One", href: "text/one.xhtml" },
        { label: "Two", href: "two.xhtml", subitems: [{ label: "Part", href: "two.xhtml#p" }, { label: "Same", href: "same.xhtml" }] },
      ],
    };
    mendContentsLinks(book);
    const hrefs = (items: FoliateBook["toc"]): string[] => (items ?? []).flatMap((i) => [i.href ?? "", ...hrefs(i.subitems)]);
    expect(hrefs(book.toc)).toEqual(["text/one.xhtml", "text/two.xhtml", "text/two.xhtml#p", "same.xhtml"]);
  });
});
