// The workspace toolbar's Markdown export of the open notebook. The proposed
// file name is the notebook's title from the cached list ("notebook" while
// it is not there).
import { useQuery } from "@tanstack/react-query";
import { FileDown } from "lucide-react";
import { queries } from "../ipc";
import { Button } from "../ui/button";
import { exportNotebookMarkdown } from "./data_actions";

export function ExportNotebookButton({ notebookId }: { notebookId: string }) {
  const notebooks = useQuery(queries.notebooks());
  const title = notebooks.data?.find((n) => n.id === notebookId)?.title;
  return (
    <Button
      variant="ghost"
      size="icon-sm"
      aria-label="Export notebook as Markdown"
      title="Export notebook as Markdown"
      onClick={() => void exportNotebookMarkdown(notebookId, title)}
    >
      <FileDown />
    </Button>
  );
}
