// The page's wrappers against the backend's own command table.
//
// The backend writes its table as JSON when its tests run with
// STACKMERE_DUMP_COMMANDS=<path>; point STACKMERE_COMMAND_TABLE at that file
// to check every wrapper's name and argument keys (in order) against it.
import { existsSync, readFileSync } from "node:fs";
import { describe, expect, it } from "vitest";
import { COMMAND_ARGS, excerptArgs, wireArgs, type CommandName } from "./commands";

interface BackendCommand {
  name: string;
  args: Array<{ key: string; optional?: boolean }>;
}

// Served by the backend, deliberately not called by the page.
const SERVED_NOT_CALLED = ["get_document", "list_document_cards", "retrieve_passages", "set_card_group"];

const tablePath = process.env.STACKMERE_COMMAND_TABLE ?? "";
const haveTable = tablePath !== "" && existsSync(tablePath);
if (!haveTable) {
  console.info(
    tablePath === ""
      ? "command contract check skipped: STACKMERE_COMMAND_TABLE is not set"
      : `command contract check skipped: ${tablePath} does not exist`,
  );
}

function loadTable(): Map<string, BackendCommand> {
  const raw = JSON.parse(readFileSync(tablePath, "utf8")) as { commands?: BackendCommand[] } | BackendCommand[];
  const list = Array.isArray(raw) ? raw : (raw.commands ?? []);
  return new Map(list.map((c) => [c.name, c]));
}

describe.skipIf(!haveTable)("command contract with the backend's table", () => {
  const table = haveTable ? loadTable() : new Map<string, BackendCommand>();

  it.each(Object.entries(COMMAND_ARGS))("%s", (name, keys) => {
    const backend = table.get(name);
    expect(backend, `the backend serves no command ${name}`).toBeDefined();
    expect([...keys]).toEqual(backend?.args.map((a) => a.key));
  });

  it("wraps every served command but the few the page never calls", () => {
    const unwrapped = [...table.keys()].filter((name) => !(name in COMMAND_ARGS)).sort();
    expect(unwrapped).toEqual(SERVED_NOT_CALLED);
  });
});

describe("arguments as sent", () => {
  it.each<[string, CommandName, Record<string, unknown>, Record<string, unknown>]>([
    [
      "declared order, undefined optionals left out",
      "update_card",
      { noteMd: "n", id: "c1", color: undefined },
      { id: "c1", noteMd: "n" },
    ],
    ["null optionals kept as none", "list_due_cards", { notebookId: null, tagId: "t" }, { notebookId: null, tagId: "t" }],
    ["typed bytes as a plain array", "save_excerpt_image", { png: new Uint8Array([137, 80, 255]) }, { png: [137, 80, 255] }],
    ["undeclared members dropped", "delete_card", { id: "c1", extra: 1 }, { id: "c1" }],
  ])("%s", (_name, cmd, args, sent) => {
    const wire = wireArgs(cmd, args as never);
    expect(wire).toEqual(sent);
    expect(Object.keys(wire)).toEqual(Object.keys(sent));
  });
});

describe("a new excerpt's arguments", () => {
  it.each([
    [
      "text cleaned, empty texts left out",
      { notebookId: "n", documentId: "", anchor: "{}", excerptText: "co-\noperate  now", noteMd: "", color: "yellow" },
      { notebookId: "n", anchor: "{}", excerptText: "cooperate now", color: "yellow" },
    ],
    [
      "text that cleans to nothing left out, null as absent",
      { notebookId: "n", excerptText: " \u00AD\n", excerptImage: null, displayTitle: "T", color: "blue" },
      { notebookId: "n", displayTitle: "T", color: "blue" },
    ],
  ])("%s", (_name, args, sent) => {
    expect(wireArgs("create_excerpt", excerptArgs(args))).toEqual(sent);
  });
});
