// The bar above a long list: a filter field, the sort menu and the count of
// shown items.
import { ChevronDown, Search } from "lucide-react";
import { Button } from "../ui/button";
import { InputGroup, InputGroupAddon, InputGroupInput } from "../ui/input";
import { DropdownMenu, DropdownMenuCheckboxItem, DropdownMenuContent, DropdownMenuTrigger } from "../ui/menu";
import { nothingMatchesText } from "./shelf_rules";

export interface FilterBarProps<S extends string> {
  text: string;
  onText: (text: string) => void;
  placeholder: string;
  label: string;
  sort: S;
  sorts: readonly S[];
  sortLabels: Record<S, string>;
  onSort: (sort: S) => void;
  /** "N of M" */
  count: string;
}

export function FilterBar<S extends string>(props: FilterBarProps<S>) {
  const { text, onText, placeholder, label, sort, sorts, sortLabels, onSort, count } = props;
  return (
    <div className="flex flex-wrap items-center gap-3" data-testid="filter-bar">
      <div className="w-80 max-w-full">
        <InputGroup>
          <InputGroupAddon>
            <Search />
          </InputGroupAddon>
          <InputGroupInput
            type="search"
            value={text}
            placeholder={placeholder}
            aria-label={label}
            onChange={(event) => onText(event.target.value)}
            className="pl-0"
          />
        </InputGroup>
      </div>
      <DropdownMenu>
        <DropdownMenuTrigger asChild>
          <Button variant="outline" aria-label={"Sort: " + sortLabels[sort]}>
            {sortLabels[sort]}
            <ChevronDown className="text-muted-foreground" />
          </Button>
        </DropdownMenuTrigger>
        <DropdownMenuContent align="start">
          {sorts.map((value) => (
            <DropdownMenuCheckboxItem key={value} checked={value === sort} onCheckedChange={() => onSort(value)}>
              {sortLabels[value]}
            </DropdownMenuCheckboxItem>
          ))}
        </DropdownMenuContent>
      </DropdownMenu>
      <span className="ml-auto text-xs text-muted-foreground tabular-nums" data-testid="filter-count">
        {count}
      </span>
    </div>
  );
}

/** "Nothing matches “…”." under a filter that leaves nothing. */
export function NothingMatches({ text }: { text: string }) {
  return <p className="py-16 text-center text-sm text-muted-foreground">{nothingMatchesText(text)}</p>;
}
