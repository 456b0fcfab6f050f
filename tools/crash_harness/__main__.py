"""Crash harness: kills `stackmere --serve` with SIGKILL in the middle of its
writes, starts it again on the same folder and checks that nothing was lost.

    python3 tools/crash_harness --binary build/stackmere --runs 10
    python3 tools/crash_harness --binary build/stackmere --kinds stage --seed 4711 --runs 1

Kinds: import (import_documents of large files), burst (acknowledged writes
in quick succession), settings (save_llm_settings), export (export_backup),
stage (import_backup staging), apply (the restore applied at start),
markdown (export_notebook_markdown of a long outline), images
(save_excerpt_image in quick succession), index (index_document_content of
one document again and again), moves (reparent_card and set_card_placements
in quick succession).

Run i of a kind uses the seed `--seed` + i; the same seed replays the same
kill moment. A failing run's folder is kept (its path is printed) and the
harness exits with status 1.
"""

import argparse
import multiprocessing
import os
import random
import shutil
import sys
import tempfile
import time

from fixtures import Fixtures
from kinds import KINDS, Run


class Session:
    def __init__(self, binary, root, fixtures):
        self.binary = binary
        self.root = root
        self.fixtures = fixtures
        self.durations = {}

    def duration(self, kind):
        if kind not in self.durations:
            self.durations[kind] = KINDS[kind][1](self)
        return self.durations[kind]


_session = None  # the session of this worker process


def _init_worker(session):
    global _session
    _session = session


def _run_one(task):
    kind, seed, keep_dir = task
    run_dir = os.path.join(_session.root, f"run-{kind}-{seed}")
    started = time.monotonic()
    try:
        faults = KINDS[kind][0](Run(_session, random.Random(seed), run_dir))
    except Exception as error:  # a harness or start-up failure counts against the run
        faults = [f"the run could not finish: {type(error).__name__}: {error}"]
    kept = None
    if faults:
        kept = os.path.join(keep_dir, f"{kind}-seed{seed}")
        shutil.rmtree(kept, ignore_errors=True)
        if os.path.exists(run_dir):
            shutil.move(run_dir, kept)
    else:
        shutil.rmtree(run_dir, ignore_errors=True)
    return kind, seed, faults, kept, time.monotonic() - started


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--binary", required=True)
    parser.add_argument("--runs", type=int, default=10, help="runs of each kind")
    parser.add_argument("--kinds", default=",".join(KINDS), help="comma-separated kinds")
    parser.add_argument("--seed", type=int, default=None, help="seed of the first run (default: from the clock)")
    parser.add_argument("--jobs", type=int, default=1, help="runs at once")
    parser.add_argument("--scale", type=float, default=1.0,
                        help="size of the fixtures: files and document counts times this")
    parser.add_argument("--keep", default=os.path.join(tempfile.gettempdir(), "stackmere-crash-kept"),
                        help="where failing data folders are kept")
    args = parser.parse_args()

    kinds = [k for k in args.kinds.split(",") if k]
    unknown = [k for k in kinds if k not in KINDS]
    if unknown:
        parser.error(f"unknown kinds: {unknown}")
    seed = args.seed if args.seed is not None else int(time.time()) % 1_000_000
    binary = os.path.realpath(args.binary)
    os.makedirs(args.keep, exist_ok=True)

    root = tempfile.mkdtemp(prefix="stackmere-crash-")
    try:
        print(f"crash harness: seed {seed}, {args.runs} runs of each of {', '.join(kinds)}", flush=True)
        session = Session(binary, root, Fixtures(binary, root, args.scale))
        for kind in kinds:
            if KINDS[kind][1]:
                print(f"{kind}: the uninterrupted write takes {session.duration(kind):.3f} s", flush=True)
        tasks = [(kind, seed + i, args.keep) for kind in kinds for i in range(args.runs)]
        tally = {kind: [0, 0] for kind in kinds}
        seconds = {kind: 0.0 for kind in kinds}
        started = time.monotonic()
        if args.jobs > 1:
            pool = multiprocessing.Pool(args.jobs, _init_worker, (session,))
            results = pool.imap_unordered(_run_one, tasks)
        else:
            _init_worker(session)
            results = map(_run_one, tasks)
        for kind, run_seed, faults, kept, run_seconds in results:
            tally[kind][1 if faults else 0] += 1
            seconds[kind] += run_seconds
            if faults:
                print(f"FAILED {kind} seed {run_seed} (data kept in {kept}):", flush=True)
                for fault in faults:
                    print(f"  - {fault}", flush=True)
        failed = 0
        for kind in kinds:
            passed, failures = tally[kind]
            failed += failures
            runs = passed + failures
            print(f"{kind}: {runs} runs, {passed} passed, {failures} failed"
                  f" ({seconds[kind] / max(runs, 1):.1f} s a run)", flush=True)
        print(f"all kinds: {time.monotonic() - started:.0f} s with {args.jobs} at once", flush=True)
        return 1 if failed else 0
    finally:
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
