// The page's entry module: the start-up steps, in order, then the app
// (app/start.tsx), which is loaded as a chunk of its own: the entry stays
// small, so the steps here run as soon as it arrives, before React and the
// router are even evaluated.
import { prefetchRouteCode } from "./app/route_code_prefetch";
import { ipcClient } from "./ipc/runtime";
import { trackFilesHeldOver } from "./ipc/shell";
import { migrateStorageKeys } from "./lib/storage_keys";
import { polyfillStreamIteration } from "./lib/stream_iteration";
import { initTheme } from "./lib/theme";
import { installWindowClosing } from "./lib/window_closing";
import "./index.css";
// The map's base styles load with the page: the window's own scheme cannot
// preload a style sheet for a screen loaded later.
import "@xyflow/react/dist/style.css";

function localStore(): Storage | null {
  try {
    return globalThis.localStorage ?? null;
  } catch {
    return null;
  }
}

const storage = localStore();
if (storage) migrateStorageKeys(storage);
// The theme applies before the first render, so the page never flashes the
// other colours.
initTheme();
polyfillStreamIteration(globalThis.ReadableStream);
// The window asks before it closes, so what is typed and where the reader is
// are saved first.
installWindowClosing();

// The transport is chosen before the router can rewrite the address: in serve
// mode the first address carries the token. The event stream is opened now
// rather than by the first call, which every call waits for: the first
// screen's reads are then sent as soon as they are asked for, instead of
// after a connection that queues behind the screen's code (the browser's
// few connections to the backend are all busy then); it is opened before
// that code is asked for, so it does not wait for a free connection
// either. A failure here is forgotten; the first call tries again and
// reports it.
ipcClient()
  .start()
  .catch(() => {});
// Files may be held over the window before the first screen listens.
trackFilesHeldOver();
prefetchRouteCode(location.pathname, location.search);

const root = document.getElementById("root");
if (!root) throw new Error("the page has no #root element");

// React DOM is asked for on its own as well, so that it is evaluated in a
// task of its own rather than in one long one with the router and the app.
void import("react-dom/client").catch(() => {});
void import("./app/start").then(({ startApp }) => startApp(root));
