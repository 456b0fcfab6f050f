// The canvas's tag filter: one tag at a time dims the cards without it.
// Not shown when the notebook's cards carry no tags.
//
// The canvas renders on every frame of a drag; the menu renders again only
// when its pairs or choice change, and counts the pairs only when they do, so
// thousands of tags cost a drag nothing.
import { Tag as TagIcon } from "lucide-react";
import { memo, useMemo } from "react";
import type { CardTag } from "../ipc/records";
import { Button } from "../ui/button";
import { WindowedMenuItems } from "../ui/windowed_menu_items";
import {
  DropdownMenu,
  DropdownMenuCheckboxItem,
  DropdownMenuContent,
  DropdownMenuLabel,
  DropdownMenuSeparator,
  DropdownMenuTrigger,
} from "../ui/menu";
import { tagCounts } from "./tag_counts";

export interface TagFilterMenuProps {
  cardTags: readonly CardTag[];
  active: string | null;
  onChange: (name: string | null) => void;
}

export const TagFilterMenu = memo(function TagFilterMenu({ cardTags, active, onChange }: TagFilterMenuProps) {
  const tags = useMemo(() => tagCounts(cardTags), [cardTags]);
  if (tags.length === 0) return null;
  return (
    <DropdownMenu>
      <DropdownMenuTrigger asChild>
        <Button variant="outline" size="sm" aria-label="Filter by tag" aria-pressed={active !== null}>
          <TagIcon />
          <span className="max-w-32 truncate">{active !== null ? "#" + active : "Tags"}</span>
        </Button>
      </DropdownMenuTrigger>
      <DropdownMenuContent align="start">
        <DropdownMenuLabel>Filter by tag</DropdownMenuLabel>
        <DropdownMenuCheckboxItem checked={active === null} onSelect={() => onChange(null)}>
          Show all
        </DropdownMenuCheckboxItem>
        <DropdownMenuSeparator />
        <WindowedMenuItems
          count={tags.length}
          item={(index) => {
            const { name, count } = tags[index]!;
            return (
              <DropdownMenuCheckboxItem checked={active === name} onSelect={() => onChange(active === name ? null : name)}>
                <span className="min-w-0 truncate">{"#" + name}</span>
                <span className="ml-auto text-xs text-muted-foreground">{count}</span>
              </DropdownMenuCheckboxItem>
            );
          }}
        />
      </DropdownMenuContent>
    </DropdownMenu>
  );
});
