// The copy of a selection across the rows of the conversation: pieces of
// one block join as the block's text reads; other rows keep what the
// browser writes between them.
import { describe, expect, it } from "vitest";
import { joinCopiedRows, type CopiedRow } from "./copied_text";

const row = (shown: string, join: CopiedRow["join"] = null, raw = shown): CopiedRow => ({ shown, raw, join });

describe("joinCopiedRows", () => {
  it.each<[string, CopiedRow[], string[], string]>([
    ["one row is its own text", [row("the delta")], [], "the delta"],
    ["running text cut after a space the drawing hid", [row("the river", "text", "the river "), row("rose")], [""], "the river rose"],
    ["running text whose next piece begins with the space", [row("the river", "text"), row("rose", null, " rose")], [""], "the river rose"],
    ["running text cut inside a word (a long run with no space)", [row("abcd", "text"), row("efgh")], [""], "abcdefgh"],
    ["white space the browser kept on both sides is one space", [row("the river ", "text"), row(" rose")], [""], "the river rose"],
    ["code cut on a line break gets it back", [row("for step in x:", "code"), row("    flow(step)")], [""], "for step in x:\n    flow(step)"],
    ["a blank line in code stays", [row("a\n", "code"), row("b")], [""], "a\n\nb"],
    ["three pieces of one paragraph", [row("one", "text", "one "), row("two", "text", "two "), row("three")], ["", ""], "one two three"],
    ["other rows keep the browser's break", [row("Question?"), row("Answer.")], ["\n"], "Question?\nAnswer."],
    ["a block after the pieces keeps the browser's break", [row("end of it", "text", "end of it "), row("of the paragraph"), row("Next block")], ["", "\n\n"], "end of it of the paragraph\n\nNext block"],
  ])("%s", (_case, rows, between, expected) => {
    expect(joinCopiedRows(rows, between)).toBe(expected);
  });
});
