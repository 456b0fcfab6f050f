// The Read aloud section of the settings screen: the voice and speed a book
// starts reading at.
import { isMacPlatform } from "../lib/platform";
import { useReadingAppearance } from "../lib/reading_appearance";
import { SettingsSection } from "../ui/settings_section";
import { Button } from "../ui/button";
import { useSpeechVoices } from "./use_speech_voices";
import { VoicePicker } from "./VoicePicker";
import { SPEED_STEPS, speedLabel } from "./voices";

const MAC_VOICE_HINT =
  "Every voice macOS installs by default is a compact one. The Enhanced and Premium versions read markedly better and are downloads: System Settings → Accessibility → Spoken Content → System Voice → Manage Voices.";
const MAC_NO_VOICE =
  "Stackmere speaks through the voices macOS provides. Add one under System Settings → Accessibility → Spoken Content → System Voice → Manage Voices to read a book aloud.";
// This build has no system voices of its own: what it can speak with is the
// web view's speech engine and, inside Stackmere, the online voices.
const OTHER_NO_VOICE =
  "Stackmere speaks through the web view's own voices and, inside the app, through online voices. Neither is available here, so books cannot be read aloud.";

export function ReadAloudSettingsSection() {
  const { supported, voices } = useSpeechVoices();
  const [{ ttsVoiceUri, ttsRate }, updateAppearance] = useReadingAppearance();
  const mac = isMacPlatform();
  if (!supported) {
    return (
      <SettingsSection title="Read aloud" description="This machine has no speech engine available.">
        <p className="max-w-prose text-sm text-muted-foreground">{mac ? MAC_NO_VOICE : OTHER_NO_VOICE}</p>
      </SettingsSection>
    );
  }
  return (
    <SettingsSection title="Read aloud" description="The voice and speed a book starts reading at. The transport in the reader changes them for the session.">
      <div className="flex flex-wrap items-center gap-3">
        <VoicePicker voices={voices} selectedId={ttsVoiceUri} className="border border-border" />
        <div role="group" aria-label="Speaking speed" className="flex flex-wrap gap-1">
          {SPEED_STEPS.map((rate) => (
            <Button
              key={rate}
              variant="outline"
              size="xs"
              className="font-mono tabular-nums"
              aria-pressed={rate === ttsRate}
              onClick={() => updateAppearance({ ttsRate: rate })}
            >
              {speedLabel(rate)}
            </Button>
          ))}
        </div>
      </div>
      {mac && <p className="mt-3 max-w-prose text-xs text-muted-foreground">{MAC_VOICE_HINT}</p>}
    </SettingsSection>
  );
}
