// The canvas toolbar at the top left: new card, grouping and alignment of a
// selection, saved views, the outline toggle, undo and redo, and the "More
// canvas actions" menu (tidy, focus, density, the shortcut line).
import { AlignLeft, Group, ListTree, MoreHorizontal, Plus, Redo2, Undo2 } from "lucide-react";
import type { ReactNode } from "react";
import type { CanvasDensity } from "../ipc/records";
import { Button } from "../ui/button";
import {
  DropdownMenu,
  DropdownMenuContent,
  DropdownMenuItem,
  DropdownMenuLabel,
  DropdownMenuRadioGroup,
  DropdownMenuRadioItem,
  DropdownMenuSeparator,
  DropdownMenuSub,
  DropdownMenuSubContent,
  DropdownMenuSubTrigger,
  DropdownMenuTrigger,
} from "../ui/menu";
import { ALIGN_MENU, type AlignAction } from "./align";
import { DENSITIES, DENSITY_ORDER } from "./density";
import type { HistoryState } from "./history";

export interface CanvasToolbarProps {
  compact: boolean;
  hasSelection: boolean;
  selectedCount: number;
  history: HistoryState;
  focused: boolean;
  outlineOpen: boolean;
  density: CanvasDensity;
  /** "Open selected group" / "Focus selected branch", when it applies. */
  focusSelectedLabel: string | null;
  /** Inbox and tag filter menus, and the saved views menu. */
  inboxSlot?: ReactNode;
  tagFilterSlot?: ReactNode;
  viewsSlot: ReactNode;
  onNewCard: () => void;
  onGroup: () => void;
  onAlign: (action: AlignAction) => void;
  onToggleOutline: () => void;
  onUndo: () => void;
  onRedo: () => void;
  onTidy: () => void;
  filingLabel: string;
  onFile: () => void;
  onFocusSelected: () => void;
  onDensity: (density: CanvasDensity) => void;
}

export function CanvasToolbar(props: CanvasToolbarProps) {
  const { compact, history } = props;
  const undoTip = (history.undoLabel ? "Undo " + history.undoLabel : "Nothing to undo") + " (Ctrl+Z)";
  const redoTip = (history.redoLabel ? "Redo " + history.redoLabel : "Nothing to redo") + " (Ctrl+Shift+Z)";
  const newLabel = props.hasSelection ? "New child card" : "New card";
  return (
    <div data-testid="canvas-toolbar" className="flex flex-wrap items-center gap-1 rounded-lg border border-border bg-card/95 p-1 shadow-sm backdrop-blur">
      <Button variant="ghost" size="sm" onClick={props.onNewCard} aria-label={newLabel} title={newLabel}>
        <Plus />
        {!compact && newLabel}
      </Button>
      {props.inboxSlot}
      {props.tagFilterSlot}
      {props.selectedCount >= 2 && (
        <>
          <Button variant="ghost" size="sm" onClick={props.onGroup} aria-label={"Group " + props.selectedCount + " cards"}>
            <Group />
            {!compact && "Group " + props.selectedCount + " cards"}
          </Button>
          <DropdownMenu>
            <DropdownMenuTrigger asChild>
              <Button variant="ghost" size="sm" aria-label="Align selected cards" title="Align selected cards">
                <AlignLeft />
              </Button>
            </DropdownMenuTrigger>
            <DropdownMenuContent align="start">
              {ALIGN_MENU.map(([action, label]) => (
                <DropdownMenuItem
                  key={action}
                  disabled={action.startsWith("distribute") && props.selectedCount < 3}
                  onSelect={() => props.onAlign(action)}
                >
                  {label}
                </DropdownMenuItem>
              ))}
            </DropdownMenuContent>
          </DropdownMenu>
        </>
      )}
      {props.viewsSlot}
      <Button variant="ghost" size="sm" onClick={props.onToggleOutline} aria-label={props.outlineOpen ? "Hide outline" : "Show outline"}>
        <ListTree />
        {!compact && (props.outlineOpen ? "Hide outline" : "Show outline")}
      </Button>
      <Button variant="ghost" size="icon-sm" onClick={props.onUndo} disabled={!history.canUndo || history.busy} aria-label="Undo" title={undoTip}>
        <Undo2 />
      </Button>
      <Button variant="ghost" size="icon-sm" onClick={props.onRedo} disabled={!history.canRedo || history.busy} aria-label="Redo" title={redoTip}>
        <Redo2 />
      </Button>
      <DropdownMenu>
        <DropdownMenuTrigger asChild>
          <Button variant="ghost" size="icon-sm" aria-label="More canvas actions" title="More canvas actions">
            <MoreHorizontal />
          </Button>
        </DropdownMenuTrigger>
        <DropdownMenuContent align="start" className="w-72">
          <DropdownMenuItem onSelect={props.onTidy}>{props.focused ? "Tidy focused branch" : "Tidy canvas"}</DropdownMenuItem>
          <DropdownMenuItem onSelect={props.onFile}>{props.filingLabel}</DropdownMenuItem>
          {props.focusSelectedLabel && <DropdownMenuItem onSelect={props.onFocusSelected}>{props.focusSelectedLabel}</DropdownMenuItem>}
          <DropdownMenuSub>
            <DropdownMenuSubTrigger>{"Card density: " + DENSITIES[props.density].label}</DropdownMenuSubTrigger>
            <DropdownMenuSubContent>
              <DropdownMenuRadioGroup value={props.density} onValueChange={(value) => props.onDensity(value as CanvasDensity)}>
                {DENSITY_ORDER.map((density) => (
                  <DropdownMenuRadioItem key={density} value={density}>
                    {DENSITIES[density].label}
                  </DropdownMenuRadioItem>
                ))}
              </DropdownMenuRadioGroup>
            </DropdownMenuSubContent>
          </DropdownMenuSub>
          <DropdownMenuSeparator />
          <DropdownMenuLabel className="font-normal">
            Drag + to add child · Alt+drag for link · Enter/Tab builds the tree · Shift+drag selects
          </DropdownMenuLabel>
        </DropdownMenuContent>
      </DropdownMenu>
    </div>
  );
}
