// Filing by chapter as the canvas uses it: `start` reads the chapters and
// plans (the menu entry shows "Reading chapters…" while `reading`), the
// dialog shows the plan, and confirming files the cards, records one
// history step through the canvas's `recordApplied`, brings what it made
// into view and reports what was done.
import { useQueryClient } from "@tanstack/react-query";
import { useState } from "react";
import { toast } from "sonner";
import { useCardWrites } from "../cards/card_writes";
import { couldNot } from "../ipc/notices";
import type { Card } from "../ipc/records";
import { planFiling, type FilingPlan } from "./chapter_plan";
import { FileByChapterDialog } from "./FileByChapterDialog";
import { fileByChapter, type FilingContext, type FilingStep } from "./filing_run";
import type { FilingMetrics } from "./filing_slots";
import { readChapters } from "./read_chapters";

export interface ChapterFilingOptions {
  notebookId: string;
  /** The cards in the canvas's scope and its whole card list. */
  scope: readonly Card[];
  cards: readonly Card[];
  metrics: FilingMetrics;
  /** Read when the filing runs: the nodes' box and a node's absolute y. */
  bounds: () => FilingContext["bounds"];
  nodeY: FilingContext["nodeY"];
  /** Records a step whose change has already been made; false when it could not be. */
  recordApplied: (step: FilingStep) => boolean;
  /** Fits the view once the given groups are drawn (see the camera's `fitMade`). */
  fitMade: (groupIds: readonly string[]) => void;
}

export function useChapterFiling(options: ChapterFilingOptions) {
  const client = useQueryClient();
  const writes = useCardWrites(options.notebookId);
  const [reading, setReading] = useState(false);
  const [running, setRunning] = useState(false);
  const [planned, setPlanned] = useState<{ plan: FilingPlan; titles: Map<string, string> } | null>(null);

  const start = async () => {
    if (reading || running) return;
    setReading(true);
    try {
      const readings = await readChapters(client, options.cards);
      const plan = planFiling({ scope: options.scope, cards: options.cards, ...readings });
      if ("stop" in plan) toast(plan.stop);
      else setPlanned({ plan, titles: readings.documentTitles });
    } catch (error) {
      toast.error(couldNot("read chapters", error));
    } finally {
      setReading(false);
    }
  };

  const confirm = async () => {
    if (!planned || running) return;
    setRunning(true);
    try {
      const result = await fileByChapter(
        planned.plan,
        { cards: options.cards, metrics: options.metrics, bounds: options.bounds(), nodeY: options.nodeY, documentTitles: planned.titles },
        writes,
      );
      if (!options.recordApplied(result.step)) toast.error("Could not add chapter filing to canvas history");
      options.fitMade(result.groupIds);
      toast.success(result.summary);
    } catch (error) {
      toast.error(couldNot("file cards by chapter", error));
    } finally {
      // Whatever was done stays; a second run needs a fresh plan.
      setPlanned(null);
      setRunning(false);
    }
  };

  const dialog = <FileByChapterDialog plan={planned?.plan ?? null} running={running} onConfirm={confirm} onCancel={() => setPlanned(null)} />;
  return { reading, start, dialog };
}
