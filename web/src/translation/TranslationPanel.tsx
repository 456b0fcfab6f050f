// The translation panel inside the reader's selection popover: after a
// one-time consent to the web service it translates the selection into the
// chosen language, again whenever the target or the selection changes, and
// offers the answer for copying or as an excerpt card whose note holds it.
// A model's answer says which model gave it; the web service's does not.
import { useEffect, useRef, useState } from "react";
import { ArrowLeft, Check, ChevronDown, Copy, Languages } from "lucide-react";
import { normalizeExcerptText } from "../lib/excerpt_text";
import type { MarkerColor } from "../cards/markers";
import { Button } from "../ui/button";
import { FloatingPanelControls, FloatingPanelGrip, useFloatingPanel, type PanelOffset } from "../ui/floating_panel";
import { DropdownMenu, DropdownMenuContent, DropdownMenuRadioGroup, DropdownMenuRadioItem, DropdownMenuTrigger } from "../ui/menu";
import { Spinner } from "../ui/spinner";
import {
  giveTranslationConsent,
  initialTarget,
  rememberTarget,
  targetLabel,
  tooLongToTranslate,
  translationConsentGiven,
  translationNote,
  TRANSLATION_MAX_CHARS,
  TRANSLATION_TARGETS,
  WEB_ENGINE,
} from "./targets";
import { useTranslationRequest, type TranslateCall } from "./use_translation_request";

export const TRANSLATION_PANEL_NAME = "translation panel";
const START_SIZE = { width: 320, height: 260 };

/** Marks what belongs to the popover though it is drawn elsewhere (menus),
 * so a press there does not dismiss it. */
export const POPOVER_PART_ATTRIBUTE = "data-selection-popover-part";

export interface TranslationPanelProps {
  text: string;
  markerColor: MarkerColor;
  offset: PanelOffset;
  onOffset: (offset: PanelOffset) => void;
  onBack: () => void;
  onExcerpt: (color: MarkerColor, openCard: boolean, noteMd: string) => void;
  /** The backend call; tests hand in their own. */
  translate?: TranslateCall;
}

function webViewLanguage(): string {
  return globalThis.navigator?.language ?? "";
}

export function TranslationPanel({ text, markerColor, offset, onOffset, onBack, onExcerpt, translate }: TranslationPanelProps) {
  const [target, setTarget] = useState(() => initialTarget(webViewLanguage()));
  const [consent, setConsent] = useState(translationConsentGiven);
  const [copied, setCopied] = useState(false);
  const [copyFailed, setCopyFailed] = useState(false);
  const { status, run } = useTranslationRequest(translate);
  const panel = useFloatingPanel({ name: TRANSLATION_PANEL_NAME, initialSize: START_SIZE, resetKey: text, offset, onOffset });

  const passage = normalizeExcerptText(text);
  const tooLong = tooLongToTranslate(passage);

  const translateNow = () => {
    setCopied(false);
    setCopyFailed(false);
    run(passage, target);
  };

  const lastAutomatic = useRef<string | null>(null);
  useEffect(() => {
    if (!consent || tooLong) return;
    const pair = `${target}\u0000${passage}`;
    if (lastAutomatic.current === pair) return;
    lastAutomatic.current = pair;
    translateNow();
    // translateNow reads only what is listed here.
  }, [consent, tooLong, target, passage]);

  const copy = async (value: string) => {
    try {
      await navigator.clipboard.writeText(value);
      setCopied(true);
      setCopyFailed(false);
    } catch {
      setCopied(false);
      setCopyFailed(true);
    }
  };

  const result = status.kind === "success" ? status.result : null;
  const caption = result?.detectedSourceLanguage ? `${result.detectedSourceLanguage.toUpperCase()} -> ` : "Translate to";

  return (
    <div
      data-testid="translation-panel"
      role="region"
      aria-label="Translation"
      className="relative flex flex-col"
      style={{ width: panel.size.width, height: panel.size.height }}
    >
      <div className="flex items-center gap-1 border-b border-border pb-1.5">
        <button
          type="button"
          tabIndex={-1}
          aria-label="Back to excerpt actions"
          title="Back to excerpt actions"
          onClick={onBack}
          className="inline-flex size-6 items-center justify-center rounded-md text-muted-foreground hover:bg-accent hover:text-foreground"
        >
          <ArrowLeft className="size-3.5" />
        </button>
        <Languages aria-hidden className="size-3.5 text-muted-foreground" />
        <FloatingPanelControls panel={panel} name={TRANSLATION_PANEL_NAME} />
        <span className="ml-auto text-xs text-muted-foreground" data-testid="translation-caption">
          {caption}
        </span>
        <TargetMenu
          target={target}
          onChoose={(code) => {
            rememberTarget(code);
            setTarget(code);
          }}
        />
      </div>
      <div className="flex min-h-0 flex-1 flex-col pt-2 text-sm">
        {!consent ? (
          <div className="flex flex-col items-start gap-2">
            <p className="text-muted-foreground">The selected text will be sent to Google through an unofficial translation service.</p>
            <Button
              size="sm"
              tabIndex={-1}
              onClick={() => {
                giveTranslationConsent();
                setConsent(true);
              }}
            >
              Translate now
            </Button>
          </div>
        ) : tooLong ? (
          <p className="text-muted-foreground">Select no more than {TRANSLATION_MAX_CHARS.toLocaleString()} characters.</p>
        ) : status.kind === "idle" || status.kind === "loading" ? (
          <div className="flex flex-1 items-center justify-center">
            <Spinner label="Translating" className="size-5 text-muted-foreground" />
          </div>
        ) : status.kind === "error" ? (
          <div className="flex flex-col items-start gap-2" role="alert">
            <p className="break-words text-destructive">{status.message}</p>
            <Button size="sm" variant="outline" tabIndex={-1} onClick={translateNow}>
              Try again
            </Button>
          </div>
        ) : (
          <TranslationResultView
            translatedText={status.result.translatedText}
            engine={status.result.engine}
            copied={copied}
            copyFailed={copyFailed}
            onCopy={() => void copy(status.result.translatedText)}
            onExcerpt={() => onExcerpt(markerColor, true, translationNote(target, status.result.translatedText))}
          />
        )}
      </div>
      <FloatingPanelGrip panel={panel} name={TRANSLATION_PANEL_NAME} />
    </div>
  );
}

function TargetMenu({ target, onChoose }: { target: string; onChoose: (code: string) => void }) {
  return (
    <DropdownMenu modal={false}>
      <DropdownMenuTrigger asChild>
        <Button variant="ghost" size="xs" tabIndex={-1} aria-label={`Target language: ${targetLabel(target) ?? target}`}>
          {targetLabel(target) ?? target}
          <ChevronDown />
        </Button>
      </DropdownMenuTrigger>
      <DropdownMenuContent
        align="end"
        {...{ [POPOVER_PART_ATTRIBUTE]: "" }}
        // A press in the menu must not take the reader's selection away.
        onMouseDown={(event) => event.preventDefault()}
        onCloseAutoFocus={(event) => event.preventDefault()}
      >
        <DropdownMenuRadioGroup value={target} onValueChange={onChoose}>
          {TRANSLATION_TARGETS.map(({ code, label }) => (
            <DropdownMenuRadioItem key={code} value={code}>
              {label}
            </DropdownMenuRadioItem>
          ))}
        </DropdownMenuRadioGroup>
      </DropdownMenuContent>
    </DropdownMenu>
  );
}

interface ResultViewProps {
  translatedText: string;
  engine: string;
  copied: boolean;
  copyFailed: boolean;
  onCopy: () => void;
  onExcerpt: () => void;
}

function TranslationResultView({ translatedText, engine, copied, copyFailed, onCopy, onExcerpt }: ResultViewProps) {
  return (
    <>
      <p data-testid="translation-text" className="min-h-0 flex-1 overflow-y-auto whitespace-pre-wrap break-words select-text">
        {translatedText}
      </p>
      {engine !== WEB_ENGINE && (
        <p className="mt-1 truncate text-xs text-muted-foreground" title={engine} data-testid="translation-engine">
          Translated by {engine}
        </p>
      )}
      <div className="mt-2 flex flex-wrap items-center gap-1.5">
        <Button size="xs" variant="outline" tabIndex={-1} onClick={onCopy}>
          {copied ? <Check /> : <Copy />}
          {copied ? "Copied" : "Copy"}
        </Button>
        <Button size="xs" variant="outline" tabIndex={-1} onClick={onExcerpt}>
          Excerpt + translation
        </Button>
      </div>
      {copyFailed && <p className="mt-1 text-xs text-destructive">Could not copy to clipboard</p>}
    </>
  );
}
