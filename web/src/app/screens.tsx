// The screens the routes show, each loaded on its first visit so that the
// first screen does not wait for the code of all the others.
import { lazyRouteComponent } from "@tanstack/react-router";

export const LibraryRouteScreen = lazyRouteComponent(() => import("../library/LibraryScreen"), "LibraryScreen");

export const SettingsRouteScreen = lazyRouteComponent(() => import("../settings/SettingsScreen"), "SettingsScreen");

export const ReviewRouteScreen = lazyRouteComponent(() => import("../review/ReviewScreen"), "ReviewScreen");
export const SearchRouteScreen = lazyRouteComponent(() => import("../search/SearchScreen"), "SearchScreen");
export const StatsRouteScreen = lazyRouteComponent(() => import("../activity/ActivityScreen"), "ActivityScreen");
export const NotebookRouteScreen = lazyRouteComponent(() => import("../workspace/WorkspaceScreen"), "WorkspaceScreen");
