// Filing loose excerpts into one group per chapter of their source.
export { useChapterFiling, type ChapterFilingOptions } from "./use_chapter_filing";
export { planFiling, planSummary, chapterOf, chapterKey, normalizeHeading, type FilingPlan, type FilingBucket, type FilingInput } from "./chapter_plan";
export { fileByChapter, filingLabel, type FilingStep, type FilingContext, type FilingResult } from "./filing_run";
export { GroupSlots, NewGroupColumn, gridColumns, gridSlot, type FilingMetrics } from "./filing_slots";
export { FileByChapterDialog } from "./FileByChapterDialog";
