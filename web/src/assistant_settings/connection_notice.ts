// The notice that reports a successful connection test: a warning when the
// endpoint serves nothing or when a remote endpoint has no key yet (listing
// needs none; asking does), a success notice otherwise.
import type { ModelInfo } from "../ipc";

export interface ConnectionNotice {
  level: "success" | "warning";
  title: string;
  description?: string;
}

export function connectionNotice(models: readonly ModelInfo[], remote: boolean, hasApiKey: boolean): ConnectionNotice {
  if (models.length === 0) {
    return {
      level: "warning",
      title: "The endpoint answered but serves no models",
      description: "Pull or load a model in your provider, then test again.",
    };
  }
  if (remote && !hasApiKey) {
    return {
      level: "warning",
      title: `Reached the endpoint — ${models.length} models listed`,
      description: "Listing models needs no key. Asking one a question does — save one below.",
    };
  }
  return { level: "success", title: `Connected — ${models.length} models available` };
}
