// The filter beside the search tabs: one source or notebook, or all.
import { ChevronDown } from "lucide-react";
import { memo } from "react";
import { Button } from "../ui/button";
import { DropdownMenu, DropdownMenuContent, DropdownMenuRadioGroup, DropdownMenuRadioItem, DropdownMenuTrigger } from "../ui/menu";

const ALL = "";

// Drawn again only when its own props change, not with each answer of the
// screen around it.
export const FilterMenu = memo(function FilterMenu({
  allLabel,
  options,
  value,
  onChange,
}: {
  allLabel: string;
  options: { id: string; title: string }[];
  value: string | null;
  onChange: (id: string | null) => void;
}) {
  const chosen = options.find((o) => o.id === value);
  return (
    <DropdownMenu>
      <DropdownMenuTrigger asChild>
        <Button variant="outline" size="sm" className="max-w-56">
          <span className="truncate">{chosen?.title ?? allLabel}</span>
          <ChevronDown />
        </Button>
      </DropdownMenuTrigger>
      <DropdownMenuContent align="end" className="max-h-80 overflow-y-auto">
        <DropdownMenuRadioGroup value={value ?? ALL} onValueChange={(v) => onChange(v === ALL ? null : v)}>
          <DropdownMenuRadioItem value={ALL}>All</DropdownMenuRadioItem>
          {options.map((o) => (
            <DropdownMenuRadioItem key={o.id} value={o.id}>
              {o.title}
            </DropdownMenuRadioItem>
          ))}
        </DropdownMenuRadioGroup>
      </DropdownMenuContent>
    </DropdownMenu>
  );
});
