// The assistant panel of the workspace's "Ask" tab: the conversations about
// the active source, streamed answers with citation chips, chapter
// summaries, the chat-model picker and the coverage bar. Nothing of it is
// stored in the page; it lives as long as the tab is shown, and a request
// still running when it goes is cancelled.
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useCallback, useEffect, useLayoutEffect, useRef, useState, type KeyboardEvent } from "react";
import { queries, refreshConversation, type ChapterBinding, type ChatMessage, type ChatThread, type Citation, type DocumentSection } from "../ipc";
import { useLlmSettings } from "../assistant_settings/provider_settings";
import { Button } from "../ui/button";
import { Textarea } from "../ui/input";
import { askQuestion, createChatThread, deleteChatThread, summarizeChapter, useChatMessages, useChatThreads } from "./assistant_client";
import { ChatModelPicker } from "./ChatModelPicker";
import { CoverageBar } from "./CoverageBar";
import { MessageList, type PendingQuestion } from "./MessageList";
import { ScopeMenu, SourceTitle, SummaryRow } from "./ScopeRows";
import { ThreadPicker } from "./ThreadPicker";
import { needsNewThread, sectionBinding, summaryBinding, summaryQuestion } from "./threads";
import { useStreamingRequest } from "./use_streaming_request";
import { useOnChange } from "../lib/use_on_change";

const NO_MESSAGES: ChatMessage[] = [];

/** A chapter summary the reader asked for; a new `at` is a new request. */
export interface SummaryRequest extends ChapterBinding {
  at: number;
}

export interface AssistantPanelProps {
  notebookId: string;
  documentId: string | null;
  documentTitle: string | null;
  onCitationJump: (citation: Citation) => void;
  summaryRequest: SummaryRequest | null;
  /** Called with a request's `at` once the panel has taken it (run, or
   * dropped while another request streams). The panel forgets what it took
   * when it is no longer shown, so the owner drops the request, and showing
   * the panel again does not summarise the chapter twice. */
  onSummaryTaken?: (at: number) => void;
}

export function AssistantPanel(props: AssistantPanelProps) {
  const settings = useLlmSettings().data;
  if (!settings || !settings.enabled || settings.chatModel === "") {
    return <Hint>Set up a model under Settings → Assistant to ask questions about your sources.</Hint>;
  }
  if (!props.documentId) {
    return <Hint>Open a source to ask about it. Each conversation belongs to the book it was started from.</Hint>;
  }
  return <Conversation {...props} documentId={props.documentId} strict={settings.strict} />;
}

function Hint({ children }: { children: string }) {
  return <p className="p-6 text-center text-sm text-muted-foreground">{children}</p>;
}

function Conversation({
  notebookId,
  documentId,
  documentTitle,
  onCitationJump,
  summaryRequest,
  onSummaryTaken,
  strict,
}: AssistantPanelProps & { documentId: string; strict: boolean }) {
  const client = useQueryClient();
  const settings = useLlmSettings().data!;
  const runner = useStreamingRequest();
  const threadsQuery = useChatThreads(notebookId);
  const chapters = useQuery(queries.documentChapters(documentId)).data ?? [];
  const listed = (threadsQuery.data ?? []).filter((thread) => thread.documentId === documentId);

  const [selectedId, setSelectedId] = useState<string | null>(null);
  // The thread this panel has just made, open before the list shows it.
  const [created, setCreated] = useState<ChatThread | null>(null);
  const [newMode, setNewMode] = useState(false);
  const [question, setQuestion] = useState("");
  // The question of the running request.
  const [pending, setPending] = useState<PendingQuestion | null>(null);
  const [picked, setPicked] = useState<DocumentSection | null>(null);
  const [language, setLanguage] = useState<string | null>(null);
  const lastSummaryAt = useRef<number | null>(null);

  const open =
    listed.find((thread) => thread.id === selectedId) ??
    (created !== null && created.id === selectedId && created.documentId === documentId ? created : null);
  const messages = useChatMessages(open?.id).data ?? NO_MESSAGES;
  const streaming = runner.state.status === "streaming";

  // Another source: its own threads, the whole book.
  useOnChange(documentId, () => {
    setNewMode(false);
    setPicked(null);
  });

  // With no open thread, the most recent one opens (unless a new
  // conversation was asked for).
  useEffect(() => {
    if (open !== null || newMode || !threadsQuery.data) return;
    const first = listed[0]?.id ?? null;
    if (first !== selectedId || first === null) {
      setSelectedId(first);
      runner.reset();
    }
  }, [open, newMode, threadsQuery.data, documentId]);

  const adopt = (thread: ChatThread) => {
    setCreated(thread);
    setNewMode(false);
    setSelectedId(thread.id);
  };

  /** The thread for a request about `chapter`: the open one when it fits,
   * else a new one; null when creating it failed. */
  const threadFor = async (chapter: ChapterBinding | null): Promise<ChatThread | null> => {
    if (!needsNewThread(open, documentId, chapter?.title ?? null)) return open;
    try {
      const thread = await createChatThread(client, notebookId, documentId, chapter);
      adopt(thread);
      return thread;
    } catch {
      return null;
    }
  };

  const baselineFor = (thread: ChatThread) => (thread.id === open?.id ? messages.length : 0);

  const ask = async () => {
    const text = question.trim();
    if (text === "" || streaming) return;
    const thread = await threadFor(picked ? sectionBinding(picked) : null);
    if (!thread) return;
    setQuestion("");
    setPending({ text, baseline: baselineFor(thread) });
    const reply = await runner.run((requestId) => askQuestion({ requestId, threadId: thread.id, question: text }), (answer) => answer.content);
    await refreshConversation(client, notebookId, thread.id);
    setPending(null);
    if (reply) runner.reset();
  };

  const summarise = async (binding: ChapterBinding) => {
    if (streaming) return;
    const thread = await threadFor(binding);
    if (!thread) return;
    setPending({ text: summaryQuestion(binding.title), baseline: baselineFor(thread) });
    const request = {
      threadId: thread.id,
      documentId,
      chapter: binding.title,
      unitStart: binding.unitStart,
      unitEnd: binding.unitEnd,
      // Left out when none is chosen, so the settings' language applies.
      ...(language === null ? {} : { language }),
    };
    const reply = await runner.run((requestId) => summarizeChapter({ requestId, ...request }), (answer) => answer.content);
    await refreshConversation(client, notebookId, thread.id);
    setPending(null);
    if (reply) runner.reset();
  };

  // A request from the reader's contents runs once, after the open thread
  // is settled (so a summary of the open chapter goes into its thread).
  const threadSettled = threadsQuery.data !== undefined && (open !== null || newMode || listed.length === 0);
  useEffect(() => {
    if (!summaryRequest || summaryRequest.at === lastSummaryAt.current || !threadSettled) return;
    lastSummaryAt.current = summaryRequest.at;
    onSummaryTaken?.(summaryRequest.at);
    void summarise(summaryRequest);
  }, [summaryRequest, threadSettled]);

  const remove = async (thread: ChatThread) => {
    try {
      await deleteChatThread(client, notebookId, thread.id);
    } catch {
      return;
    }
    if (thread.id === open?.id) {
      setSelectedId(listed.find((other) => other.id !== thread.id)?.id ?? null);
      if (created?.id === thread.id) setCreated(null);
      runner.reset();
    }
  };

  const binding = summaryBinding(open, picked);

  // The stored messages render again only when they change: the jump handed
  // to them stays the same function whatever the owner passes.
  const latestJump = useRef(onCitationJump);
  latestJump.current = onCitationJump;
  const jump = useCallback((citation: Citation) => latestJump.current(citation), []);

  return (
    <div data-testid="assistant-panel" className="flex h-full min-h-0 flex-col gap-2 p-2">
      <ThreadPicker
        threads={listed}
        open={open}
        onOpen={(thread) => {
          setNewMode(false);
          setSelectedId(thread.id);
          runner.reset();
        }}
        onDelete={(thread) => void remove(thread)}
        onNew={() => {
          setNewMode(true);
          setSelectedId(null);
          setPicked(null);
          setPending(null);
          runner.reset();
        }}
      />
      <div className="flex items-center gap-2">
        <SourceTitle title={documentTitle} />
        {chapters.length > 0 && <ScopeMenu chapters={chapters} threadChapter={open ? open.chapter : undefined} picked={picked} onPick={setPicked} />}
        <span className="flex-1" />
        <ChatModelPicker settings={settings} />
      </div>
      {binding && (
        <SummaryRow
          disabled={streaming}
          onSummarise={() => void summarise(binding)}
          language={language}
          settingsLanguage={settings.answerLanguage}
          onLanguage={setLanguage}
        />
      )}
      <CoverageBar documentIds={[documentId]} />
      <MessageList stored={messages} pending={pending} live={runner.state} strict={strict} onCitationJump={jump} />
      <QuestionRow
        value={question}
        onChange={setQuestion}
        streaming={streaming}
        onAsk={() => void ask()}
        onStop={runner.stop}
      />
    </div>
  );
}

function QuestionRow({
  value,
  onChange,
  streaming,
  onAsk,
  onStop,
}: {
  value: string;
  onChange: (text: string) => void;
  streaming: boolean;
  onAsk: () => void;
  onStop: () => void;
}) {
  const onKeyDown = (event: KeyboardEvent<HTMLTextAreaElement>) => {
    if (event.key !== "Enter" || event.shiftKey) return;
    // Enter that confirms an input method's composition is not a send.
    if (event.nativeEvent.isComposing || event.keyCode === 229) return;
    event.preventDefault();
    onAsk();
  };
  const field = useRef<HTMLTextAreaElement>(null);
  const button = useRef<HTMLButtonElement>(null);
  const buttonFocused = useRef(false);
  // Stop and Ask are one button: pressed to stop, or to ask and then held
  // through the answer, it turns into Ask, disabled while the field is
  // empty, and the browser drops its focus. The keys then went nowhere; they
  // go to the question field instead.
  useLayoutEffect(() => {
    if (streaming || value.trim() !== "") return;
    if (buttonFocused.current || document.activeElement === button.current) field.current?.focus();
  }, [streaming, value]);
  return (
    <div className="flex items-end gap-2">
      <Textarea
        ref={field}
        rows={2}
        value={value}
        placeholder="Ask your sources…"
        aria-label="Question"
        onChange={(event) => onChange(event.target.value)}
        onKeyDown={onKeyDown}
        className="min-h-0 flex-1 resize-none"
      />
      <Button
        ref={button}
        variant={streaming ? "outline" : "default"}
        disabled={!streaming && value.trim() === ""}
        onClick={streaming ? onStop : onAsk}
        onFocus={() => (buttonFocused.current = true)}
        onBlur={() => (buttonFocused.current = false)}
      >
        {streaming ? "Stop" : "Ask"}
      </Button>
    </div>
  );
}
