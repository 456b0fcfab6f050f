// The settings screen's review section: how many due cards one sitting
// takes. A press applies at once; a session already running keeps its queue.
import { Button } from "../ui/button";
import { SettingsSection } from "../ui/settings_section";
import { SESSION_LIMIT_CHOICES, useReviewPreference, type SessionLimit } from "./review_preference";

function choiceLabel(choice: SessionLimit): string {
  return choice === 0 ? "All due" : `${choice} cards`;
}

export function ReviewSettingsSection() {
  const [preference, update] = useReviewPreference();
  return (
    <SettingsSection title="Review" description="FSRS decides what is due; this decides how much of it one sitting takes on.">
      <div role="group" aria-label="Session size" className="flex flex-wrap gap-2">
        {SESSION_LIMIT_CHOICES.map((choice) => (
          <Button
            key={choice}
            variant="outline"
            size="sm"
            aria-pressed={preference.sessionLimit === choice}
            onClick={() => update({ sessionLimit: choice })}
          >
            {choiceLabel(choice)}
          </Button>
        ))}
      </div>
    </SettingsSection>
  );
}
