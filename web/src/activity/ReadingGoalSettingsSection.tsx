// The settings screen's daily reading goal: one press applies at once.
import { SettingsSection } from "../ui/settings_section";
import { Button } from "../ui/button";
import { GOAL_CHOICES, useReadingGoal } from "./reading_goal";

export function ReadingGoalSettingsSection() {
  const [goal, update] = useReadingGoal();
  return (
    <SettingsSection
      title="Daily reading goal"
      description="Minutes of reading that make a day count on the Activity screen. The streak counts days that met it; nothing is recorded differently either way."
    >
      <div role="group" aria-label="Daily reading goal" className="flex flex-wrap gap-2">
        {GOAL_CHOICES.map((choice) => (
          <Button key={choice} variant="outline" size="sm" aria-pressed={goal.dailyMinutes === choice} onClick={() => update({ dailyMinutes: choice })}>
            {choice === 0 ? "No goal" : `${choice} min`}
          </Button>
        ))}
      </div>
    </SettingsSection>
  );
}
