// A notebook's covers: up to three of its documents' covers, overlapping and
// fanned (one stands upright), lifting a little when the card is hovered; a
// notebook icon when it has none.
import type { CSSProperties } from "react";
import { BookOpenText, NotebookText } from "lucide-react";
import { cn } from "../ui/cn";
import { Cover } from "./Cover";

const MAX_COVERS = 3;

/** Rotation and offset of each cover, by how many there are. */
const FANS: Record<number, { turn: number; shift: number }[]> = {
  1: [{ turn: 0, shift: 0 }],
  2: [
    { turn: -6, shift: -7 },
    { turn: 5, shift: 7 },
  ],
  3: [
    { turn: -9, shift: -11 },
    { turn: 0, shift: 0 },
    { turn: 8, shift: 11 },
  ],
};

export function CoverStack({ paths }: { paths: readonly string[] }) {
  const shown = paths.slice(0, MAX_COVERS);
  if (shown.length === 0) {
    return (
      <div className="flex h-24 w-20 shrink-0 items-center justify-center rounded-lg border border-dashed border-border bg-muted/60 text-faint">
        <NotebookText className="size-7" strokeWidth={1.25} />
      </div>
    );
  }
  const fan = FANS[shown.length] ?? FANS[1]!;
  return (
    <div className="relative h-24 w-20 shrink-0" data-testid="cover-stack">
      {shown.map((path, index) => {
        const { turn, shift } = fan[index] ?? { turn: 0, shift: 0 };
        return (
          <div
            key={path + index}
            className={cn(
              "absolute inset-x-2 inset-y-0 transition-transform duration-200 ease-out",
              "group-hover:[transform:translateX(var(--shift))_translateY(-3px)_rotate(var(--turn-hover))]",
            )}
            style={
              {
                transform: `translateX(${shift}px) rotate(${turn}deg)`,
                "--shift": `${shift * 1.15}px`,
                "--turn-hover": `${turn * 1.25}deg`,
                zIndex: index === Math.floor(shown.length / 2) ? MAX_COVERS : index,
              } as CSSProperties
            }
          >
            <Cover
              path={path}
              placeholder={<BookOpenText className="size-5" strokeWidth={1.25} />}
              className="size-full rounded-[5px] border border-border shadow-sm"
            />
          </div>
        );
      })}
    </div>
  );
}
