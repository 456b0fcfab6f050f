// One page of the PDF column: the canvas, PDF.js's text layer above it, and
// the notebook's excerpts painted over both. Rendering is cancelled and the
// text layer emptied when the page leaves the list.
import { TextLayer, type PDFDocumentProxy, type PDFPageProxy } from "pdfjs-dist";
import { memo, useEffect, useRef } from "react";
import type { Rotation } from "../geometry";
import type { PaintedExcerpt } from "./painted_excerpts";
import type { PageSize } from "./page_layout";

export interface PdfPageProps {
  pdf: PDFDocumentProxy;
  pageNumber: number;
  box: PageSize;
  rotation: Rotation;
  toneFilter: string;
  excerpts: PaintedExcerpt[];
  /** Told when the page's text layer is rendered (and null when it goes). */
  onTextLayer: (pageNumber: number, layer: HTMLDivElement | null) => void;
  /** Told the page's own size at scale 1 as displayed (own rotation included). */
  onMeasured: (pageNumber: number, size: PageSize) => void;
}

const pct = (v: number) => `${v * 100}%`;

function PdfPageView({ pdf, pageNumber, box, rotation, toneFilter, excerpts, onTextLayer, onMeasured }: PdfPageProps) {
  const canvas = useRef<HTMLCanvasElement>(null);
  const layer = useRef<HTMLDivElement>(null);
  const callbacks = useRef({ onTextLayer, onMeasured });
  callbacks.current = { onTextLayer, onMeasured };

  useEffect(() => {
    let cancelled = false;
    let renderTask: { cancel: () => void; promise: Promise<void> } | null = null;
    let textLayer: TextLayer | null = null;
    const textDiv = layer.current!;
    pdf.getPage(pageNumber).then(
      (page) => {
        if (cancelled || !canvas.current) return;
        const total = (page.rotate + rotation) % 360;
        const base = page.getViewport({ scale: 1, rotation: total });
        callbacks.current.onMeasured(pageNumber, { width: base.width, height: base.height });
        const scale = box.width / base.width;
        const viewport = page.getViewport({ scale, rotation: total });
        const ratio = Math.max(1, Math.floor(globalThis.devicePixelRatio || 1));
        const c = canvas.current;
        c.width = Math.floor(viewport.width * ratio);
        c.height = Math.floor(viewport.height * ratio);
        renderTask = page.render({
          canvas: c,
          viewport,
          transform: ratio !== 1 ? [ratio, 0, 0, ratio, 0, 0] : undefined,
        });
        renderTask.promise.catch(() => {});
        textDiv.replaceChildren();
        textDiv.style.setProperty("--scale-factor", String(scale));
        textDiv.style.setProperty("--total-scale-factor", String(scale));
        textLayer = new TextLayer({ textContentSource: page.streamTextContent(), container: textDiv, viewport });
        textLayer.render().then(
          () => {
            if (cancelled) return;
            const end = document.createElement("div");
            end.className = "endOfContent";
            textDiv.append(end);
            callbacks.current.onTextLayer(pageNumber, textDiv);
          },
          () => {},
        );
      },
      () => {},
    );
    return () => {
      cancelled = true;
      renderTask?.cancel();
      textLayer?.cancel();
      textDiv.replaceChildren();
      callbacks.current.onTextLayer(pageNumber, null);
    };
  }, [pdf, pageNumber, box.width, rotation]);

  // A page that leaves the column lets go of what its drawing held in this
  // thread (its images above all); PDF.js waits for a cancelled rendering to
  // end first. Not on a new zoom or rotation: the page is drawn again from
  // the same operator list.
  useEffect(
    () => () => {
      pdf.getPage(pageNumber).then(
        (page: PDFPageProxy) => page.cleanup(),
        () => {},
      );
    },
    [pdf, pageNumber],
  );

  return (
    <div
      data-page-number={pageNumber}
      className="pdf-page relative mx-auto bg-white shadow-sm"
      style={{ width: box.width, height: box.height }}
    >
      <canvas ref={canvas} className="absolute inset-0 size-full" style={{ filter: toneFilter === "none" ? undefined : toneFilter }} />
      <div className="pointer-events-none absolute inset-0 z-[1]" aria-hidden>
        {excerpts.map((e) =>
          e.rects.map((r, i) => (
            <div
              key={`${e.cardId}:${i}`}
              data-excerpt={e.cardId}
              className="pdf-excerpt absolute rounded-[2px]"
              data-hidden={e.hidden || undefined}
              style={{
                left: pct(r.x),
                top: pct(r.y),
                width: pct(r.w),
                height: pct(r.h),
                background: e.hidden ? "var(--muted)" : `var(--highlight-${e.color})`,
                outline: e.selected ? "2px solid var(--primary)" : e.hidden ? "1px dashed var(--muted-foreground)" : undefined,
                filter: e.hidden ? "blur(8px)" : undefined,
                mixBlendMode: e.hidden ? undefined : "multiply",
              }}
            />
          )),
        )}
        {excerpts.some((e) => e.polygon) && (
          <svg className="absolute inset-0 size-full" viewBox="0 0 1 1" preserveAspectRatio="none">
            {excerpts
              .filter((e) => e.polygon)
              .map((e) => (
                <polygon
                  key={e.cardId}
                  data-excerpt={e.cardId}
                  points={e.polygon!.map((p) => `${p.x},${p.y}`).join(" ")}
                  fill={e.hidden ? "var(--muted)" : `var(--highlight-${e.color})`}
                  stroke={e.selected ? "var(--primary)" : `var(--marker-${e.color})`}
                  strokeDasharray={e.hidden ? "0.01 0.006" : undefined}
                  strokeWidth={e.selected ? 2 : 1}
                  vectorEffect="non-scaling-stroke"
                />
              ))}
          </svg>
        )}
      </div>
      <div ref={layer} className="textLayer z-[2]" />
    </div>
  );
}

export const PdfPage = memo(PdfPageView);
