"""export_backup of one large library by two builds in turn (the baseline
first in odd rounds, second in even ones), through serve mode: the call's
wall time and the bytes the process wrote meanwhile (/proc/<pid>/io), with
the ratios of the medians.

    python3 bench/export_backup_pair.py BASE_BINARY NEW_BINARY HOME ROUNDS [CARDS]

HOME is made first when it holds no library: CARDS excerpt cards (30,000 by
default) with 500-word notes, about 230 MiB of database. Archives go to a
temporary folder and are removed after each call.
"""

import os
import random
import statistics
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tools", "crash_harness"))
from backend import Backend  # noqa: E402


def make_library(binary, home, cards):
    backend = Backend(binary, home).start()
    notebook = backend.ok("create_notebook", {"title": "large"})
    rng = random.Random(1)
    words = [f"w{rng.randrange(1 << 20)}" for _ in range(20000)]
    for i in range(cards):
        note = " ".join(rng.choice(words) for _ in range(500))
        backend.ok("create_excerpt", {"notebookId": notebook["id"], "excerptText": f"passage {i} " + note[:400],
                                      "noteMd": note, "color": "yellow"})
    backend.stop()


def written_bytes(pid):
    with open(f"/proc/{pid}/io") as io:
        for line in io:
            if line.startswith("write_bytes:"):
                return int(line.split()[1])
    return 0


def export_once(binary, home, dest):
    backend = Backend(binary, home).start()
    before, started = written_bytes(backend.process.pid), time.monotonic()
    backend.ok("export_backup", {"dest": dest}, timeout=1200)
    seconds, written = time.monotonic() - started, written_bytes(backend.process.pid) - before
    backend.stop()
    os.remove(dest)
    return seconds, written


def main():
    base, new, home, rounds = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
    if not os.path.exists(os.path.join(home, "com.stackmere.app", "stackmere.db")):
        make_library(base, home, int(sys.argv[5]) if len(sys.argv) > 5 else 30000)
    results = {"base": [], "new": []}
    with tempfile.TemporaryDirectory() as out:
        for r in range(rounds):
            order = [("base", base), ("new", new)]
            for tag, binary in order if r % 2 == 0 else order[::-1]:
                seconds, written = export_once(binary, home, os.path.join(out, "backup.zip"))
                results[tag].append((seconds, written))
                print(f"{tag}: {seconds:.2f} s, {written >> 20} MiB written, load {os.getloadavg()[0]:.1f}", flush=True)
    medians = {}
    for tag, runs in results.items():
        times = [s for s, _ in runs]
        medians[tag] = (statistics.median(times), statistics.median(w for _, w in runs))
        print(f"{tag}: median {medians[tag][0]:.2f} s (range {min(times):.2f}-{max(times):.2f}), "
              f"median {int(medians[tag][1]) >> 20} MiB written")
    print(f"ratio new/base: time {medians['new'][0] / medians['base'][0]:.2f}, "
          f"bytes written {medians['new'][1] / medians['base'][1]:.2f}")


if __name__ == "__main__":
    main()
