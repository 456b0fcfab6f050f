import { describe, expect, it } from "vitest";
import { GrowingNote, noteParts, parseMarkdownBlocks } from "../cards";
import type { ChatMessage } from "../ipc";
import { AnswerParts, LIVE_KEY, LONG_ANSWER_CHARS, liveRows } from "./conversation_rows";

const message = (id: string, role: "user" | "assistant", content: string): ChatMessage => ({ id, threadId: "t", role, content, citations: [], createdAt: 0 });
const long = Array.from({ length: 3000 }, (_, i) => `Paragraph ${i} of a long answer.`).join("\n\n");
const never = () => null;

describe("the conversation's rows", () => {
  it.each<[string, ChatMessage, string[]]>([
    ["a short answer is one row", message("a", "assistant", "Short."), ["message a"]],
    ["a question is one row, however long", message("q", "user", long), ["message q"]],
    ["an answer at the limit is one row", message("a", "assistant", "x".repeat(LONG_ANSWER_CHARS)), ["message a"]],
  ])("%s", (_case, stored, expected) => {
    expect(new AnswerParts().rows([stored], never).rows.map((row) => row.kind + " " + row.key)).toEqual(expected);
  });

  it("draws a long answer in its parts, the last keyed as the message and ending it", () => {
    const { rows, complete } = new AnswerParts().rows([message("a", "assistant", long)], never);
    expect(complete).toBe(true);
    const parts = noteParts(parseMarkdownBlocks(long));
    expect(rows.map((row) => (row.kind === "answer-part" ? [row.part, row.last] : null))).toEqual(parts.map((part, i) => [part, i === parts.length - 1]));
    expect(rows.at(-1)!.key).toBe("a");
    expect(new Set(rows.map((row) => row.key)).size).toBe(rows.length);
  });

  it("parses a long answer once while its text is the same, and takes over the note of a text already read", () => {
    const answers = new AnswerParts();
    const first = answers.rows([message("a", "assistant", long)], never).rows;
    const again = answers.rows([message("a", "assistant", long)], () => {
      throw new Error("read again");
    }).rows;
    expect(again.map((row) => row.kind === "answer-part" && row.part)).toEqual(first.map((row) => row.kind === "answer-part" && row.part));
    const streamed = new GrowingNote();
    const { parts } = streamed.read(long + "\n\nMore.");
    const changed = answers.rows([message("a", "assistant", long + "\n\nMore.")], () => streamed).rows;
    changed.forEach((row, i) => expect(row.kind === "answer-part" && row.part).toBe(parts[i]));
  });

  it("reads a long answer a slice at a time when asked, until its rows are those of the whole", () => {
    const answers = new AnswerParts();
    const stored = [message("a", "assistant", long)];
    const readings: boolean[] = [];
    let read = answers.rows(stored, never, 10_000);
    for (readings.push(read.complete); !read.complete && readings.length < 100; readings.push(read.complete)) read = answers.rows(stored, never, 10_000);
    // About 100 kB in slices of 10 kB.
    expect(readings.length).toBeGreaterThan(5);
    expect(readings.length).toBeLessThan(20);
    expect(read.rows.map((row) => row.kind === "answer-part" && row.part)).toEqual(noteParts(parseMarkdownBlocks(long)));
  });

  it.each([
    [0, [LIVE_KEY]],
    [1, [LIVE_KEY]],
    [3, [LIVE_KEY + 0, LIVE_KEY + 1, LIVE_KEY]],
  ])("an answer streaming in %i parts ends with its live end", (parts, keys) => {
    expect(liveRows(parts).map((row) => row.key)).toEqual(keys);
  });
});
