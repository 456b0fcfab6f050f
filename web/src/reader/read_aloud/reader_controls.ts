// What a reader's read-aloud controls do, the same in both readers: "Read
// aloud" starts at the current page or section when idle and otherwise
// pauses or resumes; the options menu reads on from there or reads the
// stored chapter around it; a contents row reads its chapter.
import type { DocumentSection } from "../../ipc";
import { readerChapter } from "../ReaderSidebar";
import type { ReaderChapter } from "../reader_contract";
import { chapterAround, chapterReading } from "./chapter_reading";
import type { ReadAloudSource } from "../../read_aloud/controller";
import type { ReadAloudOptionsProps } from "./ReadAloudOptions";
import type { ReadAloud } from "../../read_aloud/use_read_aloud";

export interface ReaderReading {
  /** A reader's source of units; null while the document is not open. */
  source: () => ReadAloudSource | null;
  /** The current page or section, numbered from 1. */
  currentUnit: () => number;
  chapters: readonly DocumentSection[];
  readOnLabel: string;
}

export function readerReadAloud(readAloud: ReadAloud, reading: ReaderReading) {
  const startAt = (options: Parameters<ReadAloud["start"]>[1]) => {
    const source = reading.source();
    if (source) void readAloud.start(source, options);
  };
  const readOn = () => startAt({ unit: reading.currentUnit() });
  const readChapter = (chapter: ReaderChapter) => startAt(chapterReading(chapter));
  const readFromHere = () => {
    if (readAloud.status !== "idle") readAloud.toggle();
    else readOn();
  };
  const options: ReadAloudOptionsProps = {
    readOnLabel: reading.readOnLabel,
    onReadOn: readOn,
    currentChapter: () => {
      const chapter = chapterAround(reading.chapters, reading.currentUnit());
      return chapter ? readerChapter(chapter) : null;
    },
    onReadChapter: readChapter,
  };
  return { readFromHere, readChapter, options };
}
