// The notebook's documents, read by the entry before the app has started,
// and the route's preload that follows: the workspace's query takes that
// one answer instead of asking again, on the first entry only.
import { QueryClient } from "@tanstack/react-query";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { createQueryClient, IpcClient, installClient, queries } from "../ipc";
import { FakeTransport, settle } from "../ipc/testing/fake_transport";
import { makeDocument } from "../ipc/testing/make_document";
import { readDocumentsEarly } from "./early_documents";
import { preloadReader } from "./reader_preload";
import { startReaderCode } from "./reader_start";

// The code and the book the reader needs are not loaded under Node; which
// list they are chosen from is what matters here.
vi.mock("./reader_start", () => ({ startReaderCode: vi.fn() }));

let transport: FakeTransport;
let client: QueryClient;

beforeEach(() => {
  vi.mocked(startReaderCode).mockClear();
  transport = new FakeTransport();
  installClient(new IpcClient(transport));
  client = createQueryClient();
});

const documentReads = () => transport.sent.filter((call) => call.cmd === "list_notebook_documents");
const answer = (index: number, value: unknown) => documentReads()[index]!.answer({ seq: 0, ok: true, value });

describe("the notebook's documents read by the entry", () => {
  it("are what the workspace's query gets when the route enters that notebook, asked for once", async () => {
    const documents = [makeDocument("d1")];
    void readDocumentsEarly("n1");
    await settle();
    preloadReader(client, { notebookId: "n1" });
    const workspaceRead = client.fetchQuery(queries.notebookDocuments("n1"));
    answer(0, documents);
    expect(await workspaceRead).toEqual(documents);
    expect(documentReads()).toHaveLength(1);
    expect(documentReads()[0]!.args).toEqual({ notebookId: "n1" });
  });

  it.each([
    { case: "another notebook's route", first: "n2", then: "n1" },
    { case: "a second entry of the same notebook", first: "n1", then: "n1" },
  ])("are read afresh by $case", async ({ first, then }) => {
    void readDocumentsEarly("n1");
    await settle();
    preloadReader(client, { notebookId: first });
    preloadReader(createQueryClient(), { notebookId: then });
    await settle();
    expect(documentReads().map((call) => call.args.notebookId)).toEqual(first === "n1" ? ["n1", "n1"] : ["n1", "n2", "n1"]);
  });

  it("are asked for again by the workspace's query when the early read failed", async () => {
    const documents = [makeDocument("d1")];
    void readDocumentsEarly("n1");
    await settle();
    preloadReader(client, { notebookId: "n1" });
    const workspaceRead = client.fetchQuery(queries.notebookDocuments("n1"));
    documentReads()[0]!.answer({ seq: 0, ok: false, error: "database error: busy" });
    await settle();
    answer(1, documents);
    expect(await workspaceRead).toEqual(documents);
  });

  it("leave the route to choose the reader's code itself when the entry did not read them", async () => {
    const documents = [makeDocument("d1")];
    preloadReader(client, { notebookId: "n1", view: "reader" });
    await settle();
    answer(0, documents);
    await settle();
    expect(startReaderCode).toHaveBeenCalledWith(documents, { notebookId: "n1", view: "reader" });
  });
});
