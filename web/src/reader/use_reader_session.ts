// The hook both readers run for their open document: it stamps the opening
// in this notebook, measures reading and listening time and sends it as
// reading slices, and saves the reading position shortly after each move.
//
// Everything here is background work for the backend: failures go to the
// console only and are retried at the next natural occasion.
import { useQueryClient, type QueryClient } from "@tanstack/react-query";
import { useCallback, useEffect, useRef } from "react";
import { queryKeys, writeCommand, type Document } from "../ipc";
import type { ReadingPosition } from "../lib/reading_position";
import { onWindowClosing } from "../lib/window_closing";
import { FLUSH_INTERVAL_MS, ListeningAccumulator, ReadingAccumulator, type ListeningSlice, type ReadingSlice } from "./tracker";

export type ReadAloudStatus = "idle" | "loading" | "playing" | "paused";

/** Where the reader is; its stored form is read in lib/reading_position. */
export type { ReadingPosition };

export const POSITION_SAVE_DELAY_MS = 1_000;
const ACTIVITY_EVENTS = ["pointerdown", "keydown", "wheel", "scroll"] as const;

/** Raises the document's cached `lastOpenedAt` so it sorts first at once. */
function raiseLastOpened(client: QueryClient, documentId: string, now: number): void {
  client.setQueryData<Document[]>(queryKeys.documents(), (list) => {
    if (!list) return list;
    const latest = Math.max(0, ...list.map((d) => d.lastOpenedAt ?? 0));
    const stamp = Math.max(now, latest + 1);
    return list.map((d) => (d.id === documentId ? { ...d, lastOpenedAt: stamp } : d));
  });
}

function writeCachedPosition(client: QueryClient, documentId: string, notebookId: string, anchor: string): void {
  const update = (list: Document[] | undefined) => list?.map((d) => (d.id === documentId ? { ...d, readingPosition: anchor } : d));
  client.setQueryData<Document[]>(queryKeys.documents(), update);
  client.setQueryData<Document[]>(queryKeys.notebookDocuments(notebookId), update);
}

function sendReading(client: QueryClient, documentId: string, slice: ReadingSlice | null): void {
  if (!slice) return;
  writeCommand(client, "record_reading_session", { documentId, ...slice, listenedMs: 0 }).catch((error: unknown) =>
    console.error("reading activity save failed", error),
  );
}

function sendListening(client: QueryClient, documentId: string, slice: ListeningSlice | null): void {
  if (!slice) return;
  writeCommand(client, "record_reading_session", { documentId, ...slice, activeMs: 0, pagesRead: 0 }).catch((error: unknown) =>
    console.error("reading activity save failed", error),
  );
}

interface PendingPosition {
  documentId: string;
  notebookId: string;
  position: ReadingPosition;
}

function savePosition(client: QueryClient, pending: PendingPosition): Promise<void> {
  const anchor = JSON.stringify(pending.position);
  writeCachedPosition(client, pending.documentId, pending.notebookId, anchor);
  return writeCommand(client, "update_reading_position", { id: pending.documentId, notebookId: pending.notebookId, anchor }).then(
    () => {},
    (error: unknown) => console.error("reading position save failed", error),
  );
}

/** Runs the session of `documentId` in `notebookId`; answers the function
 * the reader calls with every new position. `now` is injectable for tests. */
export function useReaderSession(
  documentId: string,
  notebookId: string,
  readAloud: ReadAloudStatus,
  now: () => number = Date.now,
): (position: ReadingPosition) => void {
  const client = useQueryClient();
  const stamped = useRef<string | null>(null);
  const reading = useRef<ReadingAccumulator | null>(null);
  const listening = useRef<ListeningAccumulator | null>(null);
  const playing = useRef(readAloud === "playing");
  const pending = useRef<PendingPosition | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const clock = useRef(now);
  clock.current = now;

  // The opening stamp, once per pair of document and notebook.
  useEffect(() => {
    const pair = `${documentId}\n${notebookId}`;
    if (stamped.current === pair) return;
    stamped.current = pair;
    raiseLastOpened(client, documentId, clock.current());
    writeCommand(client, "mark_document_opened", { id: documentId, notebookId }).catch((error: unknown) =>
      console.error("document open context save failed", error),
    );
  }, [client, documentId, notebookId]);

  // Tracking, for as long as this document is open.
  useEffect(() => {
    const t = () => clock.current();
    const read = new ReadingAccumulator(t());
    const listen = new ListeningAccumulator(t());
    reading.current = read;
    listening.current = listen;
    const touch = () => {
      if (!playing.current) read.touch(t());
    };
    const onVisibility = () => {
      if (document.visibilityState === "hidden") {
        read.pause(t());
        sendReading(client, documentId, read.drain(t()));
      } else touch();
    };
    const onBlur = () => read.pause(t());
    const options = { capture: true, passive: true } as const;
    for (const name of ACTIVITY_EVENTS) window.addEventListener(name, touch, options);
    window.addEventListener("focus", touch);
    window.addEventListener("blur", onBlur);
    document.addEventListener("visibilitychange", onVisibility);
    if (playing.current) listen.play(t());
    else touch();
    const interval = setInterval(() => {
      const at = t();
      if (read.hasWork(at)) sendReading(client, documentId, read.drain(at));
      if (listen.hasWork(at)) sendListening(client, documentId, listen.drain(at));
    }, FLUSH_INTERVAL_MS);
    return () => {
      clearInterval(interval);
      for (const name of ACTIVITY_EVENTS) window.removeEventListener(name, touch, options);
      window.removeEventListener("focus", touch);
      window.removeEventListener("blur", onBlur);
      document.removeEventListener("visibilitychange", onVisibility);
      const at = t();
      read.pause(at);
      listen.pause(at);
      sendReading(client, documentId, read.drain(at));
      sendListening(client, documentId, listen.drain(at));
      reading.current = null;
      listening.current = null;
    };
  }, [client, documentId]);

  // Read-aloud moves time from reading to listening; reading resumes only
  // with the next sign of the user.
  useEffect(() => {
    playing.current = readAloud === "playing";
    const at = clock.current();
    if (playing.current) {
      reading.current?.pause(at);
      listening.current?.play(at);
    } else listening.current?.pause(at);
  }, [readAloud]);

  // A pending position is saved at once when the reader closes, the
  // document changes or the window closes, under the ids it was reported with.
  useEffect(() => {
    const saveNow = () => {
      if (timer.current) clearTimeout(timer.current);
      timer.current = null;
      const saved = pending.current ? savePosition(client, pending.current) : undefined;
      pending.current = null;
      return saved;
    };
    const stopWaiting = onWindowClosing(saveNow);
    return () => {
      stopWaiting();
      void saveNow();
    };
  }, [client, documentId, notebookId]);

  return useCallback(
    (position: ReadingPosition) => {
      const at = clock.current();
      if (!playing.current) reading.current?.touch(at);
      reading.current?.visit(position, at);
      pending.current = { documentId, notebookId, position };
      if (timer.current) clearTimeout(timer.current);
      timer.current = setTimeout(() => {
        timer.current = null;
        if (pending.current) void savePosition(client, pending.current);
        pending.current = null;
      }, POSITION_SAVE_DELAY_MS);
    },
    [client, documentId, notebookId],
  );
}
