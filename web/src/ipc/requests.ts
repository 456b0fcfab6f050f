// Long model requests (a question, an explanation, a chapter summary, an
// embedding run) and the events that belong to them.
//
// The page makes each request's id. The listener for the request's event is
// registered before the call goes out, so no event of the call can be
// missed, and it passes on only events carrying that id: another panel's
// stream never reaches this one. When the call settles the listener goes.
import { commands } from "./commands";
import { listen } from "./runtime";
import type { EmbedProgress, LlmDelta } from "./records";

export type RequestEventName = "llm-delta" | "llm-embed-progress";

interface RequestEvents {
  "llm-delta": LlmDelta;
  "llm-embed-progress": EmbedProgress;
}

/** A fresh request id. */
export function newRequestId(): string {
  return crypto.randomUUID();
}

export interface RunningRequest<T> {
  requestId: string;
  /** Settles with the command's answer or its rejection text. */
  result: Promise<T>;
  /** Asks the backend to stop the request; its later events are ignored.
   * For a panel that goes away while the request runs. */
  cancel: () => void;
}

/** Subscribes to `event` for a new request id, then starts `run(requestId)`;
 * `onEvent` sees only this request's events, until the call settles or the
 * request is cancelled. */
export function startRequest<E extends RequestEventName, T>(
  event: E,
  onEvent: (payload: RequestEvents[E]) => void,
  run: (requestId: string) => Promise<T>,
): RunningRequest<T> {
  const requestId = newRequestId();
  let live = true;
  const unlisten = listen<RequestEvents[E]>(event, ({ payload }) => {
    if (live && payload !== null && typeof payload === "object" && payload.requestId === requestId) onEvent(payload);
  });
  const stop = () => {
    live = false;
    unlisten();
  };
  let result: Promise<T>;
  try {
    result = run(requestId);
  } catch (error) {
    result = Promise.reject(error);
  }
  result = result.finally(stop);
  return {
    requestId,
    result,
    cancel: () => {
      if (!live) return;
      stop();
      commands.llm_cancel({ requestId }).catch((error: unknown) => console.error("llm_cancel failed", error));
    },
  };
}
