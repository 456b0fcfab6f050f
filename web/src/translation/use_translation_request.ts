// One panel's translation requests: the status shown (idle, loading, the
// result, or the failure's text) and the rule that only the newest request's
// answer counts, so a target changed while a translation runs shows only the
// new target's answer. Called directly, not through the query cache: each
// press of "Try again" asks afresh (the backend keeps its own cache).
import { useCallback, useEffect, useRef, useState } from "react";
import { commands, rejectionText, type TranslationResult } from "../ipc";

export type TranslationStatus =
  | { kind: "idle" }
  | { kind: "loading" }
  | { kind: "success"; result: TranslationResult }
  | { kind: "error"; message: string };

export type TranslateCall = (args: { text: string; targetLanguage: string }) => Promise<TranslationResult>;

export function useTranslationRequest(translate: TranslateCall = commands.translate_text) {
  const [status, setStatus] = useState<TranslationStatus>({ kind: "idle" });
  const counter = useRef(0);
  // A panel that has closed drops every answer still on its way.
  useEffect(() => () => void (counter.current += 1), []);

  const run = useCallback(
    (text: string, targetLanguage: string) => {
      const mine = ++counter.current;
      setStatus({ kind: "loading" });
      translate({ text, targetLanguage }).then(
        (result) => {
          if (counter.current === mine) setStatus({ kind: "success", result });
        },
        (error: unknown) => {
          if (counter.current === mine) setStatus({ kind: "error", message: rejectionText(error) });
        },
      );
    },
    [translate],
  );
  return { status, run };
}
