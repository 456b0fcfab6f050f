// One notebook on the notebooks tab: its cover stack, title, counts and due
// badge, the whole card leading into the notebook, with an actions menu.
import { memo } from "react";
import { Link } from "@tanstack/react-router";
import { Pencil, Trash2 } from "lucide-react";
import type { Notebook } from "../ipc";
import { DropdownMenuItem, DropdownMenuSeparator } from "../ui/menu";
import { CardMenu } from "./CardMenu";
import { CoverStack } from "./CoverStack";
import { notebookCountsLine } from "./notebook_list";

export type NotebookAction = "rename" | "delete";

export const NotebookCard = memo(function NotebookCard({
  notebook,
  onAction,
}: {
  notebook: Notebook;
  onAction: (action: NotebookAction, notebook: Notebook) => void;
}) {
  return (
    <div className="group relative" data-testid="notebook-card">
      <Link
        to="/notebook/$notebookId"
        params={{ notebookId: notebook.id }}
        className="flex h-full items-center gap-4 rounded-xl border border-border bg-card p-4 pr-10 shadow-xs transition-[box-shadow,border-color] duration-200 outline-none hover:border-primary/30 hover:shadow-md focus-visible:ring-[3px] focus-visible:ring-ring/40"
      >
        <CoverStack paths={notebook.coverPaths} />
        <div className="min-w-0 flex-1">
          <h3 className="line-clamp-2 text-[0.95rem] leading-snug font-semibold wrap-anywhere text-card-foreground" title={notebook.title}>
            {notebook.title}
          </h3>
          <p className="mt-1 text-xs text-muted-foreground tabular-nums">{notebookCountsLine(notebook)}</p>
          {notebook.dueCount > 0 && (
            <span className="mt-2.5 inline-flex items-center rounded-full bg-accent px-2 py-0.5 text-[0.7rem] font-medium text-primary tabular-nums">
              {notebook.dueCount + " due"}
            </span>
          )}
        </div>
      </Link>
      <CardMenu
        label="Notebook actions"
        variant="ghost"
        className="absolute top-3 right-3 opacity-0 transition-opacity group-hover:opacity-100 group-focus-within:opacity-100 focus-visible:opacity-100 data-[state=open]:opacity-100"
        contentClassName="w-44"
      >
        <DropdownMenuItem onSelect={() => onAction("rename", notebook)}>
          <Pencil />
          Rename
        </DropdownMenuItem>
        <DropdownMenuSeparator />
        <DropdownMenuItem variant="destructive" onSelect={() => onAction("delete", notebook)}>
          <Trash2 />
          Delete notebook
        </DropdownMenuItem>
      </CardMenu>
    </div>
  );
});
