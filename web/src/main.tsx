// The page's entry module: the start-up steps, in order, then the first
// render.
import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { QueryClientProvider } from "@tanstack/react-query";
import { RouterProvider } from "@tanstack/react-router";
import { createQueryClient, ipcClient } from "./ipc";
import { createAppRouter } from "./app/router";
import { migrateStorageKeys } from "./lib/storage_keys";
import { polyfillStreamIteration } from "./lib/stream_iteration";
import { initTheme } from "./lib/theme";
import { TooltipProvider } from "./ui/menu";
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

// The transport is chosen before the router can rewrite the address: in serve
// mode the first address carries the token.
ipcClient();

const queryClient = createQueryClient();
const router = createAppRouter(queryClient);

const root = document.getElementById("root");
if (!root) throw new Error("the page has no #root element");

createRoot(root).render(
  <StrictMode>
    <QueryClientProvider client={queryClient}>
      <TooltipProvider>
        <RouterProvider router={router} />
      </TooltipProvider>
    </QueryClientProvider>
  </StrictMode>,
);
