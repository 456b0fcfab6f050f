// The PDF reader's toolbar: sidebar, title, find, capture modes, recall,
// page view (fit, rotation, tone), page field and zoom.
import { BookOpen, Eye, Lasso, PanelLeft, RotateCcw, RotateCw, Search, SquareDashed, ZoomIn, ZoomOut } from "lucide-react";
import { useEffect, useState } from "react";
import { cn } from "../../ui/cn";
import {
  DropdownMenu,
  DropdownMenuContent,
  DropdownMenuItem,
  DropdownMenuLabel,
  DropdownMenuSeparator,
  DropdownMenuTrigger,
} from "../../ui/menu";
import { ReadAloudButton } from "../../read_aloud/ReadAloudButton";
import { ReadAloudOptions, type ReadAloudOptionsProps } from "../read_aloud/ReadAloudOptions";
import type { Tone } from "../../lib/reading_appearance";
import type { Rotation } from "../geometry";
import type { Fit } from "./pdf_settings";
import { MAX_ZOOM, MIN_ZOOM } from "./pdf_settings";
import type { CaptureMode } from "./region";

export interface PdfToolbarProps {
  title: string;
  page: number;
  pageCount: number;
  zoom: number;
  fit: Fit;
  rotation: Rotation;
  tone: Tone;
  captureMode: CaptureMode | null;
  recall: boolean;
  onSidebar: () => void;
  onFind: () => void;
  onCaptureMode: (mode: CaptureMode) => void;
  onRecall: () => void;
  onFit: (fit: Fit) => void;
  onRotate: (by: 90 | -90) => void;
  onTone: (tone: Tone) => void;
  onPage: (page: number) => void;
  onZoom: (zoom: number) => void;
  /** Starts reading aloud at the current page; none where nothing can speak. */
  onReadAloud?: () => void;
  /** The menu beside "Read aloud"; none where nothing can speak. */
  readAloudOptions?: ReadAloudOptionsProps;
  /** Every tool and the page field off: the document is not open (yet, or at all). */
  disabled?: boolean;
}

const iconButton = "inline-flex size-8 items-center justify-center rounded-md text-muted-foreground hover:bg-accent hover:text-foreground disabled:opacity-40 aria-pressed:bg-accent aria-pressed:text-foreground";

const TONES: { tone: Tone; label: string; hint: string }[] = [
  { tone: "paper", label: "Paper", hint: "The document as printed" },
  { tone: "sepia", label: "Sepia", hint: "Warm tint for long sessions" },
  { tone: "night", label: "Night", hint: "Inverted for dark rooms" },
];

function PageField({ page, pageCount, onPage, disabled }: { page: number; pageCount: number; onPage: (page: number) => void; disabled?: boolean }) {
  const [value, setValue] = useState(String(page));
  useEffect(() => setValue(String(page)), [page]);
  const commit = () => {
    const n = Number(value);
    if (value !== "" && n >= 1) onPage(Math.min(pageCount, Math.round(n)));
    else setValue(String(page));
  };
  return (
    <input
      inputMode="numeric"
      disabled={disabled}
      aria-label={`Page ${page} of ${pageCount} — type a page number to jump`}
      title={`Page ${page} of ${pageCount} — type a page number to jump`}
      value={value}
      onChange={(event) => setValue(event.target.value.replace(/\D/g, ""))}
      onBlur={commit}
      onKeyDown={(event) => {
        if (event.key === "Enter") commit();
        if (event.key === "Escape") setValue(String(page));
      }}
      className="h-7 w-12 rounded-md border border-input bg-background text-center text-sm tabular-nums disabled:opacity-40"
    />
  );
}

export function PdfToolbar(p: PdfToolbarProps) {
  return (
    <div role="toolbar" aria-label="PDF reader tools" className="flex h-11 shrink-0 items-center gap-1 border-b border-border bg-card px-2">
      <button type="button" className={iconButton} disabled={p.disabled} aria-label="Reader sidebar" title="Contents and excerpts" onClick={p.onSidebar}>
        <PanelLeft className="size-4" />
      </button>
      <span className="mx-1 min-w-0 flex-1 truncate text-sm font-medium">{p.title}</span>
      <button type="button" className={iconButton} disabled={p.disabled} aria-label="Find in document" title="Find in document (Ctrl+F)" onClick={p.onFind}>
        <Search className="size-4" />
      </button>
      <button
        type="button"
        className={iconButton}
        disabled={p.disabled}
        aria-label="Area excerpt"
        title="Area excerpt (R; drag a rectangle)"
        aria-pressed={p.captureMode === "rect"}
        onClick={() => p.onCaptureMode("rect")}
      >
        <SquareDashed className="size-4" />
      </button>
      <button
        type="button"
        className={iconButton}
        disabled={p.disabled}
        aria-label="Lasso excerpt"
        title="Lasso excerpt (Shift+R; draw round the artwork)"
        aria-pressed={p.captureMode === "lasso"}
        onClick={() => p.onCaptureMode("lasso")}
      >
        <Lasso className="size-4" />
      </button>
      <button
        type="button"
        className={iconButton}
        disabled={p.disabled}
        aria-label="Recall mode"
        title="Recall mode: excerpts hide until you recall them (Ctrl+R)"
        aria-pressed={p.recall}
        onClick={p.onRecall}
      >
        <Eye className="size-4" />
      </button>
      {p.onReadAloud && <ReadAloudButton className={iconButton} disabled={p.disabled} onClick={p.onReadAloud} />}
      {p.readAloudOptions && <ReadAloudOptions className={iconButton} disabled={p.disabled} {...p.readAloudOptions} />}
      <DropdownMenu>
        <DropdownMenuTrigger asChild>
          <button type="button" className={iconButton} disabled={p.disabled} aria-label="Page view" title="Fit, rotation and page tone">
            <BookOpen className="size-4" />
          </button>
        </DropdownMenuTrigger>
        <DropdownMenuContent align="end" className="w-60">
          <DropdownMenuItem onSelect={() => p.onFit("width")} aria-checked={p.fit === "width"}>
            Fit width
          </DropdownMenuItem>
          <DropdownMenuItem onSelect={() => p.onFit("page")} aria-checked={p.fit === "page"}>
            Fit page
          </DropdownMenuItem>
          <DropdownMenuSeparator />
          <DropdownMenuLabel>Rotate · {p.rotation}°</DropdownMenuLabel>
          <DropdownMenuItem onSelect={() => p.onRotate(-90)}>
            <RotateCcw /> Left
          </DropdownMenuItem>
          <DropdownMenuItem onSelect={() => p.onRotate(90)}>
            <RotateCw /> Right
          </DropdownMenuItem>
          <DropdownMenuSeparator />
          <DropdownMenuLabel>Page tone</DropdownMenuLabel>
          {TONES.map(({ tone, label, hint }) => (
            <DropdownMenuItem key={tone} onSelect={() => p.onTone(tone)} aria-checked={p.tone === tone}>
              <span className="flex flex-col">
                <span className={cn(p.tone === tone && "font-medium")}>{label}</span>
                <span className="text-xs text-muted-foreground">{hint}</span>
              </span>
            </DropdownMenuItem>
          ))}
        </DropdownMenuContent>
      </DropdownMenu>
      <PageField page={p.page} pageCount={p.pageCount} onPage={p.onPage} disabled={p.disabled} />
      <span className="text-xs text-muted-foreground tabular-nums">/ {p.pageCount}</span>
      <button type="button" className={iconButton} aria-label="Zoom out" disabled={p.disabled || p.zoom <= MIN_ZOOM} onClick={() => p.onZoom(p.zoom / 1.2)}>
        <ZoomOut className="size-4" />
      </button>
      <span className="w-11 text-center text-xs tabular-nums">{Math.round(p.zoom * 100)}%</span>
      <button type="button" className={iconButton} aria-label="Zoom in" disabled={p.disabled || p.zoom >= MAX_ZOOM} onClick={() => p.onZoom(p.zoom * 1.2)}>
        <ZoomIn className="size-4" />
      </button>
    </div>
  );
}
