"""The material every run starts from, made once per session through the
program itself: an "old" library, a backup archive of a different library
with hundreds of documents, the same old library with that backup staged
for the next start, large files to import, and the old library with two
notebooks of cards (one whose outline is megabytes long, one of small cards
to move about) with the outline its export writes.

Document content is the PDF marker and then random bytes under a .pdf name:
import looks no further than the marker, and random bytes neither compress
nor repeat.
"""

import os
import random
import shutil
import sqlite3

from backend import Backend
from library_checks import data_dir_of

OLD_MARKER = "old library"
BACKUP_MARKER = "backup library"
MARKERS = {"old": OLD_MARKER, "backup": BACKUP_MARKER}


PDF_MARKER = b"%PDF-1.7\n"


def write_random_file(path, size, rng):
    with open(path, "wb") as f:
        f.write(PDF_MARKER)
        left = max(0, size - len(PDF_MARKER))
        while left > 0:
            block = min(left, 1 << 20)
            f.write(rng.randbytes(block))
            left -= block


def copy_home(template, home):
    shutil.copytree(template, home, symlinks=True)


class Fixtures:
    def __init__(self, binary, root, scale=1.0):
        self.binary = binary
        self.scale = scale
        self.root = root
        rng = random.Random(20261216)
        sources = os.path.join(root, "sources")
        os.makedirs(sources)

        def files(prefix, sizes):
            paths = []
            for i, size in enumerate(sizes):
                path = os.path.join(sources, f"{prefix}-{i}.pdf")
                write_random_file(path, int(size * scale) or 1, rng)
                paths.append(path)
            return paths

        # Large files: the import copies each in one long write.
        self.large_imports = files("large", [24 << 20, 16 << 20, 8 << 20])

        # The old library: a few documents, two of them big enough that an
        # export of it takes a while.
        self.old_home = os.path.join(root, "template-old")
        with_library(binary, self.old_home, OLD_MARKER,
                     files("old", [64 << 10, 200 << 10, 1 << 10, 6 << 20, 6 << 20]))

        # The backup: hundreds of small documents, as a real library has.
        backup_home = os.path.join(root, "template-backup")
        sizes = [rng.randint(1 << 10, 24 << 10) for _ in range(max(20, int(400 * scale)))] + [3 << 20, 2 << 20]
        self.backup_archive = os.path.join(root, "backup.zip")
        with_library(binary, backup_home, BACKUP_MARKER, files("backup", sizes),
                     then=lambda b: b.ok("export_backup", {"dest": self.backup_archive}))
        shutil.rmtree(backup_home)

        # The old library with the backup staged, as import_backup leaves it.
        self.staged_home = os.path.join(root, "template-staged")
        copy_home(self.old_home, self.staged_home)
        backend = Backend(binary, self.staged_home).start()
        backend.ok("import_backup", {"src": self.backup_archive})
        backend.stop()
        assert os.path.isdir(os.path.join(data_dir_of(self.staged_home), ".restore-pending"))

        # The same, but the staged database is one the program cannot
        # migrate (as one staged by hand, or by a version that did not check
        # schemas, would be): the start must put the old library back.
        self.refused_home = os.path.join(root, "template-refused")
        copy_home(self.staged_home, self.refused_home)
        staged_db = os.path.join(data_dir_of(self.refused_home), ".restore-pending", "stackmere.db")
        os.remove(staged_db)
        conn = sqlite3.connect(staged_db)
        conn.execute("PRAGMA user_version = 5")
        conn.close()

        # A stored document of the old library, to index again and again.
        conn = sqlite3.connect(f"file:{os.path.join(data_dir_of(self.old_home), 'stackmere.db')}?mode=ro", uri=True)
        self.index_document = conn.execute("SELECT id FROM documents ORDER BY id LIMIT 1").fetchone()[0]
        conn.close()

        # The old library with cards: an outline of megabytes (cards with
        # long notes, some of them children) and a notebook of small cards.
        self.cards_home = os.path.join(root, "template-cards")
        copy_home(self.old_home, self.cards_home)
        self.outline_dest = os.path.join(root, "outline.md")
        backend = Backend(binary, self.cards_home).start()
        try:
            outline = backend.ok("create_notebook", {"title": "outline"})
            self.outline_notebook = outline["id"]
            parent = None
            for i in range(max(8, int(300 * scale))):
                note = " ".join(f"word{rng.randrange(1 << 20)}" for _ in range(3000))
                card = backend.ok("create_excerpt", {"notebookId": outline["id"], "excerptText": f"passage {i}",
                                                     "noteMd": note, "color": "yellow"})
                if parent and i % 3:
                    backend.ok("reparent_card", {"id": card["id"], "parentCardId": parent, "sortOrder": i})
                else:
                    parent = card["id"]
            backend.ok("export_notebook_markdown", {"notebookId": outline["id"], "dest": self.outline_dest})
            moves = backend.ok("create_notebook", {"title": "moves"})
            self.moves_notebook = moves["id"]
            self.move_cards = [backend.ok("create_excerpt", {"notebookId": moves["id"], "excerptText": f"card {i}",
                                                             "color": "blue"})["id"] for i in range(24)]
        finally:
            backend.stop()
        with open(self.outline_dest, "rb") as f:
            self.outline_text = f.read()


def with_library(binary, home, marker, documents, then=None):
    os.makedirs(home)
    backend = Backend(binary, home).start()
    try:
        backend.ok("create_notebook", {"title": marker})
        backend.ok("import_documents", {"paths": documents})
        if then:
            then(backend)
    finally:
        backend.stop()
