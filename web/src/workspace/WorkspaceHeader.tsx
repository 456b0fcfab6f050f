// The workspace's top bar: back, the notebook's title and card count, the
// three views, the Ask toggle, the tag filter, the export slot, immersive
// mode and the source switcher.
import { ArrowLeft, Columns2, Maximize2, MessageSquare, Network, PanelLeft, Tag } from "lucide-react";
import type { ReactNode } from "react";
import type { ArrivedFrom, WorkspaceView } from "../lib/search_params";
import { toggleImmersive } from "../lib/immersive";
import { Button } from "../ui/button";
import { cn } from "../ui/cn";
import { DropdownMenu, DropdownMenuContent, DropdownMenuRadioGroup, DropdownMenuRadioItem, DropdownMenuTrigger } from "../ui/menu";
import { WindowedMenuItems } from "../ui/windowed_menu_items";

export interface WorkspaceHeaderProps {
  from: ArrivedFrom | undefined;
  onBack: () => void;
  title: string;
  cardCount: number;
  view: WorkspaceView;
  hasDocument: boolean;
  onView: (view: WorkspaceView) => void;
  askOpen: boolean;
  onAsk: () => void;
  tags: string[];
  tagFilter: string | null;
  onTagFilter: (tag: string | null) => void;
  sources: ReactNode;
  /** The Markdown export button, when present. */
  exportSlot?: ReactNode;
}

const BACK: Record<ArrivedFrom | "library", string> = { review: "Return to review", search: "Back to search", library: "Back to library" };

export function WorkspaceHeader(props: WorkspaceHeaderProps) {
  const back = BACK[props.from ?? "library"];
  const viewButton = (view: WorkspaceView, label: string, icon: ReactNode, disabledTip?: string) => {
    const disabled = Boolean(disabledTip) && !props.hasDocument;
    return (
      <Button
        variant="ghost"
        size="icon-sm"
        aria-label={label}
        aria-pressed={props.view === view}
        title={disabled ? disabledTip : label}
        disabled={disabled}
        className={cn(props.view === view && "bg-accent text-accent-foreground")}
        onClick={() => props.onView(view)}
      >
        {icon}
      </Button>
    );
  };
  return (
    <header className="flex h-12 shrink-0 items-center gap-2 border-b border-border px-2">
      <Button variant="ghost" size="icon-sm" aria-label={back} title={back} onClick={props.onBack}>
        <ArrowLeft />
      </Button>
      <div className="flex min-w-0 flex-1 items-baseline gap-2">
        <h1 className="truncate text-sm font-semibold">{props.title}</h1>
        <span className="shrink-0 text-xs text-muted-foreground">{props.cardCount + " cards"}</span>
      </div>
      <div className="flex items-center gap-0.5 rounded-lg border border-border p-0.5">
        {viewButton("reader", "Reader only (Ctrl+1)", <PanelLeft />, "Attach a document to open Reader")}
        {viewButton("split", "Split view (Ctrl+\\)", <Columns2 />, "Attach a document to use Split view")}
        {viewButton("map", "Map only (Ctrl+2)", <Network />)}
      </div>
      <Button
        variant="ghost"
        size="icon-sm"
        aria-label="Ask your sources (Ctrl+J)"
        title="Ask your sources (Ctrl+J)"
        aria-pressed={props.askOpen}
        className={cn(props.askOpen && "bg-accent")}
        onClick={props.onAsk}
      >
        <MessageSquare />
      </Button>
      {props.tags.length > 0 && (
        <DropdownMenu>
          <DropdownMenuTrigger asChild>
            <Button variant="ghost" size="sm" aria-label="Filter cards by tag">
              <Tag />
              {props.tagFilter === null ? "All tags" : "#" + props.tagFilter}
            </Button>
          </DropdownMenuTrigger>
          <DropdownMenuContent align="end">
            <DropdownMenuRadioGroup value={props.tagFilter ?? ""} onValueChange={(value) => props.onTagFilter(value === "" ? null : value)}>
              <DropdownMenuRadioItem value="">All tags</DropdownMenuRadioItem>
              <WindowedMenuItems
                count={props.tags.length}
                item={(index) => <DropdownMenuRadioItem value={props.tags[index]!}>{"#" + props.tags[index]}</DropdownMenuRadioItem>}
              />
            </DropdownMenuRadioGroup>
          </DropdownMenuContent>
        </DropdownMenu>
      )}
      {props.exportSlot}
      <Button variant="ghost" size="icon-sm" aria-label="Immersive mode (Ctrl+.)" title="Immersive mode (Ctrl+.)" onClick={toggleImmersive}>
        <Maximize2 />
      </Button>
      {props.sources}
    </header>
  );
}
