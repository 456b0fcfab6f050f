// The explanation of a selected passage, in the selection popover's
// floating panel: "Explain" or "Simplify" streamed from the selection alone,
// with "Again", "Stop" and an excerpt card that keeps the explanation as its
// note. It explains once by itself when the assistant is on; closing it
// cancels a running request.
import { ArrowLeft } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { useLlmSettings } from "../assistant_settings/provider_settings";
import type { MarkerColor } from "../cards/markers";
import { FloatingPanel, type PanelOffset } from "../ui/floating_panel";
import { Button } from "../ui/button";
import { Spinner } from "../ui/spinner";
import { explainSelection } from "./assistant_client";
import { useStreamingRequest } from "./use_streaming_request";

export type ExplainMode = "explain" | "simplify";

export interface ExplainPanelProps {
  text: string;
  /** The document's title. */
  source: string | null;
  markerColor: MarkerColor;
  offset: PanelOffset;
  onOffset: (offset: PanelOffset) => void;
  onBack: () => void;
  onExcerpt: (color: MarkerColor, withNote: boolean, noteMd: string) => void;
}

export function explanationNote(text: string): string {
  return "**Explanation**\n\n" + text.trim();
}

export function ExplainPanel({ text, source, markerColor, offset, onOffset, onBack, onExcerpt }: ExplainPanelProps) {
  const settings = useLlmSettings().data;
  const runner = useStreamingRequest();
  const [mode, setMode] = useState<ExplainMode>("explain");
  const started = useRef(false);
  const usable = Boolean(settings?.enabled && settings.chatModel !== "");
  const streaming = runner.state.status === "streaming";

  const runMode = (next: ExplainMode) => {
    setMode(next);
    void runner.run((requestId) => explainSelection({ requestId, text, mode: next, source }), (reply) => reply);
  };

  useEffect(() => {
    if (started.current || !settings?.enabled) return;
    started.current = true;
    runMode("explain");
  }, [settings?.enabled]);

  const back = (
    <Button variant="ghost" size="icon-xs" aria-label="Back to excerpt actions" title="Back to excerpt actions" onClick={onBack}>
      <ArrowLeft />
    </Button>
  );
  const header = usable ? (
    <>
      {back}
      <span className="min-w-0 flex-1 truncate font-mono text-xs text-muted-foreground">{settings!.chatModel}</span>
      {(["explain", "simplify"] as const).map((m) => (
        <Button key={m} variant="ghost" size="xs" aria-pressed={mode === m} disabled={streaming} onClick={() => runMode(m)} className="aria-pressed:bg-accent">
          {m === "explain" ? "Explain" : "Simplify"}
        </Button>
      ))}
    </>
  ) : (
    <>
      {back}
      <span className="text-sm font-medium">Assistant</span>
    </>
  );
  const { state } = runner;
  const footer = usable ? (
    <>
      {streaming ? (
        <Button variant="outline" size="xs" onClick={runner.stop}>
          Stop
        </Button>
      ) : (
        <Button variant="outline" size="xs" onClick={() => runMode(mode)}>
          Again
        </Button>
      )}
      <span className="flex-1" />
      <Button size="xs" disabled={state.text.trim() === ""} onClick={() => onExcerpt(markerColor, true, explanationNote(state.text))}>
        Excerpt + explanation
      </Button>
    </>
  ) : undefined;

  return (
    <FloatingPanel name="explanation panel" initialSize={{ width: 380, height: 300 }} resetKey={text} offset={offset} onOffset={onOffset} header={header} footer={footer}>
      {usable ? (
        <div className="flex flex-col gap-2 text-sm" data-testid="explanation">
          {state.text !== "" && <p className="whitespace-pre-wrap">{state.text}</p>}
          {streaming && state.text === "" && (
            <p className="flex items-center gap-2 text-muted-foreground">
              <Spinner label="Thinking" /> Reading the passage…
            </p>
          )}
          {state.status === "error" && <p className="text-destructive">{state.message}</p>}
          <p className="text-xs text-faint">Worked from the selected passage only — not from the rest of the book.</p>
        </div>
      ) : (
        <p className="text-sm text-muted-foreground">Set up a model under Settings → Assistant to explain a passage without leaving the page.</p>
      )}
    </FloatingPanel>
  );
}
