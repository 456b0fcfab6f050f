// A settings section whose controls are not part of this build yet: its
// title and description at its place on the screen, and a plain line saying
// the controls are still to come. Nothing in it pretends to be a setting.
import { SettingsSection } from "../ui/settings_section";

export function ComingSection({ title, description }: { title: string; description?: string }) {
  return (
    <SettingsSection title={title} description={description}>
      <p className="text-sm text-faint" data-testid="coming">
        Coming soon.
      </p>
    </SettingsSection>
  );
}
