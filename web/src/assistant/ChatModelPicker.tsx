// The chat-model picker at the end of the assistant panel's scope row: the
// endpoint's chat models, listed once when first opened, searchable;
// choosing one saves it as the settings' chat model.
import { Check } from "lucide-react";
import { useState } from "react";
import { toast } from "sonner";
import { couldNot, type LlmSettingsView, type ModelInfo } from "../ipc";
import { modelDetails, modelSearchText, pickerCandidates } from "../assistant_settings/model_details";
import { listLlmModels, useSaveLlmSettings } from "../assistant_settings/provider_settings";
import { Button } from "../ui/button";
import { Command, CommandEmpty, CommandInput, CommandItem, CommandList } from "../ui/command";
import { Popover, PopoverContent, PopoverTrigger } from "../ui/menu";
import { Spinner } from "../ui/spinner";

export function ChatModelPicker({ settings }: { settings: LlmSettingsView }) {
  const save = useSaveLlmSettings();
  const [open, setOpen] = useState(false);
  const [models, setModels] = useState<ModelInfo[] | null>(null);
  const [loading, setLoading] = useState(false);

  const load = () => {
    if (models !== null || loading) return;
    setLoading(true);
    listLlmModels()
      .then(setModels)
      .catch((error: unknown) => toast.error(couldNot("list the models", error)))
      .finally(() => setLoading(false));
  };
  const candidates = pickerCandidates(models, "chat");
  const choose = (id: string) => {
    setOpen(false);
    save.mutate({ chatModel: id }, { onError: (error) => toast.error(couldNot("save the chat model", error)) });
  };

  return (
    <Popover
      open={open}
      onOpenChange={(next) => {
        setOpen(next);
        if (next) load();
      }}
    >
      <PopoverTrigger asChild>
        <Button variant="ghost" size="xs" title="Chat model" className="max-w-40 font-mono text-[0.7rem]">
          {loading && <Spinner className="size-3" />}
          <span className="truncate">{settings.chatModel === "" ? "No model" : settings.chatModel}</span>
        </Button>
      </PopoverTrigger>
      <PopoverContent align="end" className="w-[min(22rem,90vw)] p-0">
        <Command>
          <CommandInput placeholder={models === null ? "Loading models…" : `Search ${models.length} models…`} />
          <CommandList>
            <CommandEmpty>{loading ? "Asking the endpoint…" : "No models match."}</CommandEmpty>
            {candidates.map((model) => {
              const details = modelDetails(model);
              return (
                <CommandItem key={model.id} value={modelSearchText(model.id)} onSelect={() => choose(model.id)}>
                  <div className="flex min-w-0 flex-1 flex-col">
                    <span className="truncate font-mono text-[0.8rem]">{model.id}</span>
                    {details !== "" && <span className="text-xs text-muted-foreground">{details}</span>}
                  </div>
                  {model.id === settings.chatModel && <Check aria-label="Chosen" />}
                </CommandItem>
              );
            })}
          </CommandList>
        </Command>
      </PopoverContent>
    </Popover>
  );
}
