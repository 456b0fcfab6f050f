// The API key of a remote preset. The field is write-only: it starts empty,
// is emptied as soon as a key is sent, and never shows a stored key; the
// page only learns whether one is stored.
import { useId, useState } from "react";
import { Button } from "../ui/button";
import { Input } from "../ui/input";
import { HOSTED_ROUTER_HOST } from "./presets";

export function ApiKeyField({
  hasApiKey,
  hostedRouter,
  onSend,
}: {
  hasApiKey: boolean;
  /** The hosted router's preset: say where its keys are made. */
  hostedRouter: boolean;
  onSend: (apiKey: string) => void;
}) {
  const fieldId = useId();
  const [text, setText] = useState("");
  const send = () => {
    const key = text;
    setText("");
    onSend(key);
  };
  return (
    <div className="flex flex-col gap-1.5">
      <label htmlFor={fieldId} className="text-sm font-medium">
        API key {hasApiKey && <span className="font-normal text-muted-foreground">(one is stored)</span>}
      </label>
      <div className="flex gap-2">
        <Input
          id={fieldId}
          type="password"
          autoComplete="off"
          spellCheck={false}
          value={text}
          placeholder={hasApiKey ? "••••••••" : "Leave empty if not required"}
          onChange={(event) => setText(event.target.value)}
          onKeyDown={(event) => {
            if (event.key === "Enter" && text !== "") send();
          }}
        />
        <Button variant="outline" disabled={text === ""} onClick={send}>
          Save
        </Button>
        {hasApiKey && (
          <Button variant="ghost" onClick={() => onSend("")}>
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
