// Stands on the library route until the library screen takes its place.
import { LibraryBig } from "lucide-react";
import { ComingScreen } from "./ComingScreen";

export function LibraryPlaceholder() {
  return <ComingScreen title="Library" icon={<LibraryBig />} />;
}
