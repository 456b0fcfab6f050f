// Stands on a route whose screen is not part of this build yet: the screen's
// own heading and a plain line saying so. No made-up data.
import type { ReactNode } from "react";

export function ComingScreen({ title, icon }: { title: string; icon?: ReactNode }) {
  return (
    <section className="mx-auto flex h-full max-w-3xl flex-col px-10 py-10">
      <h1 className="text-2xl font-semibold tracking-tight">{title}</h1>
      <div className="mt-10 flex flex-1 flex-col items-center justify-center gap-3 pb-24 text-center text-muted-foreground">
        {icon && <div className="text-faint [&_svg]:size-10 [&_svg]:stroke-[1.25]">{icon}</div>}
        <p className="text-sm" data-testid="coming">
          Coming soon.
        </p>
      </div>
    </section>
  );
}
