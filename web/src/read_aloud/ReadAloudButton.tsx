// The readers' toolbar button that starts reading at the current page or
// section; absent where nothing can speak.
import { Headphones } from "lucide-react";

export function ReadAloudButton({ className, onClick, disabled }: { className: string; onClick: () => void; disabled?: boolean }) {
  return (
    <button type="button" className={className} disabled={disabled} aria-label="Read aloud" title="Read aloud (Alt+P)" onClick={onClick}>
      <Headphones className="size-4" />
    </button>
  );
}
