"""The kinds of write the harness interrupts. Each run starts from a fresh
copy of a fixture, drives one kind of write, kills the process with SIGKILL
at a moment drawn from the run's seed, starts again on the same folder and
checks the invariants. A run answers its faults (empty: passed).

The kill moment is a fraction of the write's usual length, measured once
per session, so the same seed hits the same stage of the work again.
"""

import os
import select
import shutil
import threading
import time

from backend import Backend, BackendError, probe_refuses_before_body, read_reply
from fixtures import BACKUP_MARKER, MARKERS, copy_home
from library_checks import (archive_faults, data_dir_of, library_faults, library_identity, notebook_titles,
                            open_database, settings_faults)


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

    def writer():
        try:
            for k in range(100000):
                title = f"burst {seed_tag} {k}"
                backend.ok("create_notebook", {"title": title})
                acked_titles.append(title)
                card = backend.ok("create_excerpt", {"notebookId": notebook["id"], "excerptText": f"passage {k}",
                                                     "color": "yellow"})
                acked_notes[card["id"]] = None
                backend.ok("update_card", {"id": card["id"], "noteMd": f"note {k}"})
                acked_notes[card["id"]] = f"note {k}"
        except (BackendError, OSError):
            pass  # the kill cut the burst short

    thread = threading.Thread(target=writer)
    thread.start()
    run.kill_after(backend, 0.05 + run.rng.random() * 1.0)
    thread.join()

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

    def writer():
        try:
            for k in range(100000):
                backend.ok("save_llm_settings", settings_patch(f"model {tag} {k}"))
                acked.append(k)
        except (BackendError, OSError):
            pass

    thread = threading.Thread(target=writer)
    thread.start()
    run.kill_after(backend, 0.02 + run.rng.random() * 0.5)
    thread.join()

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
    user = os.path.join(run.dir, "chosen folder")
    os.makedirs(user)
    with open(os.path.join(user, "notes.txt"), "w") as f:
        f.write("the user's own file\n")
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


KINDS = {
    "import": (run_import, measure_import),
    "burst": (run_burst, None),
    "settings": (run_settings, None),
    "export": (run_export, measure_export),
    "stage": (run_stage, measure_stage),
    "apply": (run_apply, measure_apply),
}
