// The runner of one model request at a time for a panel: a fresh request id
// per run, its "llm-delta" pieces appended as they arrive and shown once per
// frame (a model may send thousands of pieces a second, and each render
// costs the panel a layout), and the final state when the command settles. A request that a `reset` or a newer `run`
// has superseded can no longer change the state; when the panel goes away,
// its current request is cancelled.
import { useCallback, useEffect, useRef, useState } from "react";
import { newRequestId, rejectionText } from "../ipc";
import { cancelLlmRequest, onLlmDelta } from "./assistant_client";

export type StreamStatus = "idle" | "streaming" | "done" | "error";

export interface StreamState {
  status: StreamStatus;
  /** The answer so far, or the final text. */
  text: string;
  /** The error text of a failed request. */
  message: string;
}

export const IDLE_STREAM: StreamState = { status: "idle", text: "", message: "" };

export interface StreamingRequest {
  state: StreamState;
  /** Resolves with the reply, or null when the command failed or the
   * request was superseded before it settled. */
  run: <T>(call: (requestId: string) => Promise<T>, resultText?: (reply: T) => string | null | undefined) => Promise<T | null>;
  /** Asks the backend to stop the current request; the state follows the
   * command's answer. Sends nothing without a current request. */
  stop: () => void;
  reset: () => void;
}

/** Calls `show` at the next frame; returns the function that calls it off.
 * Without frames (a page out of view gets none) the final state still
 * comes with the command's answer. */
function nextFrame(show: () => void): () => void {
  if (typeof requestAnimationFrame === "function") {
    const frame = requestAnimationFrame(show);
    return () => cancelAnimationFrame(frame);
  }
  const timer = setTimeout(show, 16);
  return () => clearTimeout(timer);
}

function cancelQuietly(requestId: string): void {
  cancelLlmRequest(requestId).catch((error: unknown) => console.error("llm_cancel failed", error));
}

export function useStreamingRequest(): StreamingRequest {
  const [state, setState] = useState<StreamState>(IDLE_STREAM);
  const current = useRef<string | null>(null);
  const shown = useRef(true);

  useEffect(() => {
    shown.current = true;
    return () => {
      shown.current = false;
      const id = current.current;
      current.current = null;
      if (id !== null) cancelQuietly(id);
    };
  }, []);

  const run = useCallback(async <T,>(call: (requestId: string) => Promise<T>, resultText?: (reply: T) => string | null | undefined) => {
    const requestId = newRequestId();
    current.current = requestId;
    setState({ status: "streaming", text: "", message: "" });
    const live = () => shown.current && current.current === requestId;
    let streamed = "";
    let cancelFrame: (() => void) | null = null;
    const show = () => {
      cancelFrame = null;
      if (!live()) return;
      const text = streamed;
      setState((previous) => ({ ...previous, text }));
    };
    // In place before the call goes out, so the first piece is never missed.
    const stopListening = await onLlmDelta(requestId, (piece) => {
      if (!live()) return;
      streamed += piece;
      cancelFrame ??= nextFrame(show);
    });
    // The settled state below must not be followed by a frame's older text.
    const settle = () => {
      cancelFrame?.();
      cancelFrame = null;
    };
    try {
      const reply = await call(requestId);
      settle();
      if (!live()) return null;
      const final = resultText?.(reply);
      setState({ status: "done", text: final ?? streamed, message: "" });
      return reply;
    } catch (error) {
      settle();
      if (live()) setState({ status: "error", text: streamed, message: rejectionText(error) });
      return null;
    } finally {
      settle();
      stopListening();
      if (current.current === requestId) current.current = null;
    }
  }, []);

  const stop = useCallback(() => {
    const id = current.current;
    if (id !== null) cancelQuietly(id);
  }, []);

  const reset = useCallback(() => {
    current.current = null;
    setState(IDLE_STREAM);
  }, []);

  return { state, run, stop, reset };
}
