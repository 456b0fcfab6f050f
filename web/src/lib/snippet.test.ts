import { describe, expect, it } from "vitest";
import { escapeSnippet, snippetParts } from "./snippet";

const cases: { name: string; snippet: string; html: string; parts: [string, boolean][] }[] = [
  {
    name: "a marked word",
    snippet: "the [mark]quick[/mark] fox",
    html: "the <mark>quick</mark> fox",
    parts: [["the ", false], ["quick", true], [" fox", false]],
  },
  {
    name: "a tag shows literally",
    snippet: "<img src=x onerror=alert(1)> and [mark]more[/mark]",
    html: "&lt;img src=x onerror=alert(1)&gt; and <mark>more</mark>",
    parts: [["<img src=x onerror=alert(1)> and ", false], ["more", true]],
  },
  {
    name: "entities are escaped once",
    snippet: "a &amp; b & <c>",
    html: "a &amp;amp; b &amp; &lt;c&gt;",
    parts: [["a &amp; b & <c>", false]],
  },
  {
    name: "markup inside a mark stays text",
    snippet: "[mark]<b>bold</b>[/mark]",
    html: "<mark>&lt;b&gt;bold&lt;/b&gt;</mark>",
    parts: [["<b>bold</b>", true]],
  },
  {
    name: "two marks in a row",
    snippet: "[mark]a[/mark][mark]b[/mark]",
    html: "<mark>a</mark><mark>b</mark>",
    parts: [["a", true], ["b", true]],
  },
  { name: "empty", snippet: "", html: "", parts: [] },
  {
    name: "an unclosed mark runs to the end",
    snippet: "x [mark]y",
    html: "x <mark>y",
    parts: [["x ", false], ["y", true]],
  },
  {
    name: "a stray closing marker is dropped from the text",
    snippet: "x[/mark] y",
    html: "x</mark> y",
    parts: [["x y", false]],
  },
];

describe("snippets", () => {
  it.each(cases)("$name", ({ snippet, html, parts }) => {
    expect(escapeSnippet(snippet)).toBe(html);
    expect(snippetParts(snippet).map((p) => [p.text, p.marked])).toEqual(parts);
  });
});
