#!/usr/bin/env python3
"""Checks that every import between the rooms of the page (web/src) points down.

Each folder under web/src is a room, and FLOORS places every room on a floor.
A file may import its own room and the rooms of lower floors; rooms on one
floor stay apart, so each can change without the others. The files at the top
of web/src (the entry, main.tsx) may import every room, and no room imports
them. Tests follow the same table as the code they test.

Reads the relative paths of `import … from "…"`, `export … from "…"`,
`import "…"` and `import("…")` in every .ts and .tsx file; package imports
are not rooms and are not checked.

Prints every import that breaks the table and exits 1; exits 0 when there is
none. Usage: tools/check_page_layers.py [page-source-root]
"""
import os
import pathlib
import re
import sys

# From the ground floor up. Keep this in step with the README's table of the
# page's floors.
FLOORS = [
    # Pure helpers, stored preferences, window events, the reading appearance.
    {"lib"},
    # The backend's commands and records; the shared components.
    {"ipc", "ui"},
    # What several screens build on.
    {"cards", "import", "read_aloud", "assistant_settings", "shortcuts"},
    # Panels built on those, and the screens that need nothing more.
    {"assistant", "translation", "excerpts", "filing", "outline", "library", "review", "activity", "data"},
    # The mind map and the readers.
    {"canvas", "reader"},
    # The screens that compose them.
    {"workspace", "search", "settings"},
    # The frame: layout, routes, palette.
    {"app"},
]
FLOOR_OF = {room: number for number, rooms in enumerate(FLOORS) for room in rooms}

# Statements start a line; their path may follow a list of names over several
# lines. A quote before `from` means the word sits in a string, not a statement.
STATIC = re.compile(r'^[ \t]*(?:import|export)\b[^;"\'`]*?\bfrom\s*(["\'])(.+?)\1', re.M)
BARE = re.compile(r'^[ \t]*import\s*(["\'])(.+?)\1', re.M)
DYNAMIC = re.compile(r'\bimport\s*\(\s*(["\'])(.+?)\1\s*\)')


def imports(text: str):
    """Every relative import of a file's text, as (line number, path)."""
    found = []
    for pattern in (STATIC, BARE, DYNAMIC):
        for match in pattern.finditer(text):
            path = match.group(2)
            if path.startswith("./") or path.startswith("../"):
                found.append((text.count("\n", 0, match.start(2)) + 1, path))
    return sorted(found)


def room_of(root: pathlib.Path, path: pathlib.Path) -> str | None:
    """The room a path lies in, "" for the entry's own files at the top,
    None outside the page's source."""
    rel = pathlib.PurePath(os.path.relpath(path, root))
    if rel.parts[0] == "..":
        return None
    if len(rel.parts) > 1 or (root / rel).is_dir():
        return rel.parts[0]
    return ""


def check(root: pathlib.Path) -> list[str]:
    faults = []
    rooms = {p.name for p in root.iterdir() if p.is_dir() and any(p.rglob("*.ts*"))}
    for room in sorted(rooms - FLOOR_OF.keys()):
        faults.append(f"web/src/{room}: a room missing from the table in tools/check_page_layers.py")
    for path in sorted(root.rglob("*")):
        if path.suffix not in (".ts", ".tsx") or not path.is_file():
            continue
        rel = path.relative_to(root)
        room = room_of(root, path)
        text = path.read_text(encoding="utf-8")
        lines = text.splitlines()
        for number, spec in imports(text):
            target = room_of(root, path.parent / spec)
            if target is None or target == room or room == "":
                continue
            line = lines[number - 1].strip()
            if target == "":
                faults.append(f"web/src/{rel}:{number}: {room} may not import the entry's files: {line}")
            elif room in FLOOR_OF and target in FLOOR_OF and FLOOR_OF[target] >= FLOOR_OF[room]:
                where = "on its own floor" if FLOOR_OF[target] == FLOOR_OF[room] else "above it"
                faults.append(f"web/src/{rel}:{number}: {room} may not import {target} ({where}): {line}")
    return faults


def main() -> int:
    default = pathlib.Path(__file__).resolve().parent.parent / "web" / "src"
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else default)
    faults = check(root)
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} import(s) against the one-way structure of web/src/")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
