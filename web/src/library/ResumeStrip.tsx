// The strip above the shelf: the book read most recently and, when cards
// are due, the way to review them.
import { Link } from "@tanstack/react-router";
import { ArrowRight, BookOpen, GraduationCap } from "lucide-react";
import type { Document } from "../ipc";
import { lastReadDocument } from "./shelf_rules";

const TILE =
  "group/tile flex min-w-0 items-center gap-3 rounded-xl border border-border bg-card px-4 py-3 shadow-xs outline-none " +
  "transition-[box-shadow,border-color] hover:border-primary/30 hover:shadow-md focus-visible:ring-[3px] focus-visible:ring-ring/40";

export function ResumeStrip({ documents, dueCards }: { documents: readonly Document[]; dueCards: number }) {
  const lastRead = lastReadDocument(documents);
  if (lastRead === null && dueCards <= 0) return null;
  return (
    <div className="flex flex-wrap gap-3" data-testid="resume-strip">
      {lastRead !== null && (
        <Link to="/document/$documentId" params={{ documentId: lastRead.id }} className={TILE + " max-w-md flex-1"}>
          <span className="flex size-8 shrink-0 items-center justify-center rounded-lg bg-accent text-primary">
            <BookOpen className="size-4" />
          </span>
          <span className="min-w-0 flex-1">
            <span className="block text-[0.7rem] font-medium tracking-wide text-muted-foreground uppercase">Continue reading</span>
            <span className="block truncate text-sm font-medium">{lastRead.title}</span>
          </span>
          <ArrowRight className="size-4 shrink-0 text-faint transition-transform group-hover/tile:translate-x-0.5" />
        </Link>
      )}
      {dueCards > 0 && (
        <Link to="/review" className={TILE}>
          <span className="flex size-8 shrink-0 items-center justify-center rounded-lg bg-accent text-primary">
            <GraduationCap className="size-4" />
          </span>
          <span className="min-w-0">
            <span className="block text-[0.7rem] font-medium tracking-wide text-muted-foreground uppercase">Ready to review</span>
            <span className="block text-sm font-medium tabular-nums">{dueCards + " due cards"}</span>
          </span>
          <ArrowRight className="size-4 shrink-0 text-faint transition-transform group-hover/tile:translate-x-0.5" />
        </Link>
      )}
    </div>
  );
}
