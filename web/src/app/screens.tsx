// The screens the routes show, each loaded on its first visit. A screen that
// is not part of this build yet shows its route's own "coming" frame.
import type { ComponentType } from "react";
import { lazyRouteComponent } from "@tanstack/react-router";
import { Activity, GraduationCap, NotebookText, Search } from "lucide-react";
import { ComingScreen } from "./ComingScreen";
import { LibraryPlaceholder } from "./LibraryPlaceholder";

// The library screen lives in its own folder; until that folder holds it,
// the library route shows a placeholder.
const libraryModules = import.meta.glob<{ LibraryScreen: ComponentType }>("../library/LibraryScreen.tsx");
const loadLibrary = Object.values(libraryModules)[0];

export const LibraryRouteScreen = loadLibrary ? lazyRouteComponent(loadLibrary, "LibraryScreen") : LibraryPlaceholder;

export const SettingsRouteScreen = lazyRouteComponent(() => import("../settings/SettingsScreen"), "SettingsScreen");

export const ReviewRouteScreen = () => <ComingScreen title="Review" icon={<GraduationCap />} />;
export const SearchRouteScreen = () => <ComingScreen title="Search" icon={<Search />} />;
export const StatsRouteScreen = () => <ComingScreen title="Activity" icon={<Activity />} />;
export const NotebookRouteScreen = () => <ComingScreen title="Notebook" icon={<NotebookText />} />;
