"""The kinds of write the harness interrupts. Each run starts from a fresh
copy of a fixture, drives one kind of write, kills the process with SIGKILL
at a moment drawn from the run's seed, starts again on the same folder and
checks the invariants. A run answers its faults (empty: passed).

The kill moment is a fraction of the write's usual length, measured once
per session, so the same seed hits the same stage of the work again.
"""

import hashlib
import itertools
import json
import os
import random
import re
import select
import shutil
import threading
import time

from backend import Backend, BackendError, probe_refuses_before_body, read_reply
from fixtures import BACKUP_MARKER, MARKERS, copy_home
from library_checks import (archive_faults, data_dir_of, library_faults, library_identity, notebook_titles,
                            open_database, settings_faults, summary)


class Run:
    """One run's folder, random source and the session it belongs to."""

    def __init__(self, session, rng, run_dir):
        self.session = session
        self.fixtures = session.fixtures
        self.rng = rng
        self.dir = run_dir
        self.home = os.path.join(run_dir, "home")
        self.data_dir = data_dir_of(self.home)

    def backend(self):
        return Backend(self.session.binary, self.home)

    def kill_after(self, backend, seconds, sock=None):
        """Waits, notes whether the call on `sock` was answered, then kills.
        Answers the reply (ok, value) when it came before the kill, else None."""
        time.sleep(max(0.0, seconds))
        reply = None
        if sock is not None:
            readable, _, _ = select.select([sock], [], [], 0)
            if readable:
                try:
                    reply = read_reply(sock)
                except BackendError:
                    reply = None
        backend.kill()
        if sock is not None:
            sock.close()
        return reply

    def chosen_folder(self):
        """The folder the user picks for an export, holding a file of their own."""
        user = os.path.join(self.dir, "chosen folder")
        os.makedirs(user)
        with open(os.path.join(user, "notes.txt"), "w") as f:
            f.write("the user's own file\n")
        return user

    def burst(self, backend, write, earliest, spread):
        """Calls `write(k)` for k = 0, 1, ... on a thread until a call fails
        (the kill ends the burst), and kills the process at a moment drawn
        from [earliest, earliest + spread) seconds. The moment is drawn
        first, so that a write drawing from its own random source keeps the
        run replayable."""
        delay = earliest + self.rng.random() * spread

        def writer():
            try:
                for k in itertools.count():
                    write(k)
            except (BackendError, OSError):
                pass  # the kill cut the burst short

        thread = threading.Thread(target=writer)
        thread.start()
        self.kill_after(backend, delay)
        thread.join()

    def interrupt(self, command, args, kind):
        """Starts, calls `command` and kills at a drawn fraction of the call's
        usual length. Answers the reply when it came before the kill."""
        backend = self.backend().start()
        sock = backend.send(command, args)
        return self.kill_after(backend, self.rng.random() * 1.2 * self.session.duration(kind), sock)

    def restart_and_check(self, while_running=None, allow_pending_restore=False):
        """Starts again on the same folder (which finishes or clears what the
        kill interrupted), probes serve mode, stops cleanly and checks."""
        try:
            backend = self.backend().start()
        except BackendError as error:
            return [f"the next start failed: {error}"]
        faults = []
        try:
            probe = probe_refuses_before_body(backend)
            if probe:
                faults.append(probe)
            if while_running:
                faults += while_running(backend)
        finally:
            backend.stop()
        return faults + library_faults(self.data_dir, allow_pending_restore)


def measure(session, template, work):
    """Seconds `work(backend)` takes on a copy of `template`, uninterrupted."""
    scratch = os.path.join(session.root, f"measure-{time.monotonic_ns()}")
    copy_home(template, scratch)
    backend = Backend(session.binary, scratch).start()
    try:
        started = time.monotonic()
        work(backend)
        return time.monotonic() - started
    finally:
        backend.stop()
        shutil.rmtree(scratch, ignore_errors=True)


def seconds_to_serve(session, template):
    scratch = os.path.join(session.root, f"measure-{time.monotonic_ns()}")
    copy_home(template, scratch)
    backend = Backend(session.binary, scratch).start()
    seconds = backend.seconds_since_spawn()
    backend.stop()
    shutil.rmtree(scratch, ignore_errors=True)
    return seconds


# --- import_documents of large files ----------------------------------------------


def measure_import(session):
    paths = session.fixtures.large_imports
    return measure(session, session.fixtures.old_home, lambda b: b.ok("import_documents", {"paths": paths}))


def run_import(run):
    copy_home(run.fixtures.old_home, run.home)
    reply = run.interrupt("import_documents", {"paths": run.fixtures.large_imports}, "import")
    faults = run.restart_and_check()
    if reply and reply[0]:
        faults += acknowledged_documents_faults(run.data_dir, [r["document"]["id"] for r in reply[1]])
    return faults


def acknowledged_documents_faults(data_dir, ids):
    conn = open_database(data_dir)
    present = {row[0] for row in conn.execute("SELECT id FROM documents")}
    conn.close()
    return [f"acknowledged import of document {i} is gone" for i in ids if i not in present]


# --- bursts of acknowledged writes ---------------------------------------------


def run_burst(run):
    copy_home(run.fixtures.old_home, run.home)
    backend = run.backend().start()
    seed_tag = run.rng.getrandbits(32)
    acked_titles, acked_notes = [], {}
    notebook = backend.ok("create_notebook", {"title": f"burst {seed_tag}"})
    acked_titles.append(notebook["title"])

    def write(k):
        title = f"burst {seed_tag} {k}"
        backend.ok("create_notebook", {"title": title})
        acked_titles.append(title)
        card = backend.ok("create_excerpt", {"notebookId": notebook["id"], "excerptText": f"passage {k}",
                                             "color": "yellow"})
        acked_notes[card["id"]] = None
        backend.ok("update_card", {"id": card["id"], "noteMd": f"note {k}"})
        acked_notes[card["id"]] = f"note {k}"

    run.burst(backend, write, 0.05, 1.0)

    faults = run.restart_and_check()
    titles = notebook_titles(run.data_dir)
    faults += [f"acknowledged notebook {t!r} is gone" for t in acked_titles if t not in titles]
    conn = open_database(run.data_dir)
    notes = dict(conn.execute("SELECT id, note_md FROM cards"))
    conn.close()
    for card_id, note in acked_notes.items():
        if card_id not in notes:
            faults.append(f"acknowledged card {card_id} is gone")
        elif note is not None and notes[card_id] != note:
            faults.append(f"acknowledged note of card {card_id} is {notes[card_id]!r}, not {note!r}")
    return faults


# --- save_llm_settings -----------------------------------------------------------


def settings_patch(model):
    return {"patch": {"enabled": True, "preset": "ollama", "baseUrl": "http://127.0.0.1:11434/v1",
                      "chatModel": model, "embeddingModel": "embedder", "strict": False, "temperature": 0.5}}


def run_settings(run):
    copy_home(run.fixtures.old_home, run.home)
    backend = run.backend().start()
    tag = run.rng.getrandbits(32)
    acked = []

    def write(k):
        backend.ok("save_llm_settings", settings_patch(f"model {tag} {k}"))
        acked.append(k)

    run.burst(backend, write, 0.02, 0.5)

    last = acked[-1] if acked else -1
    allowed = {f"model {tag} {last}", f"model {tag} {last + 1}"}
    if last < 0:
        allowed.add(None)
    return run.restart_and_check() + settings_faults(run.data_dir, allowed)


# --- export_backup ---------------------------------------------------------------


def measure_export(session):
    dest = os.path.join(session.root, f"measure-{time.monotonic_ns()}.zip")
    seconds = measure(session, session.fixtures.old_home, lambda b: b.ok("export_backup", {"dest": dest}))
    os.remove(dest)
    return seconds


def run_export(run):
    copy_home(run.fixtures.old_home, run.home)
    user = run.chosen_folder()
    dest = os.path.join(user, "library backup.zip")
    replaces = run.rng.random() < 0.5
    before = None
    if replaces:
        shutil.copyfile(run.fixtures.backup_archive, dest)
        before = file_bytes(dest)

    reply = run.interrupt("export_backup", {"dest": dest}, "export")
    acked = bool(reply and reply[0])

    faults = []
    exists = os.path.exists(dest)
    if replaces and not exists:
        faults.append("the earlier file at the destination is gone and nothing replaced it")
    unchanged = (not exists) or (replaces and file_bytes(dest) == before)
    if acked and unchanged:
        faults.append("an acknowledged export did not write its archive")
    accepts = None
    if not unchanged:
        # A new archive is there: it must be whole, and import_backup must take it.
        faults += archive_faults(dest)

        def accepts(backend):
            ok, value = backend.call("import_backup", {"src": dest})
            return [] if ok else [f"import_backup refuses the exported archive: {value}"]

    faults += run.restart_and_check(while_running=None if faults else accepts, allow_pending_restore=True)

    # Whatever the kill left in the chosen folder must be gone after the start.
    left = set(os.listdir(user))
    if left - {"notes.txt", "library backup.zip"}:
        faults.append(f"the export left working files in the chosen folder: {sorted(left - {'notes.txt'})}")
    if "notes.txt" not in left:
        faults.append("the user's own file beside the destination is gone")
    return faults


def file_bytes(path):
    with open(path, "rb") as f:
        return f.read()


# --- import_backup staging --------------------------------------------------------


def measure_stage(session):
    archive = session.fixtures.backup_archive
    return measure(session, session.fixtures.old_home, lambda b: b.ok("import_backup", {"src": archive}))


def run_stage(run):
    copy_home(run.fixtures.old_home, run.home)
    reply = run.interrupt("import_backup", {"src": run.fixtures.backup_archive}, "stage")
    faults = run.restart_and_check()
    identity, fault = library_identity(run.data_dir, MARKERS)
    if fault:
        return faults + [fault]
    if reply and reply[0] and identity != "backup":
        faults.append("an acknowledged import_backup was not applied at the next start")
    return faults


# --- the restore applied at start ---------------------------------------------------


def mtimes(folders):
    return [os.stat(f).st_mtime_ns if os.path.isdir(f) else None for f in folders]


def first_change(folders, backend, limit_s=30):
    """Polls the folders' modification times from the spawn on and answers
    the seconds since the spawn at which one first changed (a name was
    created, renamed or removed in it), or None if the process ended first."""
    before = mtimes(folders)
    while backend.seconds_since_spawn() < limit_s and backend.process.poll() is None:
        if mtimes(folders) != before:
            return backend.seconds_since_spawn()
        time.sleep(0.0002)
    return None


def apply_folders(home):
    data_dir = data_dir_of(home)
    return [data_dir, os.path.join(data_dir, "documents")]


def measure_apply(session):
    """The stretch of a start in which the names in the data folder keep
    changing: the restore's renames, up to the database's log files."""
    served = seconds_to_serve(session, session.fixtures.staged_home)
    scratch = os.path.join(session.root, f"measure-{time.monotonic_ns()}")
    copy_home(session.fixtures.staged_home, scratch)
    folders = apply_folders(scratch)
    backend = Backend(session.binary, scratch).spawn()
    first = last = None
    seen = mtimes(folders)
    while backend.seconds_since_spawn() < served * 2 + 1:
        now = mtimes(folders)
        if now != seen:
            seen = now
            last = backend.seconds_since_spawn()
            first = first if first is not None else last
        time.sleep(0.0002)
    backend.kill()
    shutil.rmtree(scratch, ignore_errors=True)
    if first is None:
        raise RuntimeError("a start with a staged restore changed nothing in the data folder")
    return last - first + 0.005


def document_names(data_dir):
    folder = os.path.join(data_dir, "documents")
    return sorted(os.listdir(folder)) if os.path.isdir(folder) else []


def run_apply(run):
    """Kills the start at a moment drawn within the stretch from its first
    change to the data folder to about when it would serve. One run in three
    stages a database that cannot be migrated: the old library must come
    back whole, with none of the backup's files, and the backup be gone."""
    refused = run.rng.random() < 1 / 3
    copy_home(run.fixtures.refused_home if refused else run.fixtures.staged_home, run.home)
    old_documents = document_names(data_dir_of(run.fixtures.old_home))
    backend = run.backend().spawn()
    began = first_change(apply_folders(run.home), backend)
    run.kill_after(backend, 0 if began is None else run.rng.random() * run.session.duration("apply"))
    faults = run.restart_and_check()
    identity, fault = library_identity(run.data_dir, MARKERS)
    if fault:
        return faults + [fault]
    if refused:
        if identity != "old":
            faults.append(f"a restore that cannot migrate replaced the library: it is the {identity} one")
        if document_names(run.data_dir) != old_documents:
            faults.append("a refused restore changed the documents folder")
    elif identity != "backup":
        faults.append(f"the staged restore was dropped: the library is the {identity} one, not {BACKUP_MARKER!r}")
    return faults


# --- export_notebook_markdown ------------------------------------------------------


def measure_markdown(session):
    fixtures = session.fixtures
    dest = os.path.join(session.root, f"measure-{time.monotonic_ns()}.md")
    seconds = measure(session, fixtures.cards_home, lambda b: b.ok(
        "export_notebook_markdown", {"notebookId": fixtures.outline_notebook, "dest": dest}))
    os.remove(dest)
    return seconds


def run_markdown(run):
    """The chosen folder afterwards holds the user's own file and, at the
    destination, the earlier file or the whole outline; nothing else, once
    the next start has run."""
    copy_home(run.fixtures.cards_home, run.home)
    user = run.chosen_folder()
    dest = os.path.join(user, "outline.md")
    before = None
    if run.rng.random() < 0.5:
        before = b"# an earlier outline\n"
        with open(dest, "wb") as f:
            f.write(before)

    reply = run.interrupt("export_notebook_markdown",
                          {"notebookId": run.fixtures.outline_notebook, "dest": dest}, "markdown")
    faults = run.restart_and_check()
    now = file_bytes(dest) if os.path.exists(dest) else None
    if now != run.fixtures.outline_text:
        if reply and reply[0]:
            faults.append(f"an acknowledged export left {describe_bytes(now)} at the destination, not the outline")
        elif now != before:
            faults.append(f"the destination holds {describe_bytes(now)}: neither the earlier file nor the outline")
    left = set(os.listdir(user)) - {"notes.txt", "outline.md"}
    faults += summary("files of the export are left in the chosen folder after the next start", left)
    if not os.path.exists(os.path.join(user, "notes.txt")):
        faults.append("the user's own file beside the destination is gone")
    return faults


def describe_bytes(data):
    return "nothing" if data is None else f"{len(data)} bytes"


# --- save_excerpt_image ----------------------------------------------------------------


UUID_PNG = re.compile(r"^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\.png$")


def run_images(run):
    """Images saved one after another, each acknowledged with its new name:
    every acknowledged image is there with its bytes, every image file holds
    the bytes of an image that was sent, and nothing else is in the folder."""
    copy_home(run.fixtures.old_home, run.home)
    size = max(4096, int((1 << 20) * run.fixtures.scale))
    images = [run.rng.randbytes(size) for _ in range(3)]
    bodies = [json.dumps({"png": list(image)}).encode() for image in images]
    hashes = [hashlib.sha256(image).hexdigest() for image in images]
    backend = run.backend().start()
    acked = {}

    def write(k):
        name = backend.ok("save_excerpt_image", body=bodies[k % 3])
        acked[name] = hashes[k % 3]

    run.burst(backend, write, 0.05, 1.5)

    faults = run.restart_and_check()
    folder = os.path.join(run.data_dir, "images")
    names = set(os.listdir(folder)) if os.path.isdir(folder) else set()
    faults += summary("acknowledged images are gone", [n for n in acked if n not in names])
    damaged = [n for n in names if UUID_PNG.match(n) and sha256_file(os.path.join(folder, n)) not in hashes]
    faults += summary("image files hold bytes that were never sent", damaged)
    faults += summary("image files differ from what was acknowledged",
                      [n for n, h in acked.items() if n in names and n not in damaged
                       and sha256_file(os.path.join(folder, n)) != h])
    faults += summary("stray files are in the images folder", [n for n in names if not UUID_PNG.match(n)])
    return faults


def sha256_file(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


# --- index_document_content ----------------------------------------------------------


VERSION = re.compile(r"\bversion(\d+)x(\d+)\b")


def index_pages(tag, k, count, rng_words):
    """The pages of version k: each page names its version, so a mix of two
    writes shows."""
    return [{"page": p + 1, "text": f"version{tag}x{k} " + rng_words[p], "chapterStart": p % 40 == 0}
            for p in range(count)]


def versions_of(texts):
    found = set()
    for text in texts:
        found |= {int(m.group(2)) for m in VERSION.finditer(text)}
    return found


def run_index(run):
    """The same document indexed again and again, each write acknowledged:
    its pages and its chunks are each wholly one write (the last
    acknowledged one or the one in flight), the chunks never older than the
    pages, and the full-text tables are sound."""
    copy_home(run.fixtures.old_home, run.home)
    document = run.fixtures.index_document
    count = max(20, int(400 * run.fixtures.scale))
    words = [" ".join(f"w{run.rng.randrange(1 << 16)}" for _ in range(300)) + "." for _ in range(count)]
    tag = run.rng.getrandbits(20)
    bodies = [json.dumps({"documentId": document, "pages": index_pages(tag, k, count, words)}).encode()
              for k in range(2)]
    backend = run.backend().start()
    acked = []

    def write(k):
        # Two bodies alternate; the version is patched in place.
        body = bodies[k % 2].replace(f"version{tag}x{k % 2} ".encode(), f"version{tag}x{k} ".encode())
        backend.ok("index_document_content", body=body)
        acked.append(k)

    run.burst(backend, write, 0.05, 1.5)

    faults = run.restart_and_check()
    last = acked[-1] if acked else None
    allowed = {None, 0} if last is None else {last, last + 1}
    conn = open_database(run.data_dir)
    pages = [r[0] for r in conn.execute("SELECT content FROM document_pages_fts WHERE document_id = ?", (document,))]
    chunks = [r[0] for r in conn.execute("SELECT text FROM document_chunks WHERE document_id = ?", (document,))]
    chunk_fts = conn.execute("SELECT count(*) FROM document_chunks_fts WHERE document_id = ?", (document,)).fetchone()[0]
    stamped = conn.execute("SELECT content_indexed_at FROM documents WHERE id = ?", (document,)).fetchone()[0]
    conn.close()

    page_versions, chunk_versions = versions_of(pages), versions_of(chunks)
    for what, found, rows, expected in (("pages", page_versions, pages, count), ("chunks", chunk_versions, chunks, None)):
        if len(found) > 1:
            faults.append(f"the document's {what} mix writes {sorted(found)}")
        version = next(iter(found)) if found else None
        if version not in allowed:
            faults.append(f"the document's {what} are of write {version}, not of {sorted(map(str, allowed))}")
        if expected is not None and rows and len(rows) != expected:
            faults.append(f"the document has {len(rows)} of its {expected} pages")
    if page_versions and chunk_versions and max(chunk_versions) < max(page_versions):
        faults.append("the document's chunks are older than its pages")
    if chunk_fts != len(chunks):
        faults.append(f"{len(chunks)} chunks but {chunk_fts} rows of their full-text index")
    if last is not None and stamped is None:
        faults.append("an acknowledged indexing left the document unmarked as indexed")
    return faults


# --- card moves and reorders ------------------------------------------------------------


def card_rows(data_dir, notebook):
    conn = open_database(data_dir)
    rows = {r[0]: r[1:] for r in conn.execute(
        "SELECT id, parent_card_id, sort_order, pos_x, pos_y FROM cards WHERE notebook_id = ? AND deleted_at IS NULL",
        (notebook,))}
    conn.close()
    return rows


def tree_faults(rows):
    faults = []
    for card_id, (parent, *_rest) in rows.items():
        seen = {card_id}
        while parent is not None:
            if parent not in rows:
                faults.append(f"card {card_id} hangs under {parent}, which is no live card of its notebook")
                break
            if parent in seen:
                faults.append(f"card {card_id} is in a cycle of parents")
                break
            seen.add(parent)
            parent = rows[parent][0]
    return faults


def run_moves(run):
    """Bursts of single moves (reparent_card) and reorders of several cards
    at once (set_card_placements), each acknowledged: afterwards every card
    sits where the acknowledged moves put it, or where the one move in flight
    would, and the cards form a tree."""
    copy_home(run.fixtures.cards_home, run.home)
    cards, notebook = run.fixtures.move_cards, run.fixtures.moves_notebook
    rng = random.Random(run.rng.getrandbits(64))  # the writer's own: it draws while the kill moment waits
    backend = run.backend().start()
    model = card_rows(run.data_dir, notebook)
    pending = {}

    def placement(card_id):
        parent = rng.choice(cards) if rng.random() < 0.7 else None
        if parent == card_id:
            parent = None
        position = (round(rng.uniform(-500, 500), 3), round(rng.uniform(-500, 500), 3)) if rng.random() < 0.5 else None
        return card_id, parent, rng.randrange(1000) / 4, position

    def write(_):
        moves = [placement(rng.choice(cards)) for _ in range(1 if rng.random() < 0.5 else rng.randint(2, 8))]
        # One card at most once per call, so the outcome is its last placement.
        moves = list({m[0]: m for m in moves}.values())
        pending.clear()
        pending.update({m[0]: (m[1], m[2], *(m[3] or (None, None))) for m in moves})
        if len(moves) == 1:
            card_id, parent, order, position = moves[0]
            args = {"id": card_id, "parentCardId": parent, "sortOrder": order}
            if position:
                args.update({"x": position[0], "y": position[1]})
            ok, _ = backend.call("reparent_card", args)
        else:
            members = [{"id": c, "parentCardId": p, "sortOrder": o, **({"x": pos[0], "y": pos[1]} if pos else {})}
                       for c, p, o, pos in moves]
            ok, _ = backend.call("set_card_placements", {"notebookId": notebook, "members": members})
        if ok:  # a move that would close a cycle is refused whole
            model.update(pending)
        pending.clear()

    run.burst(backend, write, 0.05, 1.0)

    faults = run.restart_and_check()
    rows = card_rows(run.data_dir, notebook)
    faults += tree_faults(rows)
    with_pending = dict(model, **pending)
    if rows != model and rows != with_pending:
        differ = [c for c in model if rows.get(c) != model[c] and rows.get(c) != with_pending.get(c)]
        faults.append(f"{len(differ)} cards are neither where acknowledged moves put them nor where the move in "
                      f"flight would: {differ[:3]}")
    return faults


KINDS = {
    "import": (run_import, measure_import),
    "burst": (run_burst, None),
    "settings": (run_settings, None),
    "export": (run_export, measure_export),
    "stage": (run_stage, measure_stage),
    "apply": (run_apply, measure_apply),
    "markdown": (run_markdown, measure_markdown),
    "images": (run_images, None),
    "index": (run_index, None),
    "moves": (run_moves, None),
}
