// The backend status line: the answer of health_check ("ok (schema v22)"),
// or the rejection text when the backend cannot be reached or fails.
import { useQuery } from "@tanstack/react-query";
import { queries, rejectionText } from "../ipc";
import { cn } from "../ui/cn";

export function HealthStatus() {
  const health = useQuery(queries.health());
  const text = health.isPending ? "…" : health.isError ? rejectionText(health.error) : health.data;
  return (
    <span className="flex items-center gap-1.5" title="Backend status">
      <span
        aria-hidden
        className={cn(
          "size-1.5 rounded-full",
          health.isSuccess ? "bg-marker-green" : health.isError ? "bg-destructive" : "bg-faint",
        )}
      />
      <span data-testid="health" data-state={health.status}>
        {text}
      </span>
    </span>
  );
}
