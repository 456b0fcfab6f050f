// One typed wrapper per backend command the page calls.
//
// The contract is kept as data: COMMAND_ARGS lists every command name with its
// JSON argument keys in the backend's declared order, and CommandSignatures
// gives each argument's type and the result. The wrappers in `commands` are
// made from these two, and a test walks COMMAND_ARGS against the backend's own
// command table, so a renamed command or key shows up as a failing check
// rather than a silent rejection at run time.
//
// Value conventions: byte arrays (cover and excerpt PNGs) travel as plain
// arrays of numbers; anchors and reading positions are JSON text the caller
// makes; an optional argument left undefined is not sent (the backend reads
// it as none).
import type {
  CanvasView,
  CanvasViewInput,
  Card,
  CardLink,
  CardPlacementInput,
  CardSearchHit,
  CardTag,
  ChapterBinding,
  ChapterInput,
  ChapterSummaryRequest,
  ChatMessage,
  ChatThread,
  ContentSearchHit,
  DataPaths,
  Document,
  DocumentSection,
  DueCard,
  EmbeddingCoverage,
  GroundedQuestion,
  ImportResult,
  LlmSettingsPatch,
  LlmSettingsView,
  ModelInfo,
  Notebook,
  PageText,
  ReadingActivity,
  ReadingDayDetail,
  ReviewOutcome,
  ReviewSnapshot,
  ReviewState,
  ReviewStats,
  SelectionQuestion,
  SourceIndexState,
  SystemVoice,
  Tag,
  TagDeck,
  TranslationResult,
} from "./records";
import { normalizeExcerptText } from "../lib/excerpt_text";
import { invoke } from "./runtime";

/** Bytes as the page holds them; sent as an array of numbers 0–255. */
export type Bytes = Uint8Array | readonly number[];

type Opt<T> = T | null | undefined;

/** Arguments and result of every command the page calls. */
export interface CommandSignatures {
  add_card_link: { args: { fromCardId: string; toCardId: string; label?: Opt<string> }; result: null };
  apply_review: { args: { cardId: string; outcome: ReviewOutcome }; result: string };
  attach_document_to_notebook: { args: { notebookId: string; documentId: string }; result: null };
  clear_source_index: { args: { documentId: string }; result: null };
  create_canvas_view: { args: { notebookId: string; input: CanvasViewInput }; result: CanvasView };
  create_card_group: {
    args: { notebookId: string; title: string; x: number; y: number; members: CardPlacementInput[] };
    result: Card;
  };
  create_chat_thread: { args: { notebookId: string; documentId: string; chapter?: Opt<ChapterBinding> }; result: ChatThread };
  create_excerpt: {
    args: {
      notebookId: string;
      documentId?: Opt<string>;
      anchor?: Opt<string>;
      excerptText?: Opt<string>;
      excerptImage?: Opt<string>;
      noteMd?: Opt<string>;
      displayTitle?: Opt<string>;
      color: string;
    };
    result: Card;
  };
  create_notebook: { args: { title: string }; result: Notebook };
  delete_canvas_view: { args: { id: string; notebookId: string }; result: null };
  delete_card: { args: { id: string }; result: null };
  delete_chat_thread: { args: { threadId: string }; result: null };
  delete_notebook: { args: { id: string }; result: null };
  detach_document_from_notebook: { args: { notebookId: string; documentId: string }; result: null };
  embed_documents: { args: { requestId: string; documentIds: string[] }; result: EmbeddingCoverage };
  embedding_coverage: { args: { documentIds: string[] }; result: EmbeddingCoverage };
  export_backup: { args: { dest: string }; result: null };
  export_notebook_markdown: { args: { notebookId: string; dest: string }; result: null };
  get_data_paths: { args: Record<never, never>; result: DataPaths };
  get_review_state: { args: { cardId: string }; result: ReviewState };
  health_check: { args: Record<never, never>; result: string };
  import_backup: { args: { src: string }; result: null };
  import_documents: { args: { paths: string[] }; result: ImportResult[] };
  index_document_content: { args: { documentId: string; pages: PageText[] }; result: null };
  is_document_indexed: { args: { documentId: string }; result: boolean };
  list_canvas_views: { args: { notebookId: string }; result: CanvasView[] };
  list_card_links: { args: { notebookId: string }; result: CardLink[] };
  list_cards: { args: { notebookId: string }; result: Card[] };
  list_chat_messages: { args: { threadId: string }; result: ChatMessage[] };
  list_chat_threads: { args: { notebookId: string }; result: ChatThread[] };
  list_document_chapters: { args: { documentId: string }; result: DocumentSection[] };
  list_documents: { args: Record<never, never>; result: Document[] };
  list_due_cards: { args: { notebookId?: Opt<string>; tagId?: Opt<string> }; result: DueCard[] };
  list_notebook_documents: { args: { notebookId: string }; result: Document[] };
  list_notebook_tags: { args: { notebookId: string }; result: CardTag[] };
  list_notebooks: { args: Record<never, never>; result: Notebook[] };
  list_system_voices: { args: Record<never, never>; result: SystemVoice[] };
  list_tag_decks: { args: Record<never, never>; result: TagDeck[] };
  llm_ask: { args: { question: GroundedQuestion }; result: ChatMessage };
  llm_cancel: { args: { requestId: string }; result: null };
  llm_explain: { args: { question: SelectionQuestion }; result: string };
  llm_models: { args: { preset?: Opt<string> }; result: ModelInfo[] };
  llm_settings: { args: Record<never, never>; result: LlmSettingsView };
  mark_document_opened: { args: { id: string; notebookId: string }; result: number };
  reading_activity: { args: { dayOffsetMs: number; fromDay: number; toDay: number }; result: ReadingActivity };
  reading_day_detail: { args: { dayOffsetMs: number; day: number }; result: ReadingDayDetail };
  record_reading_session: {
    args: {
      documentId: string;
      startedAt: number;
      endedAt: number;
      activeMs: number;
      listenedMs: number;
      pagesRead: number;
    };
    result: null;
  };
  remove_card_link: { args: { fromCardId: string; toCardId: string }; result: null };
  remove_document: { args: { id: string }; result: null };
  rename_notebook: { args: { id: string; title: string }; result: null };
  reparent_card: {
    args: { id: string; parentCardId?: Opt<string>; sortOrder: number; x?: Opt<number>; y?: Opt<number> };
    result: null;
  };
  reset_reading_progress: { args: { id: string }; result: null };
  resolve_document_notebook: { args: { documentId: string }; result: Notebook };
  restore_card: { args: { id: string; childIds: string[] }; result: null };
  revert_review: { args: { cardId: string; previous: ReviewSnapshot; logId: string }; result: null };
  review_stats: { args: Record<never, never>; result: ReviewStats };
  save_document_cover: { args: { id: string; png: Bytes }; result: null };
  save_excerpt_image: { args: { png: Bytes }; result: string };
  save_llm_settings: { args: { patch: LlmSettingsPatch }; result: LlmSettingsView };
  search_cards: { args: { query: string; limit?: Opt<number> }; result: CardSearchHit[] };
  search_document_content: { args: { query: string; limit?: Opt<number> }; result: ContentSearchHit[] };
  set_card_collapsed: { args: { id: string; collapsed: boolean }; result: null };
  set_card_group_active: { args: { id: string; active: boolean; members: CardPlacementInput[] }; result: null };
  set_card_placements: { args: { notebookId: string; members: CardPlacementInput[] }; result: null };
  set_card_position: { args: { id: string; x?: Opt<number>; y?: Opt<number> }; result: null };
  set_document_chapters: { args: { documentId: string; chapters: ChapterInput[]; unitCount: number }; result: null };
  set_frame_size: { args: { id: string; w?: Opt<number>; h?: Opt<number> }; result: null };
  set_review_suspended: { args: { cardId: string; suspended: boolean }; result: ReviewState };
  source_index_states: { args: { documentIds: string[] }; result: SourceIndexState[] };
  summarize_chapter: { args: { request: ChapterSummaryRequest }; result: ChatMessage };
  synthesize_speech: { args: { text: string; language: string }; result: Uint8Array };
  synthesize_system_speech: { args: { text: string; voice: string; rate: number }; result: Uint8Array };
  tag_card: { args: { cardId: string; name: string }; result: Tag };
  tidy_notebook_map: { args: { notebookId: string; rootCardId?: Opt<string> }; result: null };
  translate_text: { args: { text: string; targetLanguage: string }; result: TranslationResult };
  untag_card: { args: { cardId: string; tagId: string }; result: null };
  update_canvas_view: { args: { id: string; notebookId: string; input: CanvasViewInput }; result: CanvasView };
  update_card: {
    args: {
      id: string;
      displayTitle?: Opt<string>;
      noteMd?: Opt<string>;
      color?: Opt<string>;
      excerptText?: Opt<string>;
      inInbox?: Opt<boolean>;
    };
    result: Card;
  };
  update_document_meta: {
    args: { id: string; title?: Opt<string>; authors?: Opt<string>; pageCount?: Opt<number> };
    result: null;
  };
  update_reading_position: { args: { id: string; anchor: string; notebookId: string }; result: null };
}

export type CommandName = keyof CommandSignatures;
export type ArgsOf<K extends CommandName> = CommandSignatures[K]["args"];
export type ResultOf<K extends CommandName> = CommandSignatures[K]["result"];

/** Every command's JSON argument keys, in the backend's declared order
 * (page contract: checked against the backend's command table). */
export const COMMAND_ARGS = {
  add_card_link: ["fromCardId", "toCardId", "label"],
  apply_review: ["cardId", "outcome"],
  attach_document_to_notebook: ["notebookId", "documentId"],
  clear_source_index: ["documentId"],
  create_canvas_view: ["notebookId", "input"],
  create_card_group: ["notebookId", "title", "x", "y", "members"],
  create_chat_thread: ["notebookId", "documentId", "chapter"],
  create_excerpt: ["notebookId", "documentId", "anchor", "excerptText", "excerptImage", "noteMd", "displayTitle", "color"],
  create_notebook: ["title"],
  delete_canvas_view: ["id", "notebookId"],
  delete_card: ["id"],
  delete_chat_thread: ["threadId"],
  delete_notebook: ["id"],
  detach_document_from_notebook: ["notebookId", "documentId"],
  embed_documents: ["requestId", "documentIds"],
  embedding_coverage: ["documentIds"],
  export_backup: ["dest"],
  export_notebook_markdown: ["notebookId", "dest"],
  get_data_paths: [],
  get_review_state: ["cardId"],
  health_check: [],
  import_backup: ["src"],
  import_documents: ["paths"],
  index_document_content: ["documentId", "pages"],
  is_document_indexed: ["documentId"],
  list_canvas_views: ["notebookId"],
  list_card_links: ["notebookId"],
  list_cards: ["notebookId"],
  list_chat_messages: ["threadId"],
  list_chat_threads: ["notebookId"],
  list_document_chapters: ["documentId"],
  list_documents: [],
  list_due_cards: ["notebookId", "tagId"],
  list_notebook_documents: ["notebookId"],
  list_notebook_tags: ["notebookId"],
  list_notebooks: [],
  list_system_voices: [],
  list_tag_decks: [],
  llm_ask: ["question"],
  llm_cancel: ["requestId"],
  llm_explain: ["question"],
  llm_models: ["preset"],
  llm_settings: [],
  mark_document_opened: ["id", "notebookId"],
  reading_activity: ["dayOffsetMs", "fromDay", "toDay"],
  reading_day_detail: ["dayOffsetMs", "day"],
  record_reading_session: ["documentId", "startedAt", "endedAt", "activeMs", "listenedMs", "pagesRead"],
  remove_card_link: ["fromCardId", "toCardId"],
  remove_document: ["id"],
  rename_notebook: ["id", "title"],
  reparent_card: ["id", "parentCardId", "sortOrder", "x", "y"],
  reset_reading_progress: ["id"],
  resolve_document_notebook: ["documentId"],
  restore_card: ["id", "childIds"],
  revert_review: ["cardId", "previous", "logId"],
  review_stats: [],
  save_document_cover: ["id", "png"],
  save_excerpt_image: ["png"],
  save_llm_settings: ["patch"],
  search_cards: ["query", "limit"],
  search_document_content: ["query", "limit"],
  set_card_collapsed: ["id", "collapsed"],
  set_card_group_active: ["id", "active", "members"],
  set_card_placements: ["notebookId", "members"],
  set_card_position: ["id", "x", "y"],
  set_document_chapters: ["documentId", "chapters", "unitCount"],
  set_frame_size: ["id", "w", "h"],
  set_review_suspended: ["cardId", "suspended"],
  source_index_states: ["documentIds"],
  summarize_chapter: ["request"],
  synthesize_speech: ["text", "language"],
  synthesize_system_speech: ["text", "voice", "rate"],
  tag_card: ["cardId", "name"],
  tidy_notebook_map: ["notebookId", "rootCardId"],
  translate_text: ["text", "targetLanguage"],
  untag_card: ["cardId", "tagId"],
  update_canvas_view: ["id", "notebookId", "input"],
  update_card: ["id", "displayTitle", "noteMd", "color", "excerptText", "inInbox"],
  update_document_meta: ["id", "title", "authors", "pageCount"],
  update_reading_position: ["id", "anchor", "notebookId"],
} as const satisfies { readonly [K in CommandName]: readonly (keyof ArgsOf<K>)[] };

// The list and the signatures name the same keys: a key typed in the
// signature but missing from the list fails to compile here.
type UnlistedKeys = {
  [K in CommandName]: Exclude<keyof ArgsOf<K>, (typeof COMMAND_ARGS)[K][number]>;
}[CommandName];
const everyKeyListed: [UnlistedKeys] extends [never] ? true : UnlistedKeys = true;
void everyKeyListed;

/** Commands whose success answers bytes instead of JSON. */
export const BYTE_REPLY_COMMANDS: readonly CommandName[] = ["synthesize_speech", "synthesize_system_speech"];

function toWire(value: unknown): unknown {
  if (ArrayBuffer.isView(value)) return Array.from(value as Uint8Array);
  return value;
}

/** The argument object as sent: declared keys in declared order, undefined
 * optional values left out, byte arrays as plain arrays. */
export function wireArgs<K extends CommandName>(name: K, args: ArgsOf<K>): Record<string, unknown> {
  const source = args as Record<string, unknown>;
  const out: Record<string, unknown> = {};
  for (const key of COMMAND_ARGS[name] as readonly string[]) {
    const value = source[key];
    if (value !== undefined) out[key] = toWire(value);
  }
  return out;
}

/** Calls one command with typed arguments and result. */
export function call<K extends CommandName>(name: K, args: ArgsOf<K>): Promise<ResultOf<K>> {
  return invoke<ResultOf<K>>(name, wireArgs(name, args));
}

type Wrapper<K extends CommandName> = keyof ArgsOf<K> extends never
  ? () => Promise<ResultOf<K>>
  : (args: ArgsOf<K>) => Promise<ResultOf<K>>;

function wrapper<K extends CommandName>(name: K): Wrapper<K> {
  return ((args?: ArgsOf<K>) => call(name, args ?? ({} as ArgsOf<K>))) as Wrapper<K>;
}

export type Commands = { readonly [K in CommandName]: Wrapper<K> };

/** A new excerpt's arguments as they are sent: the text cleaned of the
 * page's line breaks and hyphenation (the backend stores it as received),
 * and empty optional texts left out. */
export function excerptArgs(args: ArgsOf<"create_excerpt">): ArgsOf<"create_excerpt"> {
  const present = (value: Opt<string>) => (value === "" || value === null ? undefined : value);
  const text = present(args.excerptText);
  return {
    ...args,
    documentId: present(args.documentId),
    anchor: present(args.anchor),
    excerptText: text === undefined ? undefined : present(normalizeExcerptText(text)),
    excerptImage: present(args.excerptImage),
    noteMd: present(args.noteMd),
    displayTitle: present(args.displayTitle),
  };
}

function buildCommands(): Commands {
  const built: Partial<Record<CommandName, unknown>> = {};
  for (const name of Object.keys(COMMAND_ARGS) as CommandName[]) built[name] = wrapper(name);
  built.create_excerpt = (args: ArgsOf<"create_excerpt">) => call("create_excerpt", excerptArgs(args));
  return built as Commands;
}

/** One wrapper per command: `commands.list_cards({ notebookId })`. */
export const commands: Commands = buildCommands();
