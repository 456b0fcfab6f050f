// The "Views" menu of the canvas toolbar: the notebook's saved canvas views
// with open, update and delete, and "Save current view". A notebook may
// keep hundreds of views, so only the rows near the menu's view are mounted.
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { Bookmark } from "lucide-react";
import { useState } from "react";
import { toast } from "sonner";
import { couldNot, queries, writeCommand } from "../ipc";
import type { CanvasView, CanvasViewInput } from "../ipc/records";
import { Button } from "../ui/button";
import {
  DropdownMenu,
  DropdownMenuContent,
  DropdownMenuItem,
  DropdownMenuLabel,
  DropdownMenuSeparator,
  DropdownMenuSub,
  DropdownMenuSubContent,
  DropdownMenuSubTrigger,
  DropdownMenuTrigger,
} from "../ui/menu";
import { ConfirmDialog } from "../ui/confirm_dialog";
import { TextDialog } from "../ui/text_dialog";
import { WindowedMenuItems } from "../ui/windowed_menu_items";

export interface ViewsMenuProps {
  notebookId: string;
  compact: boolean;
  /** The current state under a name. */
  currentInput: (name: string) => CanvasViewInput;
  onOpen: (view: CanvasView) => void;
}

export function ViewsMenu({ notebookId, compact, currentInput, onOpen }: ViewsMenuProps) {
  const client = useQueryClient();
  const views = useQuery(queries.canvasViews(notebookId)).data ?? [];
  const [saving, setSaving] = useState(false);
  const [deleting, setDeleting] = useState<CanvasView | null>(null);
  const [deleteBusy, setDeleteBusy] = useState(false);

  const save = async (name: string) => {
    try {
      await writeCommand(client, "create_canvas_view", { notebookId, input: currentInput(name.trim()) });
      return true;
    } catch (error) {
      toast.error(couldNot("save canvas view", error));
      return false;
    }
  };
  const update = (view: CanvasView) =>
    void writeCommand(client, "update_canvas_view", { id: view.id, notebookId, input: currentInput(view.name) }).catch((error) =>
      toast.error(couldNot("update canvas view", error)),
    );
  const remove = async () => {
    if (!deleting) return;
    setDeleteBusy(true);
    try {
      await writeCommand(client, "delete_canvas_view", { id: deleting.id, notebookId });
      setDeleting(null);
    } catch (error) {
      toast.error(couldNot("delete canvas view", error));
    } finally {
      setDeleteBusy(false);
    }
  };

  return (
    <>
      <DropdownMenu>
        <DropdownMenuTrigger asChild>
          <Button variant="ghost" size="sm" aria-label="Canvas views" title="Canvas views">
            <Bookmark />
            {!compact && "Views"}
          </Button>
        </DropdownMenuTrigger>
        <DropdownMenuContent align="start" className="w-64">
          <DropdownMenuLabel>Saved views</DropdownMenuLabel>
          {views.length === 0 && <p className="px-2 py-1.5 text-sm text-muted-foreground">No saved views</p>}
          <WindowedMenuItems
            count={views.length}
            item={(index) => {
              const view = views[index]!;
              return (
                <DropdownMenuSub>
                  <DropdownMenuSubTrigger>
                    <span className="truncate">{view.name}</span>
                  </DropdownMenuSubTrigger>
                  <DropdownMenuSubContent>
                    <DropdownMenuItem onSelect={() => onOpen(view)}>Open</DropdownMenuItem>
                    <DropdownMenuItem onSelect={() => update(view)}>Update from current</DropdownMenuItem>
                    <DropdownMenuItem variant="destructive" onSelect={() => setDeleting(view)}>
                      Delete
                    </DropdownMenuItem>
                  </DropdownMenuSubContent>
                </DropdownMenuSub>
              );
            }}
          />
          <DropdownMenuSeparator />
          <DropdownMenuItem onSelect={() => setSaving(true)}>Save current view</DropdownMenuItem>
        </DropdownMenuContent>
      </DropdownMenu>
      <TextDialog
        open={saving}
        onOpenChange={setSaving}
        title="Save canvas view"
        description="Saves the current camera, focus scope, density, and outline visibility. Card positions remain shared by the notebook."
        placeholder="e.g. Exam review"
        submitLabel="Save view"
        maxLength={80}
        showCancel
        onSubmit={save}
      />
      <ConfirmDialog
        open={deleting !== null}
        onOpenChange={(open) => !open && setDeleting(null)}
        title="Delete saved view?"
        description={"The saved view \"" + (deleting?.name ?? "") + "\" will be removed. Cards and their positions are not affected."}
        confirmLabel="Delete view"
        destructive
        busy={deleteBusy}
        onConfirm={() => void remove()}
      />
    </>
  );
}
