// The study pane: the tabs "Map", "Excerpts" and "Ask". The map, the
// excerpt list and the assistant panel are given by the workspace; only the
// shown tab's content is mounted, except the map: once shown, it stays
// mounted (hidden) while another tab shows, so that coming back to it does
// not build the flow's store of every card again. The workspace tells the
// map whether it is shown (it must not act on keys while hidden).
import { useState, type ReactNode } from "react";
import { Tabs, TabsContent, TabsList, TabsTrigger } from "../ui/tabs";
import type { StudyTab } from "./layout_store";

export interface StudyPaneProps {
  tab: StudyTab;
  onTab: (tab: StudyTab) => void;
  map: ReactNode;
  excerpts: ReactNode;
  ask: ReactNode;
}

export function StudyPane({ tab, onTab, map, excerpts, ask }: StudyPaneProps) {
  const [mapShown, setMapShown] = useState(tab === "map");
  if (tab === "map" && !mapShown) setMapShown(true);
  return (
    <Tabs value={tab} onValueChange={(value) => onTab(value as StudyTab)} className="flex h-full min-w-0 flex-col">
      <TabsList className="mx-2 mt-2 self-start">
        <TabsTrigger value="map">Map</TabsTrigger>
        <TabsTrigger value="excerpts">Excerpts</TabsTrigger>
        <TabsTrigger value="ask">Ask</TabsTrigger>
      </TabsList>
      <TabsContent value="map" forceMount={mapShown || undefined} className="relative min-h-0 flex-1 data-[state=inactive]:hidden">
        {map}
      </TabsContent>
      <TabsContent value="excerpts" className="min-h-0 flex-1 overflow-y-auto">
        {excerpts}
      </TabsContent>
      <TabsContent value="ask" className="min-h-0 flex-1">
        {ask}
      </TabsContent>
    </Tabs>
  );
}
