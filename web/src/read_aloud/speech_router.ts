// One engine of each kind behind one engine interface: the voice id chooses
// which speaks. A voice whose engine is not available here falls back to
// the web view's own voices.
import type { SpeakOptions, SpeechEngine, Voice } from "./engine";
import { ONLINE_VOICE_PREFIX, OnlineVoiceEngine } from "./online_voice_engine";
import { SYSTEM_VOICE_PREFIX, SystemVoiceEngine } from "./system_voice_engine";
import { WebSpeechEngine } from "./web_speech_engine";

export interface RouterEngines {
  web: SpeechEngine;
  online: SpeechEngine;
  system: SpeechEngine;
}

export class SpeechRouter implements SpeechEngine {
  private readonly engines: RouterEngines;
  private current: SpeechEngine;

  constructor(engines: Partial<RouterEngines> = {}) {
    this.engines = {
      web: engines.web ?? new WebSpeechEngine(),
      online: engines.online ?? new OnlineVoiceEngine(),
      system: engines.system ?? new SystemVoiceEngine(),
    };
    this.current = this.engines.web;
  }

  get isSupported(): boolean {
    const { web, online, system } = this.engines;
    return web.isSupported || online.isSupported || system.isSupported;
  }

  engineFor(voiceId: string | undefined): SpeechEngine {
    const { web, online, system } = this.engines;
    if (voiceId?.startsWith(SYSTEM_VOICE_PREFIX) && system.isSupported) return system;
    if (voiceId?.startsWith(ONLINE_VOICE_PREFIX) && online.isSupported) return online;
    return web;
  }

  getVoices(): Voice[] {
    const { web, online, system } = this.engines;
    const systemVoices = system.getVoices();
    const local = systemVoices.length > 0 ? systemVoices : web.getVoices();
    return [...local, ...online.getVoices()];
  }

  subscribeVoices(listener: () => void): () => void {
    const ends = Object.values(this.engines).map((engine) => engine.subscribeVoices(listener));
    return () => ends.forEach((end) => end());
  }

  speak(text: string, options: SpeakOptions): void {
    this.current = this.engineFor(options.voiceId);
    this.current.speak(text, options);
  }

  prime(text: string, options: SpeakOptions): void {
    this.engineFor(options.voiceId).prime?.(text, options);
  }

  setPlaybackRate(rate: number): void {
    this.current.setPlaybackRate?.(rate);
  }

  pause(): boolean {
    return this.current.pause();
  }

  resume(): void {
    this.current.resume();
  }

  stop(): void {
    Object.values(this.engines).forEach((engine) => engine.stop());
  }
}
