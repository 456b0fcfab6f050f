import { describe, expect, it } from "vitest";
import { normalizeExcerptText } from "./excerpt_text";
import CASES from "./excerpt_text_cases.json";

// One table for both normalisers: `backend` is what the backend's repair
// gives, `page` is present only where the page deliberately answers
// otherwise (C1 controls stay and are not white space, letters count as
// lower case by category Ll only, and of several hyphenated breaks in a row
// only the first joins). The backend's test can read the same file.
interface Case {
  name: string;
  input: string;
  backend: string;
  page?: string;
}

describe("normalizeExcerptText", () => {
  it.each(CASES as Case[])("$name", ({ input, backend, page }) => {
    expect(normalizeExcerptText(input)).toBe(page ?? backend);
  });
});
