// The bar at the foot of a reader while it reads aloud: previous, pause or
// resume, next, the sentence being read, voice, speed and stop. It hides
// itself when reading stops.
import type { ReactNode } from "react";
import { Check, Pause, Play, SkipBack, SkipForward, Square } from "lucide-react";
import { useReadingAppearance } from "../lib/reading_appearance";
import { Button } from "../ui/button";
import { DropdownMenu, DropdownMenuContent, DropdownMenuItem, DropdownMenuTrigger, Tooltip, TooltipContent, TooltipTrigger } from "../ui/menu";
import type { ReadAloud } from "./use_read_aloud";
import { VoicePicker } from "./VoicePicker";
import { SPEED_STEPS, speedLabel } from "./voices";

function BarButton({ label, tooltip, onClick, children }: { label: string; tooltip?: string; onClick: () => void; children: ReactNode }) {
  return (
    <Tooltip>
      <TooltipTrigger asChild>
        <Button variant="ghost" size="icon-sm" aria-label={label} onClick={onClick}>
          {children}
        </Button>
      </TooltipTrigger>
      <TooltipContent>{tooltip ?? label}</TooltipContent>
    </Tooltip>
  );
}

export function ReadAloudBar({ readAloud }: { readAloud: ReadAloud }) {
  const [{ ttsVoiceUri, ttsRate }, updateAppearance] = useReadingAppearance();
  if (!readAloud.supported || readAloud.status === "idle") return null;
  const paused = readAloud.status === "paused";
  const toggleLabel = paused ? "Resume" : "Pause";
  const line = readAloud.status === "loading" ? "Loading…" : (readAloud.active?.text ?? "");
  return (
    <div
      role="toolbar"
      aria-label="Read aloud"
      data-testid="read-aloud-bar"
      className="flex shrink-0 items-center gap-1 border-t border-border bg-background/95 px-2 py-1.5 backdrop-blur"
    >
      <BarButton label="Previous sentence" tooltip="Previous sentence (Alt+Comma)" onClick={readAloud.prev}>
        <SkipBack />
      </BarButton>
      <BarButton label={toggleLabel} tooltip={`${toggleLabel} (Space / Alt+P)`} onClick={readAloud.toggle}>
        {paused ? <Play /> : <Pause />}
      </BarButton>
      <BarButton label="Next sentence" tooltip="Next sentence (Alt+Period)" onClick={readAloud.next}>
        <SkipForward />
      </BarButton>
      <p role="status" aria-live="polite" data-testid="read-aloud-status" className="min-w-0 flex-1 truncate px-2 text-sm text-muted-foreground">
        {line}
      </p>
      <VoicePicker voices={readAloud.voices} selectedId={ttsVoiceUri} />
      <DropdownMenu>
        <Tooltip>
          <TooltipTrigger asChild>
            <DropdownMenuTrigger asChild>
              <Button variant="ghost" size="sm" aria-label="Speaking speed" className="font-mono tabular-nums">
                {speedLabel(ttsRate)}
              </Button>
            </DropdownMenuTrigger>
          </TooltipTrigger>
          <TooltipContent>Speaking speed</TooltipContent>
        </Tooltip>
        <DropdownMenuContent align="end" className="min-w-24">
          {SPEED_STEPS.map((rate) => (
            <DropdownMenuItem key={rate} onSelect={() => updateAppearance({ ttsRate: rate })} className="font-mono tabular-nums">
              <span className="flex-1">{speedLabel(rate)}</span>
              {rate === ttsRate && <Check aria-label="Selected" />}
            </DropdownMenuItem>
          ))}
        </DropdownMenuContent>
      </DropdownMenu>
      <BarButton label="Stop reading" tooltip="Stop reading (Escape)" onClick={readAloud.stop}>
        <Square />
      </BarButton>
    </div>
  );
}
