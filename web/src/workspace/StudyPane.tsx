// The study pane: the tabs "Map", "Excerpts" and "Ask". The map and the
// excerpt list are given by the workspace; the assistant comes later.
import type { ReactNode } from "react";
import { Tabs, TabsContent, TabsList, TabsTrigger } from "../ui/tabs";
import type { StudyTab } from "./layout_store";

export interface StudyPaneProps {
  tab: StudyTab;
  onTab: (tab: StudyTab) => void;
  map: ReactNode;
  excerpts: ReactNode;
}

function Coming() {
  return <p className="p-6 text-center text-sm text-muted-foreground">Coming soon.</p>;
}

export function StudyPane({ tab, onTab, map, excerpts }: StudyPaneProps) {
  return (
    <Tabs value={tab} onValueChange={(value) => onTab(value as StudyTab)} className="flex h-full min-w-0 flex-col">
      <TabsList className="mx-2 mt-2 self-start">
        <TabsTrigger value="map">Map</TabsTrigger>
        <TabsTrigger value="excerpts">Excerpts</TabsTrigger>
        <TabsTrigger value="ask">Ask</TabsTrigger>
      </TabsList>
      <TabsContent value="map" className="relative min-h-0 flex-1">
        {map}
      </TabsContent>
      <TabsContent value="excerpts" className="min-h-0 flex-1 overflow-y-auto">
        {excerpts}
      </TabsContent>
      <TabsContent value="ask" className="min-h-0 flex-1">
        <Coming />
      </TabsContent>
    </Tabs>
  );
}
