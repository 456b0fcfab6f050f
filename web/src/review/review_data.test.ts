import { QueryClient, QueryObserver } from "@tanstack/react-query";
import { beforeEach, describe, expect, it } from "vitest";
import { IpcClient, installClient, type ReviewOutcome, type ReviewState } from "../ipc";
import { FakeTransport, settle } from "../ipc/testing/fake_transport";
import { ALL_DUE, reviewActions, reviewQueries, snapshotOf } from "./review_data";

const STATE: ReviewState = {
  cardId: "c1",
  state: 2,
  due: 1_700_000_000_000,
  stability: 4.5,
  difficulty: 5.1,
  reps: 3,
  lapses: 1,
  lastReview: 1_699_000_000_000,
  suspended: false,
};

const OUTCOME: ReviewOutcome = {
  state: 2,
  due: 1_700_500_000_000,
  stability: 9,
  difficulty: 5,
  reps: 4,
  lapses: 1,
  rating: 3,
  elapsedMs: 4200,
  fsrsLog: null,
};

// The cached review data and the notebook list, for two decks.
const CACHED = [
  ["review-due", "all", "any"],
  ["review-due", "n1", "any"],
  ["review-due", "all", "t1"],
  ["review-stats"],
  ["review-tag-decks"],
  ["review-state", "c1"],
  ["notebooks"],
  ["cards", "n1"],
] as const;

let transport: FakeTransport;
let client: QueryClient;

beforeEach(() => {
  transport = new FakeTransport();
  installClient(new IpcClient(transport));
  client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  for (const key of CACHED) client.setQueryData(key, "cached");
});

const invalidated = () => CACHED.filter((key) => client.getQueryState(key)?.isInvalidated).map((key) => key.join("/"));

describe("review writes", () => {
  const actions = () => reviewActions(client);
  it.each([
    {
      name: "suspending",
      run: () => actions().setSuspended("c1", true),
      command: "set_review_suspended",
      args: { cardId: "c1", suspended: true },
      answer: { ...STATE, suspended: true },
      stale: ["review-due/all/any", "review-due/n1/any", "review-due/all/t1", "review-stats", "review-tag-decks", "notebooks"],
    },
    {
      name: "rating",
      run: () => actions().rate("c1", OUTCOME),
      command: "apply_review",
      args: { cardId: "c1", outcome: OUTCOME },
      answer: "log-1",
      // The notebooks' due counts change with every rating too.
      stale: ["review-stats", "review-tag-decks", "notebooks"],
    },
    {
      name: "undoing",
      run: () => actions().undo("c1", snapshotOf(STATE), "log-1"),
      command: "revert_review",
      args: { cardId: "c1", previous: snapshotOf(STATE), logId: "log-1" },
      answer: null,
      // The undone card is due again in its notebook and under its tags.
      stale: ["review-stats", "review-tag-decks", "notebooks"],
    },
  ])("$name sends its command and makes exactly its data stale", async ({ run, command, args, answer, stale }) => {
    const done = run();
    await settle();
    const sent = transport.last(command);
    expect(sent.args).toEqual(args);
    sent.answer({ seq: 0, ok: true, value: answer });
    expect(await done).toEqual(answer);
    expect(invalidated()).toEqual(stale);
  });

  // The counts a rating makes stale take long to read in a large library;
  // the next card shows once the rating is stored, not once they are read.
  it.each([
    { name: "rating", run: () => actions().rate("c1", OUTCOME), command: "apply_review", answer: "log-1", waits: false },
    { name: "undo", run: () => actions().undo("c1", snapshotOf(STATE), "log-1"), command: "revert_review", answer: null, waits: false },
    { name: "suspension", run: () => actions().setSuspended("c1", true), command: "set_review_suspended", answer: STATE, waits: true },
  ])("a $name waits for the shown statistics to be read again: $waits", async ({ run, command, answer, waits }) => {
    const shown = new QueryObserver(client, reviewQueries.stats());
    const stop = shown.subscribe(() => {});
    await settle();
    transport.last("review_stats").answer({ seq: 0, ok: true, value: "first" });
    await settle();
    let resolved = false;
    const done = run().then((value) => {
      resolved = true;
      return value;
    });
    await settle();
    transport.last(command).answer({ seq: 0, ok: true, value: answer });
    await settle();
    expect(transport.sent.filter((c) => c.cmd === "review_stats")).toHaveLength(2);
    expect(resolved).toBe(!waits);
    transport.last("review_stats").answer({ seq: 0, ok: true, value: "again" });
    expect(await done).toEqual(answer);
    stop();
  });

  it("a suspension's answer replaces the card's cached state", async () => {
    const done = reviewActions(client).setSuspended("c1", true);
    await settle();
    transport.last("set_review_suspended").answer({ seq: 0, ok: true, value: { ...STATE, suspended: true } });
    await done;
    expect(client.getQueryData(["review-state", "c1"])).toEqual({ ...STATE, suspended: true });
  });

  it("a refused write rejects with the backend's text and leaves the cache alone", async () => {
    const done = reviewActions(client).rate("c1", OUTCOME);
    await settle();
    transport.last("apply_review").answer({ seq: 0, ok: false, error: "not found: card c1" });
    await expect(done).rejects.toBe("not found: card c1");
    expect(invalidated()).toEqual([]);
  });
});

describe("review reads", () => {
  it("decks are cached apart, the default deck under all/any", () => {
    expect(reviewQueries.due().queryKey).toEqual(["review-due", "all", "any"]);
    expect(reviewQueries.due(ALL_DUE).queryKey).toEqual(["review-due", "all", "any"]);
    expect(reviewQueries.due({ notebookId: "n1", tagId: null }).queryKey).toEqual(["review-due", "n1", "any"]);
    expect(reviewQueries.due({ notebookId: null, tagId: "t1" }).queryKey).toEqual(["review-due", "all", "t1"]);
  });

  it.each([
    [undefined, { notebookId: null, tagId: null }],
    [{ notebookId: "n1", tagId: null }, { notebookId: "n1", tagId: null }],
    [{ notebookId: null, tagId: "t1" }, { notebookId: null, tagId: "t1" }],
  ])("the due list of %j sends %j, nulls included", async (deck, args) => {
    const read = new QueryClient().fetchQuery(reviewQueries.due(deck));
    await settle();
    const sent = transport.last("list_due_cards");
    expect(sent.args).toStrictEqual(args);
    sent.answer({ seq: 0, ok: true, value: [] });
    expect(await read).toEqual([]);
  });

  it("due lists, decks and statistics are read again on every mount", () => {
    for (const options of [reviewQueries.due(), reviewQueries.tagDecks(), reviewQueries.stats()]) {
      expect(options.refetchOnMount).toBe("always");
    }
  });

  it("the undo snapshot keeps the seven fields in order", () => {
    expect(Object.keys(snapshotOf(STATE))).toEqual(["state", "due", "stability", "difficulty", "reps", "lapses", "lastReview"]);
  });
});
