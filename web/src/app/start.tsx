// The app's start once the entry's first steps have run (main.tsx): the
// query cache, the router, and the first render. A chunk of its own, so
// that the entry is small and what it starts (the event stream, the first
// screen's code) is under way before React, the router and the frame are
// evaluated.
import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { QueryClientProvider } from "@tanstack/react-query";
import { RouterProvider } from "@tanstack/react-router";
import { createQueryClient } from "../ipc";
import { TooltipProvider } from "../ui/menu";
import { createAppRouter } from "./router";

/** Renders the app into `root`. */
export function startApp(root: HTMLElement): void {
  const queryClient = createQueryClient();
  const router = createAppRouter(queryClient);
  createRoot(root).render(
    <StrictMode>
      <QueryClientProvider client={queryClient}>
        <TooltipProvider>
          <RouterProvider router={router} />
        </TooltipProvider>
      </QueryClientProvider>
    </StrictMode>,
  );
}
