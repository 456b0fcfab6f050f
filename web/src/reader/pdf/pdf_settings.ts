// Per-document view settings of the PDF reader in local storage: the zoom
// and the fit and rotation. A value that does not parse or fails its checks
// takes its default.
import type { Rotation } from "../geometry";
import { STORAGE_KEYS } from "../../lib/storage_keys";

export type Fit = "width" | "page";

export interface PdfView {
  fit: Fit;
  rotation: Rotation;
}

export const MIN_ZOOM = 0.5;
export const MAX_ZOOM = 4;

function storage(): Storage | null {
  try {
    return globalThis.localStorage ?? null;
  } catch {
    return null;
  }
}

export function parseZoom(text: string | null): number {
  const value = text === null || text.trim() === "" ? NaN : Number(text);
  return Number.isFinite(value) && value >= MIN_ZOOM && value <= MAX_ZOOM ? value : 1;
}

export function clampZoom(value: number): number {
  return Number.isFinite(value) ? Math.min(MAX_ZOOM, Math.max(MIN_ZOOM, value)) : 1;
}

export function parseView(text: string | null): PdfView {
  let raw: Record<string, unknown> = {};
  try {
    const parsed: unknown = text ? JSON.parse(text) : null;
    if (typeof parsed === "object" && parsed !== null) raw = parsed as Record<string, unknown>;
  } catch {
    // default below
  }
  return {
    fit: raw.fit === "page" ? "page" : "width",
    rotation: [0, 90, 180, 270].includes(raw.rotation as number) ? (raw.rotation as Rotation) : 0,
  };
}

export function readZoom(documentId: string): number {
  try {
    return parseZoom(storage()?.getItem(STORAGE_KEYS.pdfZoom(documentId)) ?? null);
  } catch {
    return 1;
  }
}

export function writeZoom(documentId: string, zoom: number): void {
  try {
    storage()?.setItem(STORAGE_KEYS.pdfZoom(documentId), String(clampZoom(zoom)));
  } catch {
    // preference only
  }
}

export function readView(documentId: string): PdfView {
  try {
    return parseView(storage()?.getItem(STORAGE_KEYS.pdfView(documentId)) ?? null);
  } catch {
    return parseView(null);
  }
}

export function writeView(documentId: string, view: PdfView): void {
  try {
    storage()?.setItem(STORAGE_KEYS.pdfView(documentId), JSON.stringify(view));
  } catch {
    // preference only
  }
}
