// @vitest-environment jsdom
import { describe, expect, it } from "vitest";
import { sectionText } from "./book_file";

function xhtml(body: string): Document {
  const text =
    '<?xml version="1.0" encoding="utf-8"?><html xmlns="http://www.w3.org/1999/xhtml"><head><title>Head title</title>' +
    `<style>p { color: red }</style></head><body>${body}</body></html>`;
  return new DOMParser().parseFromString(text, "application/xhtml+xml");
}

describe("sectionText", () => {
  it.each([
    ["adjacent blocks end words", "<h2>Second Tide</h2><p>Tidewater rises</p>", "Second Tide Tidewater rises"],
    ["list items and table cells", "<ul><li>one</li><li>two</li></ul><table><tr><td>a</td><td>b</td></tr></table>", "one two a b"],
    ["a line break", "<p>line<br/>next</p>", "line next"],
    ["inline markup stays inside a word", "<p>re<em>mark</em>able <a href='#x'>li</a><span>nk</span></p>", "remarkable link"],
    ["script and style are not text", "<p>kept</p><script>var hidden = 1;</script><style>.x { }</style><p>too</p>", "kept too"],
    ["white space collapses and trims", "\n  <div>\n  <p>  spaced\t\tout  </p>\n</div>  ", "spaced out"],
    ["nested blocks", "<div><div>outer<div>inner</div></div>after</div>", "outer inner after"],
  ])("%s", (_name, body, text) => {
    expect(sectionText(xhtml(body)).text).toBe(text);
  });

  it("keeps the first heading's text apart from the body's", () => {
    expect(sectionText(xhtml("<p>intro</p><h1>The <i>Title</i></h1><p>body</p>"))).toEqual({ text: "intro The Title body", heading: "The Title" });
  });
});
