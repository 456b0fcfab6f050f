// The records the backend sends and takes, as the page sees them.
//
// Field names and their order are the backend's JSON keys (camelCase); an
// optional value arrives as null. Times are integer milliseconds since the
// Unix epoch. These declarations are the page half of the command contract:
// renaming a field here without the backend breaks the page.

// ---- core ---------------------------------------------------------------

export interface DataPaths {
  imagesDir: string;
  dataDir: string;
}

// ---- library -------------------------------------------------------------

export interface Notebook {
  id: string;
  title: string;
  createdAt: number;
  modifiedAt: number;
  cardCount: number;
  dueCount: number;
  documentCount: number;
  coverPaths: string[];
  autoDocumentId: string | null;
}

export interface Document {
  id: string;
  kind: string;
  title: string;
  authors: string | null;
  fileHash: string;
  fileName: string;
  pageCount: number | null;
  addedAt: number;
  lastOpenedAt: number | null;
  readingPosition: string | null;
  contentIndexedAt: number | null;
  cardCount: number;
  filePath: string;
  coverPath: string | null;
}

export interface ImportResult {
  document: Document;
  duplicate: boolean;
}

export interface DocumentSection {
  heading: string;
  pageStart: number;
  pageEnd: number;
  ord: number;
  chunks: number;
}

export interface ChapterInput {
  title: string;
  unitStart: number;
}

// ---- cards -----------------------------------------------------------------

export interface Card {
  id: string;
  notebookId: string;
  documentId: string | null;
  anchor: string | null;
  excerptText: string | null;
  excerptImage: string | null;
  noteMd: string | null;
  displayTitle: string | null;
  color: string;
  parentCardId: string | null;
  sortOrder: number;
  collapsed: boolean;
  createdAt: number;
  modifiedAt: number;
  posX: number | null;
  posY: number | null;
  isGroup: boolean;
  frameW: number | null;
  frameH: number | null;
  inInbox: boolean;
}

export interface CardLink {
  fromCardId: string;
  toCardId: string;
  label: string | null;
}

export interface Tag {
  id: string;
  name: string;
}

export interface CardTag {
  cardId: string;
  tagId: string;
  name: string;
}

export type CanvasDensity = "compact" | "standard" | "study";

export interface CanvasView {
  id: string;
  notebookId: string;
  name: string;
  focusedCardId: string | null;
  viewportX: number;
  viewportY: number;
  viewportZoom: number;
  density: CanvasDensity;
  outlineOpen: boolean;
  createdAt: number;
  modifiedAt: number;
}

export interface CanvasViewInput {
  name: string;
  focusedCardId: string | null;
  viewportX: number;
  viewportY: number;
  viewportZoom: number;
  density: CanvasDensity;
  outlineOpen: boolean;
}

export interface CardPlacementInput {
  id: string;
  parentCardId: string | null;
  sortOrder: number;
  x: number | null;
  y: number | null;
  /** Read by create_card_group only. */
  attachToGroup?: boolean;
}

export interface CardSearchHit {
  card: Card;
  /** Hits wrapped in "[mark]" … "[/mark]"; escape before showing. */
  snippet: string;
}

// ---- reading ---------------------------------------------------------------

export interface PageText {
  page: number;
  text: string;
  heading: string | null;
  chapterStart: boolean;
}

export interface ContentSearchHit {
  documentId: string;
  title: string;
  page: number;
  snippet: string;
}

export interface ActivityDay {
  day: number;
  activeMs: number;
  listenedMs: number;
  pages: number;
  cards: number;
  reviews: number;
}

export interface ActivityBook {
  documentId: string | null;
  title: string;
  activeMs: number;
  listenedMs: number;
  pages: number;
  cards: number;
}

export interface ReadingActivity {
  days: ActivityDay[];
  books: ActivityBook[];
}

export interface ActivityExcerpt {
  cardId: string;
  notebookId: string;
  title: string;
  source: string | null;
  createdAt: number;
}

export interface ReadingDayDetail {
  books: ActivityBook[];
  excerpts: ActivityExcerpt[];
  reviews: number;
}

// ---- review ------------------------------------------------------------------

/** 0 New, 1 Learning, 2 Review, 3 Relearning. */
export type ReviewStateCode = 0 | 1 | 2 | 3;
/** 1 Again, 2 Hard, 3 Good, 4 Easy. */
export type Rating = 1 | 2 | 3 | 4;

export interface ReviewState {
  cardId: string;
  state: number;
  due: number;
  stability: number;
  difficulty: number;
  reps: number;
  lapses: number;
  lastReview: number | null;
  suspended: boolean;
}

export interface ReviewOutcome {
  state: number;
  due: number;
  stability: number;
  difficulty: number;
  reps: number;
  lapses: number;
  rating: number;
  elapsedMs: number | null;
  fsrsLog: string | null;
}

export interface ReviewSnapshot {
  state: number;
  due: number;
  stability: number;
  difficulty: number;
  reps: number;
  lapses: number;
  lastReview: number | null;
}

export interface DueCard {
  card: Card;
  review: ReviewState;
}

export interface TagDeck {
  tagId: string;
  name: string;
  dueCount: number;
}

export interface ReviewStats {
  dueNow: number;
  reviewedToday: number;
  streakDays: number;
  /** Seven counts, index 0 the current UTC day. */
  forecast: number[];
}

// ---- model provider ------------------------------------------------------------

export interface LlmSettingsView {
  enabled: boolean;
  preset: string;
  baseUrl: string;
  chatModel: string;
  embeddingModel: string;
  translationModel: string;
  translationPrompt: string;
  translationRequest: string;
  hasApiKey: boolean;
  translationProvider: string;
  translationPreset: string;
  strict: boolean;
  answerLanguage: string;
  temperature: number;
  /** Present when the keyring could not be read: `hasApiKey` is then
   * false only because the key is unknown. */
  keyringError?: string;
}

export interface LlmSettingsPatch {
  enabled: boolean;
  preset: string;
  baseUrl: string;
  chatModel: string;
  embeddingModel: string;
  translationModel?: string;
  translationPrompt?: string;
  translationRequest?: string;
  /** Absent or null keeps the stored key. */
  apiKey?: string | null;
  translationProvider?: string;
  translationPreset?: string;
  strict: boolean;
  answerLanguage?: string;
  temperature: number;
}

export type ModelKind = "chat" | "embedding" | "unknown";

export interface ModelInfo {
  id: string;
  kind: ModelKind;
  context: number | null;
  inputPrice: number | null;
  outputPrice: number | null;
  reasonsByDefault: boolean;
}

// ---- study assistant -------------------------------------------------------------

export interface Passage {
  chunkId: string;
  documentId: string;
  title: string;
  heading: string | null;
  pageStart: number;
  pageEnd: number;
  text: string;
  ord: number;
}

export interface Citation extends Passage {
  /** 1-based number the answer's markers carry. */
  index: number;
}

export interface ChatThread {
  id: string;
  notebookId: string;
  title: string;
  scope: string;
  chapter: string | null;
  chapterStart: number | null;
  chapterEnd: number | null;
  documentId: string | null;
  createdAt: number;
  modifiedAt: number;
}

export interface ChatMessage {
  id: string;
  threadId: string;
  role: "user" | "assistant";
  content: string;
  citations: Citation[];
  createdAt: number;
}

export interface ChapterBinding {
  title: string;
  unitStart: number;
  unitEnd: number;
}

export interface GroundedQuestion {
  requestId: string;
  threadId: string;
  question: string;
}

export interface SelectionQuestion {
  requestId: string;
  text: string;
  mode: "explain" | "simplify";
  source: string | null;
}

export interface ChapterSummaryRequest {
  requestId: string;
  threadId: string;
  documentId: string;
  chapter: string;
  unitStart: number;
  unitEnd: number;
  /** Absent: the settings' answer language; "": the passage's own. */
  language?: string | null;
}

export interface EmbeddingCoverage {
  chunks: number;
  embedded: number;
}

export interface SourceIndexState {
  documentId: string;
  title: string;
  contentIndexedAt: number | null;
  chunks: number;
  embedded: number;
  models: string[];
}

// ---- translation and read-aloud ------------------------------------------------------

export interface TranslationResult {
  translatedText: string;
  detectedSourceLanguage: string | null;
  engine: string;
}

export interface SystemVoice {
  id: string;
  name: string;
  lang: string;
  quality: "default" | "enhanced" | "premium";
}

// ---- events -----------------------------------------------------------------------------

/** Payload of "llm-delta": one piece of a streamed answer. */
export interface LlmDelta {
  requestId: string;
  text: string;
}

/** Payload of "llm-embed-progress": coverage after each stored batch. */
export interface EmbedProgress {
  requestId: string;
  coverage: EmbeddingCoverage;
}
