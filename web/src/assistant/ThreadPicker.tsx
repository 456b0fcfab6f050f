// The thread row of the assistant panel: the past conversations of the open
// source, each with its day and a delete button, and "New conversation". A
// book may gather a thousand conversations, so only the rows near the
// list's view are mounted.
import { ChevronDown, Plus, Trash2 } from "lucide-react";
import type { ChatThread } from "../ipc";
import { Button } from "../ui/button";
import { cn } from "../ui/cn";
import { Popover, PopoverContent, PopoverTrigger } from "../ui/menu";
import { WindowedMenuItems } from "../ui/windowed_menu_items";
import { relativeDay } from "./threads";

// A thread's title and its day beneath, with the row's padding.
const THREAD_ROW_HEIGHT = 44;

export interface ThreadPickerProps {
  threads: ChatThread[];
  open: ChatThread | null;
  onOpen: (thread: ChatThread) => void;
  onDelete: (thread: ChatThread) => void;
  onNew: () => void;
}

export function ThreadPicker({ threads, open, onOpen, onDelete, onNew }: ThreadPickerProps) {
  return (
    <div className="flex items-center gap-1">
      <Popover>
        <PopoverTrigger asChild>
          <Button variant="ghost" size="sm" title="Past conversations" className="min-w-0 flex-1 justify-between">
            <span className="flex-1 truncate text-left">{open ? open.title : "New conversation"}</span>
            <ChevronDown className="text-muted-foreground" />
          </Button>
        </PopoverTrigger>
        <PopoverContent align="start" className="w-72 p-1">
          {threads.length === 0 ? (
            <p className="px-2 py-1.5 text-sm text-muted-foreground">Nothing asked in this notebook yet</p>
          ) : (
            <WindowedMenuItems
              count={threads.length}
              rowHeight={THREAD_ROW_HEIGHT}
              item={(index) => {
                const thread = threads[index]!;
                return (
                  <div className="group flex h-full items-center gap-1 rounded-md hover:bg-accent">
                    <button type="button" className="min-w-0 flex-1 px-2 py-1 text-left" onClick={() => onOpen(thread)}>
                      <span className={cn("block truncate text-sm", thread.id === open?.id && "font-semibold")}>{thread.title}</span>
                      <span className="block text-xs text-muted-foreground">{relativeDay(thread.modifiedAt)}</span>
                    </button>
                    <Button
                      variant="ghost"
                      size="icon-xs"
                      aria-label={"Delete “" + thread.title + "”"}
                      className="opacity-0 group-focus-within:opacity-100 group-hover:opacity-100 focus-visible:opacity-100"
                      onClick={() => onDelete(thread)}
                    >
                      <Trash2 />
                    </Button>
                  </div>
                );
              }}
            />
          )}
        </PopoverContent>
      </Popover>
      <Button variant="ghost" size="icon-sm" aria-label="New conversation" title="New conversation" onClick={onNew}>
        <Plus />
      </Button>
    </div>
  );
}
