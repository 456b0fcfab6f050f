import { afterEach, describe, expect, it, vi } from "vitest";
import {
  limitSession,
  normalizeReviewPreference,
  readReviewPreference,
  resetReviewPreferenceForTests,
  updateReviewPreference,
  currentReviewPreference,
  subscribeReviewPreference,
} from "./review_preference";
import { STORAGE_KEYS } from "../lib/storage_keys";

const stored = (raw: string | null) => ({ getItem: (key: string) => (key === STORAGE_KEYS.reviewPreference ? raw : null) });

describe("the review preference", () => {
  it.each([
    [5, 0],
    [6, 10],
    [15, 10],
    [25, 20],
    [40, 30],
    [75, 50],
    [1000, 100],
    ["20", 20],
    [-10, 0],
    [0, 0],
    [null, 0],
    ["lots", 0],
    [Number.POSITIVE_INFINITY, 0],
    [true, 0],
    [30, 30],
  ])("a stored sessionLimit of %j reads as %i", (sessionLimit, expected) => {
    expect(normalizeReviewPreference({ sessionLimit }).sessionLimit).toBe(expected);
  });

  it.each([
    ["missing", null, 0],
    ["null", "null", 0],
    ["a JSON string", '"20"', 0],
    ["unparsable text", "{sessionLimit:", 0],
    ["an array", "[20]", 0],
    ["no sessionLimit", "{}", 0],
    ["a stored choice", '{"sessionLimit":50}', 50],
  ])("stored %s reads as %i", (_name, raw, expected) => {
    expect(readReviewPreference(stored(raw)).sessionLimit).toBe(expected);
  });

  it("an unreadable storage gives the default", () => {
    expect(readReviewPreference({ getItem: () => { throw new Error("denied"); } })).toEqual({ sessionLimit: 0 });
  });

  it.each([
    [0, [1, 2, 3], [1, 2, 3]],
    [2, [1, 2, 3], [1, 2]],
    [10, [1, 2, 3], [1, 2, 3]],
  ])("a limit of %i takes %j to %j", (limit, items, expected) => {
    expect(limitSession(items, limit)).toEqual(expected);
  });
});

describe("the preference store", () => {
  afterEach(() => {
    vi.unstubAllGlobals();
    resetReviewPreferenceForTests();
  });

  it("an update is normalised, stored and announced; a refused write still holds for the page", () => {
    const writes: [string, string][] = [];
    let refuse = false;
    vi.stubGlobal("localStorage", {
      getItem: () => '{"sessionLimit":10}',
      setItem: (key: string, value: string) => {
        if (refuse) throw new Error("quota");
        writes.push([key, value]);
      },
    });
    let notified = 0;
    const stop = subscribeReviewPreference(() => notified++);
    expect(currentReviewPreference()).toEqual({ sessionLimit: 10 });

    updateReviewPreference({ sessionLimit: 22 });
    expect(writes).toEqual([[STORAGE_KEYS.reviewPreference, '{"sessionLimit":20}']]);
    expect(currentReviewPreference()).toEqual({ sessionLimit: 20 });

    refuse = true;
    updateReviewPreference({ sessionLimit: 50 });
    expect(currentReviewPreference()).toEqual({ sessionLimit: 50 });
    expect(notified).toBe(2);
    stop();
  });
});
