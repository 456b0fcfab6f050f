// The route tree and the router. The root route is the app frame; screens
// hang below it, each loaded on its first visit, and each route keeps only
// the search parameters it understands (lib/search_params.ts).
import type { QueryClient } from "@tanstack/react-query";
import { createRootRouteWithContext, createRoute, createRouter, redirect } from "@tanstack/react-router";
import { commands } from "../ipc";
import { validateDocumentSearch, validateNotebookSearch, validateSearchScreenSearch } from "../lib/search_params";
import { AppLayout } from "./AppLayout";
import { preloadReader } from "./reader_preload";
import { preloadWorkspace } from "./workspace_preload";
import { NotFound, RouteError } from "./RouteError";
import {
  LibraryRouteScreen,
  NotebookRouteScreen,
  ReviewRouteScreen,
  SearchRouteScreen,
  SettingsRouteScreen,
  StatsRouteScreen,
} from "./screens";

export interface RouterContext {
  queryClient: QueryClient;
}

const noSearch = () => ({});

const rootRoute = createRootRouteWithContext<RouterContext>()({ component: AppLayout, notFoundComponent: NotFound });

const indexRoute = createRoute({
  getParentRoute: () => rootRoute,
  path: "/",
  validateSearch: noSearch,
  beforeLoad: () => {
    throw redirect({ to: "/library", replace: true });
  },
});

// The window opens the entry document by its file name.
const entryDocumentRoute = createRoute({
  getParentRoute: () => rootRoute,
  path: "/index.html",
  validateSearch: noSearch,
  beforeLoad: () => {
    throw redirect({ to: "/library", replace: true });
  },
});

const libraryRoute = createRoute({
  getParentRoute: () => rootRoute,
  path: "/library",
  validateSearch: noSearch,
  component: LibraryRouteScreen,
});

const reviewRoute = createRoute({
  getParentRoute: () => rootRoute,
  path: "/review",
  validateSearch: noSearch,
  component: ReviewRouteScreen,
});

const searchRoute = createRoute({
  getParentRoute: () => rootRoute,
  path: "/search",
  validateSearch: validateSearchScreenSearch,
  component: SearchRouteScreen,
});

const settingsRoute = createRoute({
  getParentRoute: () => rootRoute,
  path: "/settings",
  validateSearch: noSearch,
  component: SettingsRouteScreen,
});

const statsRoute = createRoute({
  getParentRoute: () => rootRoute,
  path: "/stats",
  validateSearch: noSearch,
  component: StatsRouteScreen,
});

// A document opens in its notebook, in reader view; this entry is replaced.
const documentRoute = createRoute({
  getParentRoute: () => rootRoute,
  path: "/document/$documentId",
  validateSearch: validateDocumentSearch,
  errorComponent: RouteError,
  beforeLoad: async ({ params, search, preload }) => {
    // Resolving may create the document's notebook: never on a mere hover.
    if (preload) return;
    const notebook = await commands.resolve_document_notebook({ documentId: params.documentId });
    throw redirect({
      to: "/notebook/$notebookId",
      params: { notebookId: notebook.id },
      search: { view: "reader", doc: params.documentId, page: search.page, from: search.from },
      replace: true,
    });
  },
});

const notebookRoute = createRoute({
  getParentRoute: () => rootRoute,
  path: "/notebook/$notebookId",
  validateSearch: validateNotebookSearch,
  component: NotebookRouteScreen,
  // The workspace's first reads and the reader's code and document load
  // beside the screen's chunk, on entering the notebook only: not on a mere
  // hover, which should not fetch a whole book, nor when the open workspace
  // changes its view or document (the reader there loads what it needs
  // itself).
  loaderDeps: ({ search }) => ({ doc: search.doc, view: search.view }),
  loader: ({ context, params, deps, cause }) => {
    if (cause !== "enter") return;
    preloadWorkspace(context.queryClient, params.notebookId);
    preloadReader(context.queryClient, { notebookId: params.notebookId, ...deps });
  },
});

const routeTree = rootRoute.addChildren([
  indexRoute,
  entryDocumentRoute,
  libraryRoute,
  reviewRoute,
  searchRoute,
  settingsRoute,
  statsRoute,
  documentRoute,
  notebookRoute,
]);

export function createAppRouter(queryClient: QueryClient) {
  return createRouter({
    routeTree,
    context: { queryClient },
    defaultPreload: "intent",
    defaultErrorComponent: RouteError,
  });
}

declare module "@tanstack/react-router" {
  interface Register {
    router: ReturnType<typeof createAppRouter>;
  }
}
