// The invitation shown in place of an empty list.
import type { ReactNode } from "react";

export function EmptyState({ icon, title, hint, action }: { icon: ReactNode; title: string; hint: string; action: ReactNode }) {
  return (
    <div className="mx-auto flex max-w-md flex-col items-center px-6 py-20 text-center">
      <div className="mb-5 flex size-14 items-center justify-center rounded-2xl border border-border bg-card text-primary shadow-xs [&_svg]:size-6">
        {icon}
      </div>
      <h2 className="text-lg font-semibold tracking-tight">{title}</h2>
      <p className="mt-2 mb-6 text-sm leading-relaxed text-muted-foreground">{hint}</p>
      {action}
    </div>
  );
}

/** A list that is loading, or failed with a way to try again. */
export function ListStatus({ children }: { children: ReactNode }) {
  return <div className="flex items-center justify-center gap-2.5 py-24 text-sm text-muted-foreground">{children}</div>;
}
