// The API key of a remote preset. The field is write-only: it starts empty
// and never shows a stored key; the page only learns whether one is stored,
// or that the keyring could not be read. A typed key stays in the field
// until the save has stored it, so a refused save (the keyring locked, the
// form refused) leaves it there to send again.
import { useId, useState } from "react";
import { Button } from "../ui/button";
import { Input } from "../ui/input";
import { HOSTED_ROUTER_HOST } from "./presets";

export function ApiKeyField({
  hasApiKey,
  keyringError,
  hostedRouter,
  onSend,
}: {
  hasApiKey: boolean;
  /** Why the stored key could not be read; a key may be stored. */
  keyringError?: string;
  /** The hosted router's preset: say where its keys are made. */
  hostedRouter: boolean;
  /** Saves the key (the empty key clears it); resolves true once stored. */
  onSend: (apiKey: string) => Promise<boolean>;
}) {
  const fieldId = useId();
  const [text, setText] = useState("");
  const [sending, setSending] = useState(false);
  const send = async () => {
    const key = text;
    setSending(true);
    try {
      // Emptied only if what was sent is still what the field holds.
      if (await onSend(key)) setText((now) => (now === key ? "" : now));
    } finally {
      setSending(false);
    }
  };
  const unknown = keyringError !== undefined && keyringError !== "";
  const placeholder = hasApiKey ? "••••••••" : unknown ? "A key may be stored" : "Leave empty if not required";
  return (
    <div className="flex flex-col gap-1.5">
      <label htmlFor={fieldId} className="text-sm font-medium">
        API key {hasApiKey && <span className="font-normal text-muted-foreground">(one is stored)</span>}
      </label>
      {unknown && (
        <p role="alert" className="text-xs text-destructive">
          Could not read the stored key: {keyringError}
        </p>
      )}
      <div className="flex gap-2">
        <Input
          id={fieldId}
          type="password"
          autoComplete="off"
          spellCheck={false}
          value={text}
          placeholder={placeholder}
          onChange={(event) => setText(event.target.value)}
          onKeyDown={(event) => {
            if (event.key === "Enter" && text !== "" && !sending) void send();
          }}
        />
        <Button variant="outline" disabled={text === "" || sending} onClick={() => void send()}>
          Save
        </Button>
        {hasApiKey && (
          <Button variant="ghost" disabled={sending} onClick={() => void onSend("")}>
            Clear
          </Button>
        )}
      </div>
      {hostedRouter && (
        <p className="text-xs text-muted-foreground">
          Make a key under Keys on {HOSTED_ROUTER_HOST}. It is stored in this machine’s keyring and never sent to the reader.
        </p>
      )}
    </div>
  );
}
