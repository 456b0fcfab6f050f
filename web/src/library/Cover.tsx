// One cover image from the data folders, with the placeholder shown when
// there is none or it fails to load. Decoded with the frame that shows it:
// WebKitGTK paints an asynchronously decoded image only at a later
// rendering update, which on machines that render few frames (no GPU render
// node) leaves the cover blank.
//
// The image's address is set once the frame that shows the card is drawn:
// starting a request costs the page a fraction of a millisecond, and a
// filter keystroke mounts a screenful of cards at once. Until then the card
// shows the cover's empty ground, as it does while the image loads.
import { useEffect, useRef, useState, type ReactNode } from "react";
import { convertFileSrc } from "../ipc";
import { whenIdle } from "../lib/idle_work";
import { cn } from "../ui/cn";

function CoverImage({ src, onError }: { src: string; onError: () => void }) {
  const image = useRef<HTMLImageElement>(null);
  useEffect(() => {
    const element = image.current;
    if (element === null) return;
    return whenIdle(() => {
      element.src = src;
    });
  }, [src]);
  return <img ref={image} alt="" loading="lazy" draggable={false} onError={onError} className="size-full object-cover" />;
}

export function Cover({ path, placeholder, className }: { path: string | null; placeholder: ReactNode; className?: string }) {
  const [failed, setFailed] = useState<string | null>(null);
  const showImage = path !== null && failed !== path;
  return (
    <div className={cn("relative overflow-hidden bg-muted", className)}>
      {showImage ? (
        // Keyed by its file: a card drawn into another card's element must
        // not show that card's cover while its own loads.
        <CoverImage key={path} src={convertFileSrc(path)} onError={() => setFailed(path)} />
      ) : (
        <div className="flex size-full items-center justify-center text-faint">{placeholder}</div>
      )}
    </div>
  );
}
