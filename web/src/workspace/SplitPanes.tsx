// The split view: the reader and the study pane side by side, starting at
// the stored split. Only the user's own resizes are reported, so a layout
// the panes settle into by themselves is never stored; double-clicking the
// divider splits evenly.
import type { ReactNode } from "react";
import { ResizableHandle, ResizablePanel, ResizablePanelGroup } from "../ui/resizable";
import type { WorkspaceSplit } from "./layout_store";

export interface SplitPanesProps {
  split: WorkspaceSplit;
  onSplit: (split: WorkspaceSplit) => void;
  reader: ReactNode;
  study: ReactNode;
}

export function SplitPanes({ split, onSplit, reader, study }: SplitPanesProps) {
  return (
    <ResizablePanelGroup
      orientation="horizontal"
      defaultLayout={{ reader: split.reader, map: split.map }}
      onLayoutChanged={(next, meta) => {
        if (!meta.isUserInteraction) return;
        const reader = next.reader;
        const map = next.map;
        if (reader !== undefined && map !== undefined) onSplit({ reader, map });
      }}
    >
      <ResizablePanel id="reader" minSize="30">
        {reader}
      </ResizablePanel>
      <ResizableHandle title="Double-click to split evenly" disableDoubleClick onDoubleClick={() => onSplit({ reader: 50, map: 50 })} />
      <ResizablePanel id="map" minSize={280}>
        {study}
      </ResizablePanel>
    </ResizablePanelGroup>
  );
}
