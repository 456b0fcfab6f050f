// The page's wrappers and the records it sends, against the backend's own
// command table.
//
// The program writes its table as JSON with `stackmere --dump-command-table
// <path>` (tools/run_tests.sh does so before this suite); STACKMERE_COMMAND_TABLE
// names that file, by default build/command_table.json at the top of the
// checkout. Without the file the contract check fails: a missing table must
// never read as a passing one.
import { existsSync, readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { describe, expect, it } from "vitest";
import { COMMAND_ARGS, excerptArgs, wireArgs, type CommandName } from "./commands";
import { RECORD_FIELDS, type FieldSpec } from "./record_fields";

interface BackendCommand {
  name: string;
  args: Array<{ key: string; optional?: boolean }>;
}

interface BackendTable {
  commands: BackendCommand[];
  records: Record<string, FieldSpec[]>;
}

// Served by the backend, deliberately not called by the page.
const SERVED_NOT_CALLED = ["get_document", "list_document_cards", "retrieve_passages", "set_card_group"];

const defaultTablePath = fileURLToPath(new URL("../../../build/command_table.json", import.meta.url));
const tablePath = process.env.STACKMERE_COMMAND_TABLE || defaultTablePath;

function loadTable(): BackendTable | null {
  if (!existsSync(tablePath)) return null;
  const raw = JSON.parse(readFileSync(tablePath, "utf8")) as Partial<BackendTable>;
  return { commands: raw.commands ?? [], records: raw.records ?? {} };
}

const table = loadTable();
const commands = new Map((table?.commands ?? []).map((c) => [c.name, c]));

describe("command contract with the backend's table", () => {
  it("has the backend's table to check against", () => {
    expect(
      table,
      `no command table at ${tablePath}: write it with \`stackmere --dump-command-table ${tablePath}\``,
    ).not.toBeNull();
    expect(table?.commands.length).toBeGreaterThan(0);
  });
});

// Without the table the check above fails; these would only repeat it.
describe.skipIf(table === null)("the page against the backend's table", () => {
  it.each(Object.entries(COMMAND_ARGS))("%s", (name, keys) => {
    const backend = commands.get(name);
    expect(backend, `the backend serves no command ${name}`).toBeDefined();
    expect([...keys]).toEqual(backend?.args.map((a) => a.key));
  });

  it("wraps every served command but the few the page never calls", () => {
    const unwrapped = [...commands.keys()].filter((name) => !(name in COMMAND_ARGS)).sort();
    expect(unwrapped).toEqual(SERVED_NOT_CALLED);
  });

  it("lists the same argument records as the backend reads", () => {
    expect(Object.keys(RECORD_FIELDS).sort()).toEqual(Object.keys(table?.records ?? {}).sort());
  });

  it.each(Object.entries(RECORD_FIELDS))("record %s: keys, types and presence", (name, fields) => {
    expect(fields).toEqual(table?.records[name]);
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
