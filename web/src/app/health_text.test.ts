import { describe, expect, it } from "vitest";
import { isHealthy } from "./health_text";

describe("isHealthy", () => {
  it.each([
    ["ok (schema v22)", true],
    ["damaged schema v22: missing tables: cards", false],
    ["failed to apply staged backup restore: invalid input: the restored database does not open", false],
  ])("%s", (answer, healthy) => {
    expect(isHealthy(answer)).toBe(healthy);
  });
});
