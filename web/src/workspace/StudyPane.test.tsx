// @vitest-environment jsdom
// The study pane's tabs: the map, once shown, stays mounted while another
// tab shows (its state lives on: the flow's store, the camera, the
// selection), and is not mounted before it is first shown; the other tabs
// are mounted only while shown.
import { useEffect } from "react";
import { afterEach, describe, expect, it } from "vitest";
import { flush, mount, type Mounted } from "../ui/testing/render";
import type { StudyTab } from "./layout_store";
import { StudyPane } from "./StudyPane";

const mounts: Record<string, number> = {};

function Counted({ name }: { name: string }) {
  useEffect(() => {
    mounts[name] = (mounts[name] ?? 0) + 1;
  }, [name]);
  return <p>{name} content</p>;
}

const pane = (tab: StudyTab) => (
  <StudyPane tab={tab} onTab={() => {}} map={<Counted name="map" />} excerpts={<Counted name="excerpts" />} ask={<Counted name="ask" />} />
);

let mounted: Mounted | null = null;
afterEach(() => {
  mounted?.unmount();
  mounted = null;
  for (const key of Object.keys(mounts)) delete mounts[key];
});

const shownText = () => [...mounted!.container.querySelectorAll('[role="tabpanel"]')].filter((panel) => !panel.classList.contains("hidden") && panel.getAttribute("data-state") === "active").map((panel) => panel.textContent);

describe("the study pane's tabs", () => {
  it("keeps the map mounted, hidden, behind the other tabs once it was shown", async () => {
    mounted = mount(pane("map"));
    await flush();
    for (const tab of ["excerpts", "map", "ask", "map"] as const) {
      mounted.rerender(pane(tab));
      await flush();
      expect(shownText()).toEqual([tab + " content"]);
    }
    expect(mounts).toEqual({ map: 1, excerpts: 1, ask: 1 });
    mounted.rerender(pane("excerpts"));
    await flush();
    const mapPanel = [...mounted.container.querySelectorAll('[role="tabpanel"]')].find((panel) => panel.textContent === "map content");
    expect(mapPanel?.getAttribute("data-state")).toBe("inactive");
  });

  it("does not mount the map before it is first shown", async () => {
    mounted = mount(pane("excerpts"));
    await flush();
    mounted.rerender(pane("ask"));
    await flush();
    expect(mounts.map).toBeUndefined();
    mounted.rerender(pane("map"));
    await flush();
    expect(mounts.map).toBe(1);
  });
});
