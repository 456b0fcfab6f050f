#!/usr/bin/env python3
"""Checks that every include between the rooms of src/ points one way.

Each folder under src/ is a room. ALLOWED lists, for every room, the rooms
its files may include; a room may always include itself. Tests (*_test.cpp
and their *_test_fixture.h) may also include the test helpers and whatever the room's own code may; a
few test files reach up on purpose (TEST_EXTRA). GTK and WebKit headers are
for the shell alone.

Prints every include that breaks the table and exits 1; exits 0 when there
is none. Usage: tools/check_layers.py [source-root]
"""
import pathlib
import re
import sys

# From the ground floor up. Keep this in step with the README's layout table.
ALLOWED = {
    "base": set(),
    "vectors": {"base"},
    "text": {"base"},
    "http": {"base"},
    "dispatch": {"base"},
    "page_serving": {"base"},
    "db": {"base", "text", "vectors"},
    "repo": {"base", "db", "text", "vectors"},
    "backup": {"base", "db", "repo"},
    "llm": {"base", "http", "dispatch"},
    "translation": {"base", "http", "llm"},
    "tts": {"base", "http", "llm", "translation"},
    "commands": {"base", "vectors", "text", "http", "dispatch", "db", "repo", "backup", "llm", "translation", "tts"},
    "serve": {"base", "dispatch", "page_serving"},
    "shell": {"base", "dispatch", "page_serving"},
    "app": {"base", "vectors", "text", "http", "dispatch", "page_serving", "db", "repo", "backup", "llm", "translation",
            "tts", "commands", "serve", "shell"},
    # Test helpers: a whole application in memory and fakes of outside services.
    "testing": {"base", "vectors", "text", "http", "dispatch", "db", "repo", "backup", "llm", "translation", "tts",
                "commands", "app"},
}

# Tests of the dispatcher build the states it hands to bodies, and check it
# against the program's own command table.
TEST_EXTRA = {"dispatch": {"app", "db", "llm"}}

# Headers of the toolkit and the web view: only the shell may include them.
TOOLKIT = re.compile(r'#\s*include\s*<(gtk|gdk|webkit2|JavaScriptCore|libsoup)/')
INCLUDE = re.compile(r'#\s*include\s*"([^"]+)"')


def check(root: pathlib.Path) -> list[str]:
    faults = []
    # A folder is a room once it holds a source file (git keeps no empty ones).
    rooms = {p.name for p in root.iterdir() if p.is_dir() and any(p.rglob("*.[ch]*"))}
    unknown = rooms - ALLOWED.keys()
    for room in sorted(unknown):
        faults.append(f"src/{room}: a room missing from the table in tools/check_layers.py")
    for path in sorted(root.rglob("*")):
        if path.suffix not in (".cpp", ".h") or not path.is_file():
            continue
        rel = path.relative_to(root)
        if len(rel.parts) < 2:
            faults.append(f"src/{rel}: a file outside every room")
            continue
        room = rel.parts[0]
        allowed = set(ALLOWED.get(room, set())) | {room}
        if path.name.endswith("_test.cpp") or path.name.endswith("_test_fixture.h"):
            allowed |= {"testing"} | TEST_EXTRA.get(room, set())
        for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
            if TOOLKIT.match(line.strip()) and room != "shell":
                faults.append(f"src/{rel}:{number}: GTK/WebKit header outside the shell: {line.strip()}")
            match = INCLUDE.match(line.strip())
            if not match:
                continue
            target = match.group(1).split("/")
            if len(target) < 2:
                faults.append(f"src/{rel}:{number}: include without its room: {line.strip()}")
            elif target[0] in rooms and target[0] not in allowed:
                faults.append(f"src/{rel}:{number}: {room} may not include {target[0]}: {line.strip()}")
    return faults


def main() -> int:
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parent.parent / "src")
    faults = check(root)
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} include(s) against the one-way structure of src/")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
