// The React binding of read-aloud: one router and one controller per reader
// view, fed with the reading preferences, showing failures as notices and
// stopping when the view goes away.
import { useEffect, useMemo, useRef, useState } from "react";
import { toast } from "sonner";
import { FAILURE_PREFIXES } from "../ipc";
import { getAppearance, useReadingAppearance } from "../lib/reading_appearance";
import { ReadAloudController, type ActiveSentence, type ReadAloudSource, type ReadAloudStartOptions, type ReadAloudStatus } from "./controller";
import type { Voice } from "./engine";
import { warmSentenceSegmenter } from "./sentences";
import { SpeechRouter } from "./speech_router";

/** The second look at the voices: some web views list theirs late without
 * telling anyone. */
const VOICES_LATE_MS = 250;

export interface ReadAloud {
  supported: boolean;
  status: ReadAloudStatus;
  active: ActiveSentence | null;
  voices: Voice[];
  start: (source: ReadAloudSource, options?: ReadAloudStartOptions) => Promise<void>;
  toggle: () => void;
  next: () => void;
  prev: () => void;
  stop: () => void;
}

/** The voices of `router`, read at once, on every change and once more a
 * moment after mounting. */
export function useRouterVoices(router: SpeechRouter): Voice[] {
  const [voices, setVoices] = useState<Voice[]>(() => router.getVoices());
  useEffect(() => {
    const read = () => setVoices(router.getVoices());
    read();
    const unsubscribe = router.subscribeVoices(read);
    const late = setTimeout(read, VOICES_LATE_MS);
    return () => {
      unsubscribe();
      clearTimeout(late);
    };
  }, [router]);
  return voices;
}

const NOW = Promise.resolve();

export interface ReadAloudOptions {
  makeRouter?: () => SpeechRouter;
  /** The segmenter is warmed once this settles, in the idle time after it:
   * a view whose first page is still being drawn has better use for the
   * main thread, and the idle time while it waits for its worker would
   * otherwise go to the warm-up. */
  warmAfter?: Promise<unknown>;
}

export function useReadAloud({ makeRouter = () => new SpeechRouter(), warmAfter = NOW }: ReadAloudOptions = {}): ReadAloud {
  const [router] = useState(makeRouter);
  const [state, setState] = useState<{ status: ReadAloudStatus; active: ActiveSentence | null }>({ status: "idle", active: null });
  const controller = useMemo(
    () =>
      new ReadAloudController(router, {
        getParams: () => {
          const { ttsVoiceUri, ttsRate, ttsPitch } = getAppearance();
          return { voiceId: ttsVoiceUri, rate: ttsRate, pitch: ttsPitch };
        },
        onState: setState,
        onError: (message) => toast.error(FAILURE_PREFIXES.readAloud + message),
      }),
    [router],
  );
  const voices = useRouterVoices(router);
  const [{ ttsRate }] = useReadingAppearance();
  const firstRate = useRef(true);
  useEffect(() => {
    if (firstRate.current) {
      firstRate.current = false;
      return;
    }
    controller.setRate(ttsRate);
  }, [controller, ttsRate]);
  useEffect(() => () => controller.stop(), [controller]);
  useEffect(() => {
    if (!router.isSupported) return;
    const idle = globalThis.requestIdleCallback ?? ((run: () => void) => setTimeout(run, 200));
    const cancel = globalThis.cancelIdleCallback ?? clearTimeout;
    let handle: unknown;
    let gone = false;
    const warm = () => {
      if (!gone) handle = idle(() => warmSentenceSegmenter());
    };
    void warmAfter.then(warm, warm);
    return () => {
      gone = true;
      if (handle !== undefined) cancel(handle as number);
    };
  }, [router, warmAfter]);

  return useMemo(
    () => ({
      supported: router.isSupported,
      status: state.status,
      active: state.active,
      voices,
      start: (source, options) => controller.start(source, options),
      toggle: () => controller.toggle(),
      next: () => controller.next(),
      prev: () => controller.prev(),
      stop: () => controller.stop(),
    }),
    [router, controller, state, voices],
  );
}
