// The voices the settings screen offers, from a router of its own.
import { useState } from "react";
import type { Voice } from "./engine";
import { SpeechRouter } from "./speech_router";
import { useRouterVoices } from "./use_read_aloud";

export function useSpeechVoices(makeRouter: () => SpeechRouter = () => new SpeechRouter()): { supported: boolean; voices: Voice[] } {
  const [router] = useState(makeRouter);
  const voices = useRouterVoices(router);
  return { supported: router.isSupported, voices };
}
