// The backend status line: the answer of health_check ("ok (schema v22)"),
// or the rejection text when the backend cannot be reached or fails. An
// answer that names a problem (a damaged schema, a failed backup restore)
// is shown in the error colour, as a failure is, whole in its tooltip.
import { useQuery } from "@tanstack/react-query";
import { queries, rejectionText } from "../ipc";
import { cn } from "../ui/cn";
import { isHealthy } from "./health_text";

export function HealthStatus() {
  const health = useQuery(queries.health());
  const text = health.isPending ? "…" : health.isError ? rejectionText(health.error) : health.data;
  const problem = health.isError || (health.isSuccess && !isHealthy(health.data));
  return (
    <span className="flex min-w-0 items-center gap-1.5" title={problem ? text : "Backend status"}>
      <span
        aria-hidden
        className={cn(
          "size-1.5 shrink-0 rounded-full",
          problem ? "bg-destructive" : health.isSuccess ? "bg-marker-green" : "bg-faint",
        )}
      />
      <span data-testid="health" data-state={health.status} className={cn("truncate", problem && "text-destructive")}>
        {text}
      </span>
    </span>
  );
}
