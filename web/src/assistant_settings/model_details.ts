// What the model pickers show of a listed model: the details line (context
// size and price per million tokens), the text a row is searched by, which
// listed models a picker offers, when it suggests a model, and the summary
// of a tested list. Pure functions of the `ModelInfo` records.
import type { ModelInfo, ModelKind } from "../ipc";

/** Drops trailing zeros of a number rounded to two decimals: 1.50 → "1.5". */
function twoDecimals(value: number): string {
  return String(Number(value.toFixed(2)));
}

/** "131K context", "1.05M context", "512 context"; null without a size. */
export function contextText(context: number | null): string | null {
  if (context === null || !(context > 0)) return null;
  if (context >= 1_000_000) return `${twoDecimals(context / 1_000_000)}M context`;
  if (context >= 1_000) return `${Math.round(context / 1_000)}K context`;
  return `${context} context`;
}

/** One price per million tokens: "$0", "<$0.01", "$0.15". */
export function priceText(price: number): string {
  if (price === 0) return "$0";
  if (price < 0.01) return "<$0.01";
  return "$" + twoDecimals(price);
}

/** "free", "$0.15/M", "$0.15/$0.6 per M"; null without an input price. */
export function pricingText(inputPrice: number | null, outputPrice: number | null): string | null {
  if (inputPrice === null) return null;
  if (inputPrice === 0 && (outputPrice === null || outputPrice === 0)) return "free";
  if (outputPrice === null || outputPrice === 0) return `${priceText(inputPrice)}/M`;
  return `${priceText(inputPrice)}/${priceText(outputPrice)} per M`;
}

/** The line beneath a model's id; empty when nothing is known. */
export function modelDetails(model: ModelInfo): string {
  return [contextText(model.context), pricingText(model.inputPrice, model.outputPrice)]
    .filter((part): part is string => part !== null)
    .join(" · ");
}

/** What a picker row is matched against: the id split at its separators,
 * then the id itself, so "qwen 8b" finds "qwen3:8b" and the exact id still
 * matches. */
export function modelSearchText(id: string): string {
  return id.replace(/[/:-]/g, " ") + " " + id;
}

/** The listed models a picker of `kind` offers; none before a test. */
export function pickerCandidates(models: readonly ModelInfo[] | null, kind: ModelKind): ModelInfo[] {
  if (models === null) return [];
  return models.filter((model) => model.kind === kind || model.kind === "unknown");
}

/** Whether the picker shows "Suggested:" with `suggested`. */
export function suggestionShown(
  suggested: string,
  text: string,
  models: readonly ModelInfo[] | null,
  candidates: readonly ModelInfo[],
): boolean {
  if (suggested === "" || text.trim() !== "") return false;
  return models === null || candidates.some((model) => model.id === suggested);
}

/** "3 models found" when the endpoint says nothing of kinds, else
 * "2 chat · 1 embedding" (a model of unknown kind counts in both). */
export function listSummary(models: readonly ModelInfo[]): string {
  if (models.every((model) => model.kind === "unknown")) {
    return models.length === 1 ? "1 model found" : `${models.length} models found`;
  }
  const count = (kind: ModelKind) => models.filter((model) => model.kind === kind || model.kind === "unknown").length;
  return `${count("chat")} chat · ${count("embedding")} embedding`;
}
