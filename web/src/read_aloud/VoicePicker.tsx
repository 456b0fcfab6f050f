// The voice picker of the read-aloud bar and the settings section: a
// searchable list ("Automatic", the online voices, this device's voices).
// The first choice of an online voice asks for consent before it is stored;
// closing the picker drops a choice still waiting for it.
import { useState } from "react";
import { Check, ChevronsUpDown } from "lucide-react";
import { useReadingAppearance } from "../lib/reading_appearance";
import { Button } from "../ui/button";
import { cn } from "../ui/cn";
import { Command, CommandEmpty, CommandGroup, CommandInput, CommandItem, CommandList } from "../ui/command";
import { Popover, PopoverContent, PopoverTrigger, Tooltip, TooltipContent, TooltipTrigger } from "../ui/menu";
import type { Voice } from "./engine";
import { ONLINE_VOICE_PREFIX } from "./online_voice_engine";
import { acceptOnlineVoices, groupVoices, onlineVoicesAccepted, voiceDisplayName, voiceSearchText } from "./voices";

const CONSENT_TEXT = "Online voices send the text being read to Google through an unofficial service.";

/** Items carry their id as value (unique) and their search text as keywords;
 * only the search text is matched. */
function matchesSearch(_value: string, search: string, keywords?: string[]): number {
  return (keywords ?? []).join(" ").toLocaleLowerCase().includes(search.trim().toLocaleLowerCase()) ? 1 : 0;
}

export interface VoicePickerProps {
  voices: readonly Voice[];
  selectedId: string;
  className?: string;
}

export function VoicePicker({ voices, selectedId, className }: VoicePickerProps) {
  const [, updateAppearance] = useReadingAppearance();
  const [open, setOpen] = useState(false);
  const [pending, setPending] = useState<string | null>(null);
  const selected = voices.find((v) => v.id === selectedId);
  const { local, remote } = groupVoices(voices);

  const close = () => {
    setOpen(false);
    setPending(null);
  };
  const choose = (id: string) => {
    if (id.startsWith(ONLINE_VOICE_PREFIX) && !onlineVoicesAccepted()) {
      setPending(id);
      return;
    }
    updateAppearance({ ttsVoiceUri: id });
    close();
  };

  return (
    <Popover open={open} onOpenChange={(next) => (next ? setOpen(true) : close())}>
      <Tooltip>
        <TooltipTrigger asChild>
          <PopoverTrigger asChild>
            <Button variant="ghost" size="sm" aria-label="Voice" className={cn("max-w-48 justify-between font-normal", className)}>
              <span className="truncate">{selected ? voiceDisplayName(selected) : "Automatic"}</span>
              <ChevronsUpDown className="text-muted-foreground" />
            </Button>
          </PopoverTrigger>
        </TooltipTrigger>
        <TooltipContent>Voice</TooltipContent>
      </Tooltip>
      <PopoverContent align="start" className="w-[min(22rem,90vw)] p-0" data-testid="voice-picker">
        {pending !== null ? (
          <div className="flex flex-col gap-3 p-4" role="group" aria-label="Online voices">
            <p className="text-sm">{CONSENT_TEXT}</p>
            <div className="flex justify-end gap-2">
              <Button variant="ghost" size="sm" onClick={() => setPending(null)}>
                Cancel
              </Button>
              <Button
                size="sm"
                onClick={() => {
                  acceptOnlineVoices();
                  updateAppearance({ ttsVoiceUri: pending });
                  close();
                }}
              >
                Use online voices
              </Button>
            </div>
          </div>
        ) : (
          <Command filter={matchesSearch}>
            <CommandInput placeholder="Search voices…" />
            <CommandList>
              <CommandEmpty>No voices found.</CommandEmpty>
              <CommandItem value="automatic" keywords={["Automatic"]} onSelect={() => choose("")}>
                <span className="flex-1">Automatic</span>
                {selectedId === "" && <Check aria-label="Selected" />}
              </CommandItem>
              {remote.length > 0 && (
                <CommandGroup heading="Online">
                  {remote.map((voice) => (
                    <VoiceItem key={voice.id} voice={voice} selectedId={selectedId} onChoose={choose} />
                  ))}
                </CommandGroup>
              )}
              {local.length > 0 && (
                <CommandGroup heading="On this device">
                  {local.map((voice) => (
                    <VoiceItem key={voice.id} voice={voice} selectedId={selectedId} onChoose={choose} />
                  ))}
                </CommandGroup>
              )}
            </CommandList>
          </Command>
        )}
      </PopoverContent>
    </Popover>
  );
}

export function VoiceItem({ voice, selectedId, onChoose }: { voice: Voice; selectedId: string; onChoose: (id: string) => void }) {
  const badge = voice.quality === "premium" || voice.quality === "enhanced" ? voice.quality : null;
  return (
    <CommandItem value={voice.id} keywords={[voiceSearchText(voice)]} onSelect={() => onChoose(voice.id)}>
      <span className="min-w-0 flex-1 truncate">{voiceDisplayName(voice)}</span>
      {badge && <span className="rounded bg-muted px-1.5 py-px text-[0.65rem] font-medium uppercase tracking-wide text-muted-foreground">{badge}</span>}
      <span className="font-mono text-xs text-muted-foreground">{voice.lang}</span>
      {voice.id === selectedId && <Check aria-label="Selected" />}
    </CommandItem>
  );
}
