// The Reading section of the settings screen: the reader appearance.
import { SettingsSection } from "../ui/settings_section";
import { ReadingAppearancePanel } from "./ReadingAppearancePanel";

export function ReadingSettingsSection() {
  return (
    <SettingsSection title="Reading" description="Text size, typeface and layout apply to EPUBs, which reflow — the same panel sits behind Aa in that reader. Page tone applies to both; a PDF keeps it beside fit and rotation.">
      <ReadingAppearancePanel />
    </SettingsSection>
  );
}
