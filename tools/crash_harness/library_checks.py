"""The invariants a library folder must hold after a kill and a fresh start,
read straight from the files of a stopped program.

Each check answers a list of faults, as sentences; an empty list is a pass.
"""

import hashlib
import json
import os
import re
import sqlite3
import zipfile

STORED_NAME = re.compile(r"^([0-9a-f]{64})\.(pdf|epub)$")
DATA_DIR_NAME = "com.stackmere.app"


def data_dir_of(home):
    return os.path.join(home, DATA_DIR_NAME)


def sha256_of(path):
    digest = hashlib.sha256()
    with open(path, "rb") as f:
        while True:
            block = f.read(1 << 20)
            if not block:
                return digest.hexdigest()
            digest.update(block)


def open_database(data_dir):
    # Read-only, so a check never creates or changes anything it then checks.
    path = os.path.join(data_dir, "stackmere.db")
    return sqlite3.connect(f"file:{path}?mode=ro", uri=True)


def library_faults(data_dir, allow_pending_restore=False):
    """The database is sound, every document row has its stored copy with
    its hash, no partial file carries a final name, and nothing a crash could
    leave half-done is left behind."""
    faults = []
    if not os.path.isfile(os.path.join(data_dir, "stackmere.db")):
        return ["the library has no database"]
    try:
        conn = open_database(data_dir)
        verdict = [row[0] for row in conn.execute("PRAGMA integrity_check")]
        if verdict != ["ok"]:
            faults.append(f"integrity_check answered {verdict[:3]}")
        rows = conn.execute("SELECT id, kind, file_hash, file_name FROM documents").fetchall()
        conn.close()
    except sqlite3.Error as error:
        return faults + [f"the database cannot be read: {error}"]

    documents = os.path.join(data_dir, "documents")
    checked = set()
    missing, damaged, misnamed = [], [], []
    for doc_id, kind, file_hash, file_name in rows:
        path = os.path.join(documents, file_name)
        checked.add(file_name)
        if file_name != f"{file_hash}.{kind}":
            misnamed.append(file_name)
        if not os.path.isfile(path):
            missing.append(file_name)
        elif sha256_of(path) != file_hash:
            damaged.append(f"{file_name} ({os.path.getsize(path)} bytes)")
    faults += summary("document rows have no stored copy", missing)
    faults += summary("stored copies do not match their hash", damaged)
    faults += summary("document rows name a file that is not their hash", misnamed)

    names = os.listdir(documents) if os.path.isdir(documents) else []
    partial = [n for n in names if STORED_NAME.match(n) and n not in checked
               and sha256_of(os.path.join(documents, n)) != STORED_NAME.match(n).group(1)]
    faults += summary("partial files carry a final name in documents", partial)
    faults += summary("import leftovers were not swept from documents", [n for n in names if n.startswith(".incoming-")])

    leftovers = [n for n in os.listdir(data_dir)
                 if (n.startswith(".restore-") and not (n == ".restore-pending" and allow_pending_restore))
                 or n.endswith(".before-restore") or n.startswith(".export-")]
    faults += summary("restore or export leftovers are in the data folder", leftovers)
    for folder in (data_dir, os.path.join(data_dir, "images")):
        names = os.listdir(folder) if os.path.isdir(folder) else []
        faults += summary(f"whole-file write leftovers were not swept from {os.path.basename(folder)}",
                          [n for n in names if n.startswith(".") and n.endswith(".tmp")])
    # Every hidden name a write leaves (whatever its shape) is a working
    # file, and the start must have swept it.
    stray = [n for n in os.listdir(data_dir) if n.startswith(".") and n not in KNOWN_HIDDEN
             and n not in leftovers and not n.endswith(".tmp")]
    images = os.path.join(data_dir, "images")
    stray += [f"images/{n}" for n in (os.listdir(images) if os.path.isdir(images) else [])
              if n.startswith(".") and not n.endswith(".tmp")]
    faults += summary("hidden working files were not swept from the data folder", stray)
    return faults + full_text_faults(data_dir)


# The data folder's own hidden files (the window state, the lock of the one
# running instance, a staged restore).
KNOWN_HIDDEN = {".window-state.json", ".instance.lock", ".restore-pending"}


def full_text_faults(data_dir):
    """Each full-text index agrees with its rows: FTS5's own integrity
    check, run on a copy in memory so that the check writes nothing."""
    source = open_database(data_dir)
    copy = sqlite3.connect(":memory:")
    try:
        source.backup(copy)
        tables = [r[0] for r in copy.execute(
            "SELECT name FROM sqlite_master WHERE type = 'table' AND sql LIKE 'CREATE VIRTUAL TABLE%fts5%'")]
        faults = []
        for table in tables:
            try:
                copy.execute(f"INSERT INTO {table}({table}) VALUES('integrity-check')")
            except sqlite3.Error as error:
                faults.append(f"the full-text index {table} is damaged: {error}")
        return faults
    except sqlite3.Error as error:
        return [f"the full-text indexes cannot be checked: {error}"]
    finally:
        source.close()
        copy.close()


def summary(what, items):
    if not items:
        return []
    shown = ", ".join(sorted(items)[:3])
    return [f"{len(items)} {what}: {shown}{', …' if len(items) > 3 else ''}"]


def notebook_titles(data_dir):
    conn = open_database(data_dir)
    titles = {row[0] for row in conn.execute("SELECT title FROM notebooks")}
    conn.close()
    return titles


def library_identity(data_dir, markers):
    """Which of the marker notebooks the live database holds: one name, or a
    fault text when it holds none or several."""
    titles = notebook_titles(data_dir)
    found = [name for name, title in markers.items() if title in titles]
    if len(found) != 1:
        return None, f"the library is neither the old one nor the restored one (markers found: {found})"
    return found[0], None


def archive_faults(path):
    """A complete backup archive: every entry reads back with its CRC and the
    database entry is first."""
    try:
        with zipfile.ZipFile(path) as archive:
            names = archive.namelist()
            bad = archive.testzip()
    except (zipfile.BadZipFile, OSError, EOFError) as error:
        return [f"the export destination is not a complete archive: {error}"]
    if bad is not None:
        return [f"the export destination has a damaged entry: {bad}"]
    if not names or names[0] != "stackmere.db":
        return [f"the export destination does not start with stackmere.db: {names[:3]}"]
    return []


def settings_faults(data_dir, allowed_models):
    """llm.json parses and holds one of the allowed chat models (None: the
    file may be absent)."""
    path = os.path.join(data_dir, "llm.json")
    if not os.path.exists(path):
        return [] if None in allowed_models else ["llm.json is gone after acknowledged saves"]
    try:
        with open(path, encoding="utf-8") as f:
            model = json.load(f).get("chatModel")
    except (ValueError, OSError) as error:
        return [f"llm.json does not parse: {error}"]
    if model not in allowed_models:
        return [f"llm.json holds {model!r}, neither the old nor the new settings ({sorted(map(str, allowed_models))})"]
    return []
