// The page's one notice area: sonner, with the kit's icons and the popover
// colours, following the page's theme.
import { CircleAlert, CircleCheck, Info, LoaderCircle, TriangleAlert } from "lucide-react";
import type { CSSProperties } from "react";
import { Toaster as Sonner } from "sonner";
import { useTheme } from "../lib/theme";

const COLOURS = {
  "--normal-bg": "var(--popover)",
  "--normal-text": "var(--popover-foreground)",
  "--normal-border": "var(--border)",
  "--border-radius": "var(--radius)",
} as CSSProperties;

export function Toaster() {
  const { resolved } = useTheme();
  return (
    <Sonner
      theme={resolved}
      position="bottom-right"
      className="toaster group"
      style={COLOURS}
      icons={{
        success: <CircleCheck className="size-4 text-[var(--marker-green)]" />,
        info: <Info className="size-4 text-primary" />,
        warning: <TriangleAlert className="size-4 text-[var(--marker-yellow)]" />,
        error: <CircleAlert className="size-4 text-destructive" />,
        loading: <LoaderCircle className="size-4 animate-spin text-muted-foreground" />,
      }}
      toastOptions={{ classNames: { toast: "font-sans text-sm shadow-lg", description: "text-muted-foreground" } }}
    />
  );
}
