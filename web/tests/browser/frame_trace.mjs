// Reads a Chromium trace (the devtools timeline categories) of one gesture
// and prints what the page's main thread did around it: each task from a
// request's start to a mark the page set once the frame it waits for was
// painted, with its wall and processor time and the work inside it, layouts
// that script forced (a style or layout pass inside script) marked as such.

/** The categories `summarizeTrace` needs. */
export const FRAME_TRACE_CATEGORIES = [
  "devtools.timeline",
  "disabled-by-default-devtools.timeline",
  "disabled-by-default-devtools.timeline.frame",
  "toplevel",
  "blink.user_timing",
];

const SCRIPT = new Set([
  "EventDispatch",
  "TimerFire",
  "FireAnimationFrame",
  "FireIdleCallback",
  "FunctionCall",
  "RunMicrotasks",
  "BlinkScheduler_PerformMicrotaskCheckpoint",
]);
/** Work worth naming inside a task; what nests inside one of these is
 * counted in it, but a layout forced by script is named wherever it is. */
const NOTABLE = new Set([
  ...SCRIPT,
  "UpdateLayoutTree",
  "Layout",
  "PrePaint",
  "Paint",
  "Layerize",
  "Commit",
  "MinorGC",
  "MajorGC",
  "ParseHTML",
]);
const LAYOUT = new Set(["UpdateLayoutTree", "Layout"]);
const TASK = new Set(["RunTask", "ThreadControllerImpl::RunTask"]);

/** Complete events of one thread (B/E pairs joined), in start order. */
function completeEvents(events) {
  const open = [];
  const done = [];
  for (const e of events) {
    if (e.ph === "X") done.push(e);
    else if (e.ph === "B") open.push(e);
    else if (e.ph === "E") {
      const begin = open.pop();
      if (begin) done.push({ ...begin, ph: "X", dur: e.ts - begin.ts, tdur: e.tts !== undefined && begin.tts !== undefined ? e.tts - begin.tts : undefined, args: { ...begin.args, ...e.args } });
    }
  }
  return done.sort((a, b) => a.ts - b.ts || b.dur - a.dur);
}

/** Whether `e` is a style or layout pass that script inside `scripts`
 * forced. */
const forcedIn = (e, scripts) => LAYOUT.has(e.name) && scripts.some((s) => s.ts <= e.ts && e.ts + e.dur <= s.ts + s.dur);

function label(e, forced) {
  const type = e.name === "EventDispatch" ? `(${e.args?.data?.type})` : "";
  const name = e.name === "BlinkScheduler_PerformMicrotaskCheckpoint" ? "Microtasks" : e.name;
  return `${name}${type}${forced ? " forced" : ""} ${(e.dur / 1000).toFixed(1)}`;
}

/**
 * Prints the main-thread tasks of the page that sent the last request whose
 * address holds `request`, from that request's start to the mark `until`
 * (a `performance.mark` name), times in ms from the request's answer (its
 * last byte taken in). Answers {cpu, forced}: the processor time of the
 * tasks from the answer to the mark and the number of forced style and
 * layout passes in them (null when the trace lacks one of those); `quiet`
 * prints nothing.
 */
export function summarizeTrace(buffer, { request, until, title, quiet = false }) {
  const log = quiet ? () => {} : console.log;
  const { traceEvents } = JSON.parse(buffer.toString("utf8"));
  const sends = traceEvents.filter((e) => e.name === "ResourceSendRequest" && e.args?.data?.url?.includes(request));
  const send = sends.at(-1);
  if (!send) {
    log(`${title}: no request to ${request} in the trace`);
    return null;
  }
  const pid = send.pid;
  const requestId = send.args.data.requestId;
  const finish = traceEvents.find((e) => e.name === "ResourceFinish" && e.args?.data?.requestId === requestId);
  // The first mark after the answer: the page may set it more than once.
  const mark = traceEvents.filter((e) => e.name === until && e.pid === pid && e.ts > (finish?.ts ?? Infinity)).sort((a, b) => a.ts - b.ts)[0];
  const main = traceEvents.find((e) => e.name === "thread_name" && e.pid === pid && e.args?.name === "CrRendererMain");
  if (!finish || !mark || !main) {
    log(`${title}: the trace lacks the answer, the mark or the page's thread`);
    return null;
  }
  const zero = finish.ts;
  const at = (ts) => `${((ts - zero) / 1000).toFixed(1).padStart(6)} ms`;
  const thread = completeEvents(traceEvents.filter((e) => e.pid === pid && e.tid === main.tid));
  // Outermost tasks only: a task's runner and the task itself are nested
  // events of their own.
  const tasks = [];
  for (const e of thread) {
    if (!TASK.has(e.name) || e.ts + e.dur < send.ts || e.ts > mark.ts || e.dur < 100) continue;
    const outer = tasks.at(-1);
    if (outer && e.ts < outer.ts + outer.dur) continue;
    tasks.push(e);
  }
  log(`${title}: request sent ${at(send.ts)}, answered 0.0 ms, mark ${at(mark.ts)}`);
  let afterAnswer = 0;
  let forcedAfter = 0;
  for (const task of tasks) {
    const inside = thread.filter((e) => e !== task && e.ts >= task.ts && e.ts + e.dur <= task.ts + task.dur + 1);
    const scripts = inside.filter((e) => SCRIPT.has(e.name));
    const named = [];
    let coveredUntil = -1;
    for (const e of inside) {
      if (!NOTABLE.has(e.name)) continue;
      const forced = forcedIn(e, scripts);
      if (forced && task.ts + task.dur > zero) forcedAfter++;
      if (e.ts < coveredUntil && !forced) continue;
      named.push(label(e, forced));
      if (e.ts >= coveredUntil) coveredUntil = e.ts + e.dur;
    }
    const cpu = (task.tdur ?? task.dur) / 1000;
    if (task.ts + task.dur > zero) afterAnswer += cpu;
    const marked = task.ts <= mark.ts && mark.ts <= task.ts + task.dur ? " <- the mark" : "";
    log(`  ${at(task.ts)}  wall ${(task.dur / 1000).toFixed(1)}, cpu ${cpu.toFixed(1)}: ${named.join(", ") || "-"}${marked}`);
  }
  log(`  processor time of the tasks from the answer to the mark: ${afterAnswer.toFixed(1)} ms; forced style or layout passes in them: ${forcedAfter}`);
  return { cpu: afterAnswer, forced: forcedAfter };
}
