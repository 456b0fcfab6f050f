// The screens the routes show, each loaded on its first visit. A screen that
// is not part of this build yet shows its route's own "coming" frame.
import { lazyRouteComponent } from "@tanstack/react-router";
import { Activity, GraduationCap, Search } from "lucide-react";
import { ComingScreen } from "./ComingScreen";

export const LibraryRouteScreen = lazyRouteComponent(() => import("../library/LibraryScreen"), "LibraryScreen");

export const SettingsRouteScreen = lazyRouteComponent(() => import("../settings/SettingsScreen"), "SettingsScreen");

export const ReviewRouteScreen = () => <ComingScreen title="Review" icon={<GraduationCap />} />;
export const SearchRouteScreen = () => <ComingScreen title="Search" icon={<Search />} />;
export const StatsRouteScreen = () => <ComingScreen title="Activity" icon={<Activity />} />;
export const NotebookRouteScreen = lazyRouteComponent(() => import("../workspace/WorkspaceStandIn"), "WorkspaceStandIn");
