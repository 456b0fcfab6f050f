"""Reads answered while a large import runs, by two builds in turn (the
baseline first in odd rounds, second in even ones), through serve mode.

    python3 bench/import_probe_pair.py BASE_BINARY NEW_BINARY WORK ROUNDS [big|many|both]

Each round gives each build a fresh copy of one library (500 documents, a
notebook of 5,000 cards) in WORK and imports into it either one sparse 1 GiB
PDF ("big") or 300 real PDFs (the R manuals from Debian's r-doc-pdf, cached
by the browser benchmarks in ~/.cache/stackmere-bench, each made distinct by
a trailing comment; "many"). While the import runs, `list_documents` and
`list_cards` are called one after the other; printed per run: how long the
first of them waited, the median and the longest wait, how many were
answered before the import's own reply, and the import's time. Then the
medians of each build and the ratios new/base. Everything is made in WORK
and removed there; nothing leaves 127.0.0.1.
"""

import glob
import os
import shutil
import statistics
import sys
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tools", "crash_harness"))
from backend import Backend  # noqa: E402

BOOKS = os.path.expanduser("~/.cache/stackmere-bench/r-doc-pdf/usr/share/R/doc/manual")


def make_library(binary, home):
    backend = Backend(binary, home).start()
    notebook = backend.ok("create_notebook", {"title": "large"})
    seed = os.path.join(home, "seed")
    os.makedirs(seed)
    paths = []
    for i in range(500):
        path = os.path.join(seed, f"shelf {i}.pdf")
        with open(path, "wb") as out:
            out.write(b"%PDF-1.7\n%shelf book " + str(i).encode() + b"\n")
        paths.append(path)
    backend.ok("import_documents", {"paths": paths}, timeout=600)
    for i in range(5000):
        backend.ok("create_excerpt", {"notebookId": notebook["id"], "excerptText": f"passage {i} " + "word " * 60,
                                      "color": "yellow"})
    backend.stop()
    shutil.rmtree(seed)
    return notebook["id"]


def make_sources(folder, kind):
    os.makedirs(folder, exist_ok=True)
    if kind == "big":
        path = os.path.join(folder, "big.pdf")
        with open(path, "wb") as out:
            out.write(b"%PDF-1.7\n")
            out.truncate(1 << 30)
        return [path]
    books = sorted(glob.glob(os.path.join(BOOKS, "*.pdf")))
    if not books:
        raise SystemExit(f"no cached books in {BOOKS}: run web/tests/browser/pdf_book.bench.mjs once")
    paths = []
    for i in range(300):
        path = os.path.join(folder, f"book {i}.pdf")
        shutil.copyfile(books[i % len(books)], path)
        with open(path, "ab") as out:
            out.write(b"\n%copy " + str(i).encode() + b"\n")
        paths.append(path)
    return paths


def run_once(binary, template, notebook, sources, work):
    home = os.path.join(work, "home")
    shutil.rmtree(home, ignore_errors=True)
    shutil.copytree(template, home)
    backend = Backend(binary, home).start()
    documents = os.path.join(home, "com.stackmere.app", "documents")
    before = set(os.listdir(documents))
    done = threading.Event()
    outcome = {}

    def importing():
        started = time.monotonic()
        outcome["ok"], _ = backend.call("import_documents", {"paths": sources}, timeout=1800)
        outcome["seconds"] = time.monotonic() - started
        done.set()

    threading.Thread(target=importing, daemon=True).start()
    # Under way: its first working file or copy is in the folder.
    while set(os.listdir(documents)) == before and not done.is_set():
        time.sleep(0.005)
    waits, answered_before_end = [], 0
    probes = [("list_documents", {}), ("list_cards", {"notebookId": notebook})]
    while not done.is_set():
        command, args = probes[len(waits) % 2]
        started = time.monotonic()
        backend.ok(command, args)
        waits.append(time.monotonic() - started)
        if not done.is_set():
            answered_before_end += 1
    done.wait()
    backend.stop()
    shutil.rmtree(home)
    if not outcome.get("ok"):
        raise SystemExit("the import was refused")
    return {"first": waits[0] if waits else 0.0, "median": statistics.median(waits) if waits else 0.0,
            "longest": max(waits) if waits else 0.0, "before_end": answered_before_end,
            "import": outcome["seconds"]}


def main():
    base, new, work, rounds = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
    kinds = {"both": ["big", "many"]}.get(sys.argv[5] if len(sys.argv) > 5 else "both", [sys.argv[5] if len(sys.argv) > 5 else ""])
    os.makedirs(work, exist_ok=True)
    template = os.path.join(work, "template")
    marker = os.path.join(work, "template-notebook")
    if not os.path.exists(marker):
        shutil.rmtree(template, ignore_errors=True)
        with open(marker + ".tmp", "w") as out:
            out.write(make_library(base, template))
        os.rename(marker + ".tmp", marker)
    notebook = open(marker).read().strip()
    for kind in kinds:
        sources = make_sources(os.path.join(work, f"sources-{kind}"), kind)
        results = {"base": [], "new": []}
        for r in range(rounds):
            order = [("base", base), ("new", new)]
            for tag, binary in order if r % 2 == 0 else order[::-1]:
                run = run_once(binary, template, notebook, sources, work)
                results[tag].append(run)
                print(f"{kind} {tag}: first read waited {run['first'] * 1000:.0f} ms, median "
                      f"{run['median'] * 1000:.1f} ms, longest {run['longest'] * 1000:.0f} ms, "
                      f"{run['before_end']} reads answered during the import of {run['import']:.1f} s, "
                      f"load {os.getloadavg()[0]:.1f}", flush=True)
        medians = {}
        for tag, runs in results.items():
            medians[tag] = {key: statistics.median(run[key] for run in runs) for key in runs[0]}
            firsts = [run["first"] * 1000 for run in runs]
            imports = [run["import"] for run in runs]
            print(f"{kind} {tag}: first read median {medians[tag]['first'] * 1000:.0f} ms "
                  f"(range {min(firsts):.0f}-{max(firsts):.0f}), reads during the import median "
                  f"{medians[tag]['before_end']:.0f}, import median {medians[tag]['import']:.1f} s "
                  f"(range {min(imports):.1f}-{max(imports):.1f})")
        print(f"{kind} ratio new/base: first read's wait {medians['new']['first'] / medians['base']['first']:.3f}, "
              f"import time {medians['new']['import'] / medians['base']['import']:.2f}")
        shutil.rmtree(os.path.join(work, f"sources-{kind}"))


if __name__ == "__main__":
    main()
