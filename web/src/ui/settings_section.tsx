// One section of the settings screen: a card with a title, a description
// and the section's controls.
import type { ReactNode } from "react";

export function SettingsSection({ title, description, children }: { title: string; description?: ReactNode; children: ReactNode }) {
  return (
    <section aria-label={title} data-slot="settings-section" className="rounded-xl border border-border bg-card p-5 shadow-xs">
      <h2 className="text-[0.95rem] font-semibold">{title}</h2>
      {description && <p className="mt-1 max-w-prose text-sm text-muted-foreground">{description}</p>}
      <div className="mt-4">{children}</div>
    </section>
  );
}
