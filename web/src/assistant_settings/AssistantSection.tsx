// The Assistant section of the settings screen: the provider preset, the
// on/off switch, the endpoint, the key of a remote preset, the connection
// test that lists the endpoint's models, the model pickers, the answer
// preferences and the library's index box. Every change is saved at once
// through the shared save routine; a refused save shows the backend's text
// and leaves the stored values on screen.
import { useEffect, useRef, useState } from "react";
import { TriangleAlert } from "lucide-react";
import { toast } from "sonner";
import { rejectionText, type LlmSettingsView, type ModelInfo } from "../ipc";
import { Button } from "../ui/button";
import { Input } from "../ui/input";
import { Spinner } from "../ui/spinner";
import { SettingsSection } from "../ui/settings_section";
import { chosenEmbeddingModel } from "./source_index";
import { AnswerLanguageMenu, StrictnessChoice } from "./AnswerOptions";
import { ApiKeyField } from "./ApiKeyField";
import { IndexBox } from "./IndexBox";
import { ModelPicker } from "./ModelPicker";
import { connectionNotice } from "./connection_notice";
import { listSummary } from "./model_details";
import { EXAMPLE_ENDPOINT, PROVIDER_PRESETS, currentPreset, findPreset } from "./presets";
import { listLlmModels, useLlmSettings, useSaveLlmSettings, type SettingsChange } from "./provider_settings";

export function AssistantSection() {
  const settings = useLlmSettings();
  // The settings are read once; a keyring that could not be read then is
  // asked again each time the section opens, so an unlock made since shows.
  const { refetch } = settings;
  const unreadKey = settings.data?.keyringError !== undefined;
  useEffect(() => {
    if (unreadKey) void refetch();
    // Only on opening: a reply that still reports the keyring must not ask again.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);
  return (
    <SettingsSection
      title="Assistant"
      description="Answers questions from your own books. Runs on your machine or through a hosted provider — off until you set it up, and no request is made before you test the connection."
    >
      {settings.data && <AssistantControls view={settings.data} />}
    </SettingsSection>
  );
}

function AssistantControls({ view }: { view: LlmSettingsView }) {
  const save = useSaveLlmSettings();
  const lastSave = useRef<Promise<unknown>>(Promise.resolve());
  const [endpoint, setEndpoint] = useState(view.baseUrl);
  const [models, setModels] = useState<ModelInfo[] | null>(null);
  const [testing, setTesting] = useState(false);
  // The field follows the stored address after every save (a refused save
  // changes nothing stored, so the typed text stays).
  useEffect(() => setEndpoint(view.baseUrl), [view]);

  const preset = currentPreset(view.preset);
  /** Saves `change`; resolves true once stored, false when refused (the
   * refusal is shown). */
  const send = (change: SettingsChange): Promise<boolean> => {
    const saving = save.mutateAsync(change).then(
      () => true,
      (error: unknown) => {
        toast.error(rejectionText(error));
        return false;
      },
    );
    lastSave.current = saving;
    return saving;
  };

  const switchPreset = (value: string) => {
    const chosen = findPreset(value);
    if (!chosen) return;
    const baseUrl = chosen.defaultUrl !== "" ? chosen.defaultUrl : view.baseUrl;
    setEndpoint(baseUrl);
    setModels(null);
    void send({ preset: chosen.value, baseUrl });
  };

  const testConnection = async () => {
    setTesting(true);
    try {
      // An endpoint edit left by clicking here is saved first.
      await lastSave.current;
      const listed = await listLlmModels();
      setModels(listed);
      const notice = connectionNotice(listed, preset.remote, view.hasApiKey);
      toast[notice.level](notice.title, notice.description ? { description: notice.description } : undefined);
    } catch (error) {
      setModels(null);
      toast.error(rejectionText(error));
    } finally {
      setTesting(false);
    }
  };

  return (
    <div className="flex flex-col gap-5">
      <div className="flex flex-col gap-2">
        <div className="flex flex-wrap items-center gap-2">
          <div role="group" aria-label="Provider" className="flex flex-wrap gap-2">
            {PROVIDER_PRESETS.map((entry) => (
              <Button
                key={entry.value}
                variant="outline"
                size="sm"
                aria-pressed={entry.value === view.preset}
                onClick={() => switchPreset(entry.value)}
              >
                {entry.label}
              </Button>
            ))}
          </div>
          <Button
            variant="outline"
            size="sm"
            className="ml-auto min-w-14"
            aria-label="Assistant"
            aria-pressed={view.enabled}
            onClick={() => void send({ enabled: !view.enabled })}
          >
            {view.enabled ? "On" : "Off"}
          </Button>
        </div>
        <p className="text-sm text-muted-foreground" data-testid="preset-hint">
          {preset.hint}
        </p>
      </div>

      <div className="flex flex-col gap-1.5">
        <label htmlFor="assistant-endpoint" className="text-sm font-medium">
          Endpoint
        </label>
        <Input
          id="assistant-endpoint"
          spellCheck={false}
          value={endpoint}
          placeholder={preset.defaultUrl !== "" ? preset.defaultUrl : EXAMPLE_ENDPOINT}
          onChange={(event) => setEndpoint(event.target.value)}
          onBlur={() => {
            if (endpoint !== view.baseUrl) void send({ baseUrl: endpoint });
          }}
        />
      </div>

      {preset.remote && (
        <ApiKeyField
          hasApiKey={view.hasApiKey}
          keyringError={view.keyringError}
          hostedRouter={preset.value === "openrouter"}
          onSend={(apiKey) => send({ apiKey })}
        />
      )}

      <div className="flex flex-wrap items-center gap-3">
        <Button variant="outline" size="sm" disabled={testing} onClick={() => void testConnection()}>
          {testing ? (
            <>
              <Spinner />
              Testing…
            </>
          ) : (
            "Test connection"
          )}
        </Button>
        {models !== null && (
          <span className="text-sm text-muted-foreground" data-testid="model-summary">
            {listSummary(models)}
          </span>
        )}
      </div>

      <div className="flex flex-col gap-4 sm:flex-row">
        <ModelPicker
          label="Chat model"
          kind="chat"
          value={view.chatModel}
          suggested={preset.suggestedChat}
          models={models}
          onChoose={(chatModel) => void send({ chatModel })}
        />
        <ModelPicker
          label="Embedding model"
          kind="embedding"
          value={view.embeddingModel}
          suggested={preset.suggestedEmbedding}
          models={models}
          onChoose={(embeddingModel) => void send({ embeddingModel })}
        />
      </div>

      <div className="flex flex-col gap-2 text-xs text-muted-foreground">
        <p>
          Pick a model that answers directly. A thinking model can spend its whole budget reasoning and return nothing — an instruct
          model is the simpler fix.
        </p>
        <p>
          Without an embedding model, passages are found by word only. If you read in more than one language, pick a multilingual one
          — <code className="font-mono">bge-m3</code> or <code className="font-mono">multilingual-e5-large</code>. An English-only
          model rarely finds the right page for a question asked in Russian.
        </p>
      </div>

      <AnswerLanguageMenu value={view.answerLanguage} onChoose={(answerLanguage) => void send({ answerLanguage })} />
      <StrictnessChoice strict={view.strict} onChoose={(strict) => void send({ strict })} />

      <IndexBox model={chosenEmbeddingModel(view)} />

      {!view.strict && (
        <div role="note" className="flex gap-2 rounded-lg border border-amber-500/40 bg-amber-500/10 px-3 py-2.5 text-sm">
          <TriangleAlert className="mt-0.5 size-4 shrink-0 text-amber-600 dark:text-amber-400" />
          <p>A small model states a plausible falsehood as confidently as a fact. Check the passages behind an answer before you trust it.</p>
        </div>
      )}
    </div>
  );
}
