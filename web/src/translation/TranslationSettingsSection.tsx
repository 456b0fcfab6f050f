// The Translation section of the settings screen: who translates a
// selection (the web service or a model) and, for a model, the preset whose
// endpoint it uses, the translation model, the request style and the prompt
// template. Every change goes through the shared save routine; a refused
// save shows the backend's text and the stored values stay on screen.
import { useEffect, useState } from "react";
import { useQuery } from "@tanstack/react-query";
import { TriangleAlert } from "lucide-react";
import { toast } from "sonner";
import { queries, rejectionText, type LlmSettingsView } from "../ipc";
import { ModelPicker } from "../assistant_settings/ModelPicker";
import { PROVIDER_PRESETS, TRANSLATION_MODEL_SUGGESTIONS, TRANSLATION_REQUEST_MODES, findPreset } from "../assistant_settings/presets";
import { useLlmSettings, useSaveLlmSettings, type SettingsChange } from "../assistant_settings/provider_settings";
import { SettingsSection } from "../ui/settings_section";
import { Button } from "../ui/button";

export const TRANSLATION_SECTION_DESCRIPTION =
  "Who translates a selection in the reader. Google needs nothing set up and limits how much one machine may translate; a model has no such limit and runs wherever the Assistant above points.";

export function TranslationSettingsSection() {
  const settings = useLlmSettings();
  return (
    <SettingsSection title="Translation" description={TRANSLATION_SECTION_DESCRIPTION}>
      {settings.data && <TranslationControls view={settings.data} />}
    </SettingsSection>
  );
}

function TranslationControls({ view }: { view: LlmSettingsView }) {
  const save = useSaveLlmSettings();
  // Answers whether the change was stored.
  const send = (change: SettingsChange): Promise<boolean> =>
    save.mutateAsync(change).then(
      () => true,
      (error: unknown) => {
        toast.error(rejectionText(error));
        return false;
      },
    );
  const byModel = view.translationProvider === "model";
  return (
    <div className="flex flex-col gap-4">
      <div role="group" aria-label="Translation provider" className="flex flex-wrap gap-2">
        <Button variant="outline" size="sm" aria-pressed={view.translationProvider === "google"} onClick={() => void send({ translationProvider: "google" })}>
          Google (unofficial)
        </Button>
        <Button variant="outline" size="sm" aria-pressed={byModel} onClick={() => void send({ translationProvider: "model" })}>
          A model
        </Button>
      </div>
      {!byModel ? (
        <p className="text-sm text-muted-foreground">
          An unofficial Google endpoint: nothing to set up, and it rate-limits a machine that uses it steadily. When it refuses, a
          translation model configured here answers instead, and the panel says which one did.
        </p>
      ) : !view.enabled ? (
        <div role="note" className="flex gap-2 rounded-lg border border-amber-500/40 bg-amber-500/10 px-3 py-2.5 text-sm">
          <TriangleAlert className="mt-0.5 size-4 shrink-0 text-amber-600 dark:text-amber-400" />
          <p>The model provider is off. Turn it on under Assistant — no request is made to it, not even on this machine, until you do.</p>
        </div>
      ) : (
        <ModelTranslationControls view={view} send={send} />
      )}
    </div>
  );
}

function ModelTranslationControls({ view, send }: { view: LlmSettingsView; send: (change: SettingsChange) => Promise<boolean> }) {
  const preset = view.translationPreset;
  const models = useQuery({ ...queries.llmModels(preset === "" ? null : preset), retry: false, staleTime: Infinity });
  const suggested = findPreset(preset === "" ? view.preset : preset)?.suggestedTranslation ?? "";
  const mode = TRANSLATION_REQUEST_MODES.find((entry) => entry.value === view.translationRequest);
  return (
    <div className="flex flex-col gap-4">
      <div className="flex flex-col gap-2">
        <span className="text-sm font-medium">Provider</span>
        <div role="group" aria-label="Translation preset" className="flex flex-wrap gap-2">
          <Button variant="outline" size="sm" aria-pressed={preset === ""} onClick={() => void send({ translationPreset: "" })}>
            Same as Assistant
          </Button>
          {PROVIDER_PRESETS.map((entry) => (
            <Button
              key={entry.value}
              variant="outline"
              size="sm"
              aria-pressed={preset === entry.value}
              onClick={() => void send({ translationPreset: entry.value })}
            >
              {entry.label}
            </Button>
          ))}
        </div>
        <p className="text-sm text-muted-foreground">
          {preset === ""
            ? "Follows whichever provider the Assistant is on."
            : "Its endpoint and key come from what you set up under Assistant; only the model is chosen here."}
        </p>
      </div>

      <ModelPicker
        label="Translation model"
        kind="chat"
        value={view.translationModel}
        suggested={suggested}
        models={models.data ?? null}
        onChoose={(translationModel) => void send({ translationModel })}
      />
      <p className="text-xs text-muted-foreground">
        Left empty, translations go to the chat model of that provider. A model built for translation is the better answer —{" "}
        {TRANSLATION_MODEL_SUGGESTIONS.map((entry, index) => (
          <span key={entry.model}>
            {index > 0 && ", "}
            <code className="font-mono">{entry.model}</code> ({entry.note})
          </span>
        ))}
        . Load one first; it is offered here once the endpoint lists it.
      </p>

      <div className="flex flex-col gap-2">
        <span className="text-sm font-medium">Request</span>
        <div role="group" aria-label="Request" className="flex flex-wrap gap-2">
          {TRANSLATION_REQUEST_MODES.map((entry) => (
            <Button
              key={entry.value}
              variant="outline"
              size="sm"
              aria-pressed={view.translationRequest === entry.value}
              onClick={() => void send({ translationRequest: entry.value })}
            >
              {entry.label}
            </Button>
          ))}
        </div>
        {mode && <p className="text-sm text-muted-foreground">{mode.hint}</p>}
      </div>

      <PromptTemplate stored={view.translationPrompt} rawPrompt={view.translationRequest === "prompt"} send={send} />
    </div>
  );
}

function PromptTemplate({ stored, rawPrompt, send }: { stored: string; rawPrompt: boolean; send: (change: SettingsChange) => Promise<boolean> }) {
  const [text, setText] = useState(stored);
  // Back to what is stored after every read, so a refused template goes.
  useEffect(() => setText(stored), [stored]);
  return (
    <div className="flex flex-col gap-1.5">
      <label htmlFor="translation-prompt" className="text-sm font-medium">
        Prompt template
      </label>
      <textarea
        id="translation-prompt"
        rows={4}
        spellCheck={false}
        value={text}
        placeholder="Empty uses the built-in prompt"
        onChange={(event) => setText(event.target.value)}
        onBlur={() => {
          // A refused template goes back to the stored one.
          if (text === stored) return;
          void send({ translationPrompt: text }).then((saved) => {
            if (!saved) setText(stored);
          });
        }}
        className="w-full rounded-md border border-border bg-card px-3 py-2 font-mono text-sm shadow-xs outline-none focus-visible:border-ring focus-visible:ring-[3px] focus-visible:ring-ring/40"
      />
      <p className="text-xs text-muted-foreground" data-testid="translation-prompt-help">
        <code className="font-mono">{"{text}"}</code> is the selection and <code className="font-mono">{"{language}"}</code> the target
        language, spelled out. A template without <code className="font-mono">{"{text}"}</code> is refused — it would translate its own
        instructions.{rawPrompt && " On Raw prompt this is sent verbatim, turn markers and all."}
      </p>
    </div>
  );
}
