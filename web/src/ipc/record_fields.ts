// The fields of every record the page sends as a command argument, as the
// backend reads them: key, JSON type and presence, in declared order.
//
// The backend validates each record against its own schema before a body
// runs, so a key renamed on one side, a type changed or a field made
// required shows up as a rejection at run time. The contract test compares
// this list with the table the program dumps, and the types below tie each
// list to its record type in records.ts (a field of the type missing here
// fails to compile).
import type {
  CanvasViewInput,
  CardPlacementInput,
  ChapterBinding,
  ChapterInput,
  ChapterSummaryRequest,
  GroundedQuestion,
  LlmSettingsPatch,
  PageText,
  ReviewOutcome,
  ReviewSnapshot,
  SelectionQuestion,
} from "./records";

/** The backend's names of a field's JSON type ("number32": a number stored
 * as a 32-bit float). */
export type FieldType = "string" | "number" | "number32" | "integer" | "boolean" | "variant";

/** "optional": absent or null reads as none; "defaulted": absent reads as the
 * field's default. */
export type Presence = "required" | "optional" | "defaulted";

export interface FieldSpec<K extends string = string> {
  key: K;
  type: FieldType;
  presence: Presence;
  /** The allowed values of a "variant" field. */
  values?: readonly string[];
}

const req = <K extends string>(key: K, type: FieldType): FieldSpec<K> => ({ key, type, presence: "required" });
const opt = <K extends string>(key: K, type: FieldType): FieldSpec<K> => ({ key, type, presence: "optional" });
const def = <K extends string>(key: K, type: FieldType): FieldSpec<K> => ({ key, type, presence: "defaulted" });

interface ArgumentRecords {
  ReviewOutcome: ReviewOutcome;
  ReviewSnapshot: ReviewSnapshot;
  CanvasViewInput: CanvasViewInput;
  CardPlacementInput: CardPlacementInput;
  PageText: PageText;
  ChapterInput: ChapterInput;
  ChapterBinding: ChapterBinding;
  GroundedQuestion: GroundedQuestion;
  SelectionQuestion: SelectionQuestion;
  ChapterSummaryRequest: ChapterSummaryRequest;
  LlmSettingsPatch: LlmSettingsPatch;
}

export const RECORD_FIELDS = {
  ReviewOutcome: [
    req("state", "integer"),
    req("due", "integer"),
    req("stability", "number"),
    req("difficulty", "number"),
    req("reps", "integer"),
    req("lapses", "integer"),
    req("rating", "integer"),
    opt("elapsedMs", "integer"),
    opt("fsrsLog", "string"),
  ],
  ReviewSnapshot: [
    req("state", "integer"),
    req("due", "integer"),
    req("stability", "number"),
    req("difficulty", "number"),
    req("reps", "integer"),
    req("lapses", "integer"),
    opt("lastReview", "integer"),
  ],
  CanvasViewInput: [
    req("name", "string"),
    opt("focusedCardId", "string"),
    req("viewportX", "number"),
    req("viewportY", "number"),
    req("viewportZoom", "number"),
    req("density", "string"),
    req("outlineOpen", "boolean"),
  ],
  CardPlacementInput: [
    req("id", "string"),
    opt("parentCardId", "string"),
    req("sortOrder", "number"),
    opt("x", "number"),
    opt("y", "number"),
    def("attachToGroup", "boolean"),
  ],
  PageText: [req("page", "integer"), req("text", "string"), opt("heading", "string"), def("chapterStart", "boolean")],
  ChapterInput: [req("title", "string"), req("unitStart", "integer")],
  ChapterBinding: [req("title", "string"), req("unitStart", "integer"), req("unitEnd", "integer")],
  GroundedQuestion: [req("requestId", "string"), req("threadId", "string"), req("question", "string")],
  SelectionQuestion: [
    req("requestId", "string"),
    req("text", "string"),
    { key: "mode", type: "variant", presence: "required", values: ["explain", "simplify"] },
    opt("source", "string"),
  ],
  ChapterSummaryRequest: [
    req("requestId", "string"),
    req("threadId", "string"),
    req("documentId", "string"),
    req("chapter", "string"),
    req("unitStart", "integer"),
    req("unitEnd", "integer"),
    opt("language", "string"),
  ],
  LlmSettingsPatch: [
    req("enabled", "boolean"),
    req("preset", "string"),
    req("baseUrl", "string"),
    req("chatModel", "string"),
    req("embeddingModel", "string"),
    def("translationModel", "string"),
    def("translationPrompt", "string"),
    def("translationRequest", "string"),
    opt("apiKey", "string"),
    def("translationProvider", "string"),
    def("translationPreset", "string"),
    req("strict", "boolean"),
    def("answerLanguage", "string"),
    req("temperature", "number32"),
  ],
} satisfies { readonly [N in keyof ArgumentRecords]: readonly FieldSpec<keyof ArgumentRecords[N] & string>[] };

// Every field of each record type is listed: a field typed in records.ts but
// missing above fails to compile here.
type UnlistedFields = {
  [N in keyof ArgumentRecords]: Exclude<keyof ArgumentRecords[N], (typeof RECORD_FIELDS)[N][number]["key"]>;
}[keyof ArgumentRecords];
const everyFieldListed: [UnlistedFields] extends [never] ? true : UnlistedFields = true;
void everyFieldListed;
