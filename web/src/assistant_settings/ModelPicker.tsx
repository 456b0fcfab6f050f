// One model picker: before a connection test (or when the test listed none
// of its kind) a plain text field for a model name; after one, a button that
// opens a searchable list of the listed models with their details. Either
// way the chosen id goes to `onChoose`; a suggestion is offered while
// nothing is chosen.
import { useEffect, useId, useState } from "react";
import { Check, ChevronsUpDown } from "lucide-react";
import type { ModelInfo, ModelKind } from "../ipc";
import { Button } from "../ui/button";
import { Command, CommandEmpty, CommandInput, CommandItem, CommandList } from "../ui/command";
import { Input } from "../ui/input";
import { Popover, PopoverContent, PopoverTrigger } from "../ui/menu";
import { modelDetails, modelSearchText, pickerCandidates, suggestionShown } from "./model_details";

export interface ModelPickerProps {
  label: string;
  kind: Exclude<ModelKind, "unknown">;
  /** The stored model id; empty when none is chosen. */
  value: string;
  /** Empty when the preset suggests none. */
  suggested: string;
  /** The last successful test's list; null before one. */
  models: readonly ModelInfo[] | null;
  onChoose: (id: string) => void;
}

export function ModelPicker({ label, kind, value, suggested, models, onChoose }: ModelPickerProps) {
  const fieldId = useId();
  const candidates = pickerCandidates(models, kind);
  const [text, setText] = useState(value);
  useEffect(() => setText(value), [value]);
  const shownText = candidates.length > 0 ? value : text;
  const chosen = candidates.find((model) => model.id === value);
  return (
    <div className="flex min-w-0 flex-1 flex-col gap-1.5" data-testid={`model-picker-${kind}`}>
      {candidates.length === 0 ? (
        <label htmlFor={fieldId} className="text-sm font-medium">
          {label}
        </label>
      ) : (
        <span className="text-sm font-medium">{label}</span>
      )}
      {candidates.length === 0 ? (
        <Input
          id={fieldId}
          spellCheck={false}
          value={text}
          placeholder={models !== null ? "The endpoint serves none of these" : "Test the connection to list models"}
          onChange={(event) => setText(event.target.value)}
          onBlur={() => {
            if (text !== value) onChoose(text);
          }}
        />
      ) : (
        <ModelList label={label} kind={kind} value={value} candidates={candidates} onChoose={onChoose} />
      )}
      {suggestionShown(suggested, shownText, models, candidates) && (
        <p className="text-xs text-muted-foreground">
          Suggested:{" "}
          <Button variant="link" size="xs" className="h-auto p-0 font-mono text-xs" onClick={() => onChoose(suggested)}>
            {suggested}
          </Button>
        </p>
      )}
      {kind === "chat" && chosen?.reasonsByDefault && (
        <p className="text-xs text-muted-foreground">Thinks before answering — see the note below if it returns nothing.</p>
      )}
    </div>
  );
}

function ModelList({
  label,
  kind,
  value,
  candidates,
  onChoose,
}: {
  label: string;
  kind: ModelPickerProps["kind"];
  value: string;
  candidates: ModelInfo[];
  onChoose: (id: string) => void;
}) {
  const [open, setOpen] = useState(false);
  return (
    <Popover open={open} onOpenChange={setOpen}>
      <PopoverTrigger asChild>
        <Button
          variant="outline"
          className="w-full justify-between font-normal"
          aria-label={`${label}: ${value === "" ? "Not selected" : value}`}
          aria-expanded={open}
        >
          <span className={value === "" ? "flex-1 truncate text-left text-faint" : "flex-1 truncate text-left font-mono text-[0.8rem]"}>
            {value === "" ? "Not selected" : value}
          </span>
          <ChevronsUpDown className="text-muted-foreground" />
        </Button>
      </PopoverTrigger>
      <PopoverContent align="start" className="w-[min(26rem,90vw)] p-0">
        <Command>
          <CommandInput placeholder={`Search ${candidates.length} models…`} />
          <CommandList>
            <CommandEmpty>No models match.</CommandEmpty>
            {candidates.map((model) => {
              const details = modelDetails(model);
              return (
                <CommandItem
                  key={model.id}
                  value={modelSearchText(model.id)}
                  onSelect={() => {
                    onChoose(model.id);
                    setOpen(false);
                  }}
                >
                  <div className="flex min-w-0 flex-1 flex-col">
                    <span className="flex items-center gap-2">
                      <span className="truncate font-mono text-[0.8rem]">{model.id}</span>
                      {kind === "chat" && model.reasonsByDefault && (
                        <span className="rounded bg-secondary px-1.5 text-[0.7rem] text-secondary-foreground">thinks</span>
                      )}
                    </span>
                    {details !== "" && <span className="text-xs text-muted-foreground">{details}</span>}
                  </div>
                  {model.id === value && <Check aria-label="Chosen" />}
                </CommandItem>
              );
            })}
          </CommandList>
        </Command>
      </PopoverContent>
    </Popover>
  );
}
