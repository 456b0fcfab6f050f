// Capture in the PDF reader: a text selection settled on mouse release (its
// ends snapped to words unless Alt is held) or a rectangle or lasso region,
// pending in the selection popover until it becomes an excerpt card; a
// region is saved as an image of its part of the page.
import type { PDFDocumentProxy } from "pdfjs-dist";
import { useEffect, useState, type RefObject } from "react";
import { commands, notifyCouldNot } from "../../ipc";
import type { PdfAnchor } from "../anchors";
import { captureExcerpt, type CaptureChoice, type CaptureTarget } from "../capture";
import { inverseRotation, rotatePoint, rotateRect, type Point, type Rotation } from "../geometry";
import { snapSelectionToWords } from "../word_snap";
import { pendingFromSelection, type PendingText } from "./pdf_selection";
import { renderRegionPng, type CaptureMode, type Region } from "./region";

export type Pending = { kind: "text"; text: PendingText } | { kind: "region"; region: Region; point: Point };

interface CaptureInputs {
  root: RefObject<HTMLDivElement | null>;
  pdf: PDFDocumentProxy | null;
  rotation: Rotation;
  target: CaptureTarget;
  /** A release on the reader without a selection (a click on the page). */
  onPlainClick: (event: MouseEvent) => void;
}

export function usePdfCapture({ root, pdf, rotation, target, onPlainClick }: CaptureInputs) {
  const [captureMode, setCaptureMode] = useState<CaptureMode | null>(null);
  const [pending, setPending] = useState<Pending | null>(null);

  // Text selections settle on mouse release.
  useEffect(() => {
    const onUp = (event: MouseEvent) => {
      const alt = event.altKey;
      const clicked = event.target as Node | null;
      setTimeout(() => {
        if (captureMode || !root.current) return;
        const selection = window.getSelection();
        if (!selection || selection.isCollapsed) {
          setPending((p) => (p?.kind === "text" ? null : p));
          if (clicked && root.current.contains(clicked)) onPlainClick(event);
          return;
        }
        if (!root.current.contains(selection.getRangeAt(0).commonAncestorContainer)) return;
        if (!alt) snapSelectionToWords(selection);
        const text = pendingFromSelection(selection, root.current, rotation);
        setPending(text ? { kind: "text", text } : null);
      }, 0);
    };
    document.addEventListener("mouseup", onUp);
    return () => document.removeEventListener("mouseup", onUp);
  });

  const toggleCaptureMode = (mode: CaptureMode) => {
    setPending(null);
    setCaptureMode((current) => (current === mode ? null : mode));
  };
  const cancelCapture = () => {
    setPending(null);
    setCaptureMode(null);
  };

  const capture = async (choice: CaptureChoice) => {
    const current = pending;
    setPending(null);
    if (!current) return;
    if (current.kind === "text") {
      window.getSelection()?.removeAllRanges();
      await captureExcerpt(target, { anchor: current.text.anchor, excerptText: current.text.text, point: current.text.point }, choice);
      return;
    }
    setCaptureMode(null);
    const { region } = current;
    let image: string;
    try {
      if (!pdf) throw new Error("the region came out empty");
      const png = await renderRegionPng(pdf, region, rotation);
      image = await commands.save_excerpt_image({ png });
    } catch (error) {
      notifyCouldNot("save snapshot", error);
      return;
    }
    const back = inverseRotation(rotation);
    const anchor: PdfAnchor = {
      kind: "pdf",
      page: region.page,
      rects: [rotateRect(region.rect, back)],
      ...(region.polygon ? { polygon: region.polygon.map((p) => rotatePoint(p, back)) } : {}),
    };
    await captureExcerpt(target, { anchor, excerptText: region.text || null, excerptImage: image, point: current.point }, choice);
  };

  return { captureMode, pending, setPending, toggleCaptureMode, cancelCapture, capture };
}
