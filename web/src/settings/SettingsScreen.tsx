// The settings screen: a column of sections, each applying at once. The
// order here is the order on screen; each feature's section lives beside
// the feature it sets, and only appearance and keyboard are written here.
import { Keyboard, Monitor, Moon, Sun } from "lucide-react";
import { openShortcutReference } from "../shortcuts/ShortcutReferenceDialog";
import { AssistantSection } from "../assistant_settings/AssistantSection";
import { useTheme, type ThemeChoice } from "../lib/theme";
import { ReadingSettingsSection } from "../reader/ReadingSettingsSection";
import { ReadingGoalSettingsSection } from "../activity/ReadingGoalSettingsSection";
import { DataSection } from "../data/DataSection";
import { ReadAloudSettingsSection } from "../read_aloud/ReadAloudSettingsSection";
import { ReviewSettingsSection } from "../review/ReviewSettingsSection";
import { Button } from "../ui/button";
import { SettingsSection } from "../ui/settings_section";
import { TranslationSettingsSection } from "../translation/TranslationSettingsSection";

const THEME_CHOICES: { choice: ThemeChoice; label: string; icon: typeof Sun }[] = [
  { choice: "light", label: "Light", icon: Sun },
  { choice: "dark", label: "Dark", icon: Moon },
  { choice: "system", label: "System", icon: Monitor },
];

function AppearanceSection() {
  const { theme, setTheme } = useTheme();
  return (
    <SettingsSection title="Appearance" description="Applies to the app chrome, not the page tone.">
      <div role="group" aria-label="Theme" className="flex flex-wrap gap-2">
        {THEME_CHOICES.map(({ choice, label, icon: Icon }) => (
          <Button key={choice} variant="outline" size="sm" aria-pressed={theme === choice} onClick={() => setTheme(choice)}>
            <Icon />
            {label}
          </Button>
        ))}
      </div>
    </SettingsSection>
  );
}

function KeyboardSection() {
  return (
    <SettingsSection title="Keyboard" description="Every core action has a shortcut.">
      <Button variant="outline" size="sm" onClick={openShortcutReference}>
        <Keyboard />
        Shortcut reference
      </Button>
    </SettingsSection>
  );
}

export function SettingsScreen() {
  return (
    <div className="mx-auto w-full max-w-2xl px-8 py-10">
      <header className="mb-6">
        <h1 className="text-2xl font-semibold tracking-tight">Settings</h1>
        <p className="mt-1 text-sm text-muted-foreground">Everything here applies immediately; nothing needs saving.</p>
      </header>
      <div className="flex flex-col gap-4">
        <AppearanceSection />
        <ReadingSettingsSection />
        <ReadAloudSettingsSection />
        <AssistantSection />
        <TranslationSettingsSection />
        <ReviewSettingsSection />
        <ReadingGoalSettingsSection />
        <KeyboardSection />
        <DataSection />
      </div>
    </div>
  );
}
