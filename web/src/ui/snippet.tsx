// A search snippet shown as text, its marked words highlighted. Built from
// text nodes only: whatever the snippet holds stays characters on screen.
// The plain runs are bare text nodes, not elements of their own: a result
// list draws dozens of snippets in one frame, and every element counts in
// that frame's style and layout.
import { snippetParts } from "../lib/snippet";
import { cn } from "./cn";

export function Snippet({ text, className }: { text: string; className?: string }) {
  return (
    <span data-slot="snippet" className={className}>
      {snippetParts(text).map((part, index) =>
        part.marked ? (
          <mark key={index} className={cn("rounded-[3px] bg-highlight-yellow px-0.5 text-inherit")}>
            {part.text}
          </mark>
        ) : (
          part.text
        ),
      )}
    </span>
  );
}
