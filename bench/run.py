#!/usr/bin/env python3
"""Measure model-probe on large models against a yardstick, and print each ratio beside its limit.

usage: run.py [FILTER]     only the cases whose name contains FILTER

The yardstick is `assimp info FILE -r`, run in turn with the probe so that both meet the same load. Times and peak
memory are medians of whole processes. The models are written on first use into build/bench-models, or into the
folder that KESTRUNE_BENCH_MODELS names. The exit code is 1 when a limit is missed.
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path
from typing import NamedTuple, Optional

ROOT = Path(__file__).resolve().parent.parent
PROBE = ROOT / "build/release/model-probe"
LIBRARY_PROBE = ROOT / "build/release/library-probe"
REPORT = ROOT / "build/release/bench-report.json"
MODELS = Path(os.environ.get("KESTRUNE_BENCH_MODELS", ROOT / "build/bench-models"))
RUNS = 5


class Case(NamedTuple):
    stage: str
    model: str
    time_ratio: float
    memory_ratio: Optional[float] = None
    megabytes: Optional[int] = None
    # For a format that the yardstick does not read: the same geometry in one that it does.
    yardstick_model: Optional[str] = None
    # To see how the cost grows: the yardstick is the probe itself, on this model.
    smaller_model: Optional[str] = None

    @property
    def name(self):
        return f"{self.stage} {self.model}"

    @property
    def commands(self):
        """Ours and the yardstick's."""
        if not self.model:
            return [LIBRARY_PROBE, "10000"], [LIBRARY_PROBE, "100"]
        probe = [PROBE, "--report", REPORT] if self.stage == "report" else [PROBE, "--stage", self.stage]
        if self.smaller_model:
            return probe + [MODELS / self.model], probe + [MODELS / self.smaller_model]
        return probe + [MODELS / self.model], ["assimp", "info", MODELS / (self.yardstick_model or self.model), "-r"]

    @property
    def lacks_model(self):
        return self.model and not (MODELS / self.model).exists()


CASES = [
    Case("import", "torus.stl", time_ratio=0.25, memory_ratio=1),
    Case("import", "torus.ply", time_ratio=0.5, memory_ratio=1.5),
    Case("import", "torus.glb", time_ratio=0.5, memory_ratio=1.5),
    Case("import", "torus.obj", time_ratio=0.35, memory_ratio=1.25),
    Case("import", "torus.3mf", time_ratio=0.5, memory_ratio=0.5),
    Case("import", "splats.ply", time_ratio=0.2, megabytes=400),
    Case("import", "torus.fbx", time_ratio=0.5, memory_ratio=1.5),
    Case("load", "torus.usda", time_ratio=1, yardstick_model="torus.obj"),
    # Ten times the prims, with room for the caches that they outgrow.
    Case("load", "prims100k.usda", time_ratio=15, smaller_model="prims10k.usda"),
    # The load, and then the inspection report with its mesh diagnostic.
    Case("report", "torus.stl", time_ratio=2),
    Case("draw", "torus.stl", time_ratio=2),
    Case("draw", "torus.ply", time_ratio=3),
    Case("draw", "torus.glb", time_ratio=3.5),
    Case("draw", "torus.obj", time_ratio=1.5),
    # Frames of the library drawer with 10,000 entries, whose yardstick is the same frames with 100.
    Case("library 10,000", "", time_ratio=2),
]


class Cost(NamedTuple):
    seconds: float
    megabytes: float


def run_once(command):
    start = time.perf_counter()
    process = subprocess.Popen(command, stdout=subprocess.DEVNULL)
    _, status, usage = os.wait4(process.pid, 0)
    seconds = time.perf_counter() - start
    process.returncode = os.waitstatus_to_exitcode(status)
    if process.returncode != 0:
        raise subprocess.CalledProcessError(process.returncode, command)
    bytes_per_unit = 1 if sys.platform == "darwin" else 1024
    return Cost(seconds, usage.ru_maxrss * bytes_per_unit / 1e6)


def measure(*commands):
    rounds = [[run_once(command) for command in commands] for _ in range(RUNS)]
    return [Cost(*map(statistics.median, zip(*costs))) for costs in zip(*rounds)]


def can_be_made(model):
    return not model.endswith(".fbx") or shutil.which("blender")


def make_models():
    print(f"Writing the models into {MODELS}", flush=True)
    MODELS.mkdir(parents=True, exist_ok=True)
    # Moved into place at the end, so that an interrupted run leaves no half-written model.
    with tempfile.TemporaryDirectory(dir=MODELS) as scratch:
        subprocess.run([ROOT / "bench/make_large_models.py", scratch], check=True)
        for model in Path(scratch).iterdir():
            model.replace(MODELS / model.name)


def print_row(*cells):
    print("{:<20}{:>9}{:>11}{:>8}{:>8}{:>10}{:>11}{:>8}{:>8}  {}".format(*cells).rstrip(), flush=True)


def run_case(case):
    """Prints the case's row and returns whether it kept its limits."""
    try:
        ours, theirs = measure(*case.commands)
    except subprocess.CalledProcessError as error:
        print(f"{case.name:<20}FAILED: {Path(error.cmd[0]).name} ended with {error.returncode}")
        return False

    time_ratio, memory_ratio = ours.seconds / theirs.seconds, ours.megabytes / theirs.megabytes
    checks = [(time_ratio, case.time_ratio), (memory_ratio, case.memory_ratio), (ours.megabytes, case.megabytes)]
    kept = all(limit is None or value <= limit for value, limit in checks)
    memory_limit = f"{case.megabytes} MB" if case.megabytes else f"{case.memory_ratio:.2f}" if case.memory_ratio else "-"
    print_row(case.name, f"{ours.seconds:.2f} s", f"{theirs.seconds:.2f} s", f"{time_ratio:.2f}", f"{case.time_ratio:.2f}",
              f"{ours.megabytes:.0f} MB", f"{theirs.megabytes:.0f} MB", f"{memory_ratio:.2f}", memory_limit,
              "ok" if kept else "MISSED")
    return kept


def main(name_filter=""):
    cases = [case for case in CASES if name_filter in case.name]
    if not cases:
        sys.exit(f"No case has '{name_filter}' in its name.")
    if any(case.lacks_model and can_be_made(case.model) for case in cases):
        make_models()

    print_row("", "time", "yardstick", "ratio", "limit", "memory", "yardstick", "ratio", "limit", "")
    all_kept = True
    for case in cases:
        if not case.lacks_model:
            all_kept &= run_case(case)
        else:
            print(f"{case.name:<20}skipped: making this model needs blender")
    sys.exit(0 if all_kept else 1)


if __name__ == "__main__":
    main(*sys.argv[1:2])
