// What a route shows when loading it failed (for example a document whose
// notebook could not be resolved): the error's own text, unparsed.
import { Link, type ErrorComponentProps } from "@tanstack/react-router";
import { CircleAlert } from "lucide-react";
import { rejectionText } from "../ipc";
import { buttonClasses } from "../ui/button";

export function RouteError({ error }: ErrorComponentProps) {
  return (
    <section role="alert" className="mx-auto flex h-full max-w-lg flex-col items-center justify-center gap-3 px-8 pb-24 text-center">
      <CircleAlert className="size-8 text-destructive" />
      <h1 className="text-lg font-semibold">This page could not be opened</h1>
      <p className="text-sm break-words text-muted-foreground">{rejectionText(error)}</p>
      <Link to="/library" className={buttonClasses("outline", "sm", "mt-2")}>
        Back to the Library
      </Link>
    </section>
  );
}

export function NotFound() {
  return (
    <section className="mx-auto flex h-full max-w-lg flex-col items-center justify-center gap-3 px-8 pb-24 text-center">
      <h1 className="text-lg font-semibold">Nothing here</h1>
      <Link to="/library" className={buttonClasses("outline", "sm")}>
        Back to the Library
      </Link>
    </section>
  );
}
