// One cover image from the data folders, with the placeholder shown when
// there is none or it fails to load. Decoded with the frame that shows it:
// WebKitGTK paints an asynchronously decoded image only at a later
// rendering update, which on machines that render few frames (no GPU render
// node) leaves the cover blank.
import { useState, type ReactNode } from "react";
import { convertFileSrc } from "../ipc";
import { cn } from "../ui/cn";

export function Cover({ path, placeholder, className }: { path: string | null; placeholder: ReactNode; className?: string }) {
  const [failed, setFailed] = useState<string | null>(null);
  const showImage = path !== null && failed !== path;
  return (
    <div className={cn("relative overflow-hidden bg-muted", className)}>
      {showImage ? (
        <img
          src={convertFileSrc(path)}
          alt=""
          loading="lazy"
          draggable={false}
          onError={() => setFailed(path)}
          className="size-full object-cover"
        />
      ) : (
        <div className="flex size-full items-center justify-center text-faint">{placeholder}</div>
      )}
    </div>
  );
}
