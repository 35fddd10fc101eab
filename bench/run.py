#!/usr/bin/env python3
"""Measure the probes against their yardsticks, and print each ratio beside its limit.

usage: run.py [FILTER]     only the cases whose name contains FILTER

A case and its yardstick run in turn, so that both meet the same load; for a model the yardstick is
`assimp info FILE -r`, and for a picture of it `f3d --output`, which is installed from Debian when it is missing and
draws into an Xvfb display of its own. Times and peak memory are medians. The models are written on first use into
build/bench-models, or into the folder that KESTRUNE_BENCH_MODELS names; Blender, which writes the FBX one, and numpy
and ImageMagick, which make the textured scene, are installed from Debian too. A frame probe's "time" is the cost of one
frame, or for an idle window the processor time that one second costs. The exit code is 1 when a limit is missed.
"""
import contextlib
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
BUILD = ROOT / "build/release"
FRAME_PROBE = BUILD / "frame-probe"
DEFAULT_MODEL = ROOT / "assets/Quennow.glb"
MODELS = Path(os.environ.get("KESTRUNE_BENCH_MODELS", ROOT / "build/bench-models"))
RUNS = 5


class Case(NamedTuple):
    name: str
    ours: list
    yardstick: list
    time_ratio: Optional[float] = None
    memory_ratio: Optional[float] = None
    megabytes: Optional[int] = None
    seconds: Optional[float] = None

    @property
    def missing_models(self):
        return [path for path in self.ours + self.yardstick if Path(path).parent == MODELS and not path.exists()]


def probe(stage, model):
    return [BUILD / "model-probe", "--stage", stage, MODELS / model]


def assimp(model):
    return ["assimp", "info", MODELS / model, "-r"]


def against_assimp(stage, model, **limits):
    return Case(f"{stage} {model}", probe(stage, model), assimp(model), **limits)


def f3d(model):
    picture = BUILD / "bench-f3d.png"
    return ["f3d", "--dry-run", "--quiet", "--output", picture, "--resolution", "800,600", MODELS / model]


def picture_against_f3d(model):
    """From launch to a finished 800 x 600 picture."""
    return Case(f"picture {model} / f3d", probe("draw", model), f3d(model), time_ratio=0.5, memory_ratio=0.8)


def large_picture_against_f3d(millions, time_ratio):
    """The same torus with more triangles, as the file gives them: position, normal and texture coordinates."""
    model = f"torus-{millions}m.glb"
    return Case(f"picture {model} / f3d", probe("draw", model), f3d(model), time_ratio=time_ratio, memory_ratio=0.5)


def picture_against_glb(model):
    """For the formats that f3d does not read: the same mesh from GLB is the measure."""
    return Case(f"picture {model} / glb", probe("draw", model), probe("draw", "torus.glb"), memory_ratio=1.2)


def frames(*arguments):
    return [FRAME_PROBE, *arguments]


def turning_frame(model):
    """A frame while the camera turns round the model, against one of it standing still: at most 100 ms."""
    return Case(f"orbit {model} / still", frames("orbit", MODELS / model), frames("still", MODELS / model), seconds=0.1)


CASES = [
    against_assimp("import", "torus.stl", time_ratio=0.25, memory_ratio=1),
    against_assimp("import", "torus.ply", time_ratio=0.5, memory_ratio=1.5),
    against_assimp("import", "torus.glb", time_ratio=0.5, memory_ratio=1.5),
    against_assimp("import", "torus.obj", time_ratio=0.35, memory_ratio=1.25),
    against_assimp("import", "torus.3mf", time_ratio=0.5, memory_ratio=0.5),
    against_assimp("import", "splats.ply", time_ratio=0.2, megabytes=400),
    against_assimp("import", "torus.fbx", time_ratio=0.5, memory_ratio=1.5),
    # The yardstick does not read USD, so it gets the same geometry as OBJ.
    Case("load torus.usda", probe("load", "torus.usda"), assimp("torus.obj"), time_ratio=1),
    # Ten times the prims, with room for the caches that they outgrow.
    Case("prims 100,000 / 10,000", probe("load", "prims100k.usda"), probe("load", "prims10k.usda"), time_ratio=15),
    against_assimp("draw", "torus.stl", time_ratio=2),
    against_assimp("draw", "torus.ply", time_ratio=3),
    against_assimp("draw", "torus.glb", time_ratio=3.5),
    against_assimp("draw", "torus.obj", time_ratio=1.5),
    *map(picture_against_f3d, ["torus.stl", "torus.ply", "torus.obj", "torus.glb"]),
    # 8 and 20 million triangles: run alone, for together they would want several gigabytes.
    large_picture_against_f3d(8, time_ratio=0.3),
    large_picture_against_f3d(20, time_ratio=0.25),
    # 400 meshes, 40 materials and 120 maps of 1024 x 1024.
    Case("picture scene.glb / f3d", probe("draw", "scene.glb"), f3d("scene.glb"), time_ratio=0.25, memory_ratio=0.6),
    # Debian's f3d reads no FBX.
    *map(picture_against_glb, ["torus.fbx", "torus.3mf", "torus.usda"]),
    Case("report torus.stl", probe("load", "torus.stl") + ["--report", BUILD / "bench-report.json"], assimp("torus.stl"),
         time_ratio=2),
    Case("library 10,000 / 100", frames("library", "10000"), frames("library", "100"), time_ratio=2),
    Case("still frame torus / default", frames("still", MODELS / "torus.glb"), frames("still", DEFAULT_MODEL),
         time_ratio=1.5),
    Case("orbiting / still frame", frames("orbit", DEFAULT_MODEL), frames("still", DEFAULT_MODEL)),
    *map(turning_frame, ["torus.glb", "scene.glb"]),
    # With nothing moving the window waits for input: at most 5 % of a core.
    Case("idle window / bare window", frames("idle", MODELS / "torus.glb"), frames("bare-window"), seconds=0.05),
    Case("launch / bare window", frames("launch"), frames("bare-window")),
    Case("launch to model / bare window", frames("launch", DEFAULT_MODEL), frames("bare-window")),
]


class Cost(NamedTuple):
    seconds: float
    megabytes: float


def run_once(command, home):
    """The frame probe tells its own time; any other program is timed as a whole."""
    start = time.perf_counter()
    with subprocess.Popen(command, stdout=subprocess.PIPE, env={**os.environ, "HOME": home}) as process:
        output = process.stdout.read()
        _, status, usage = os.wait4(process.pid, 0)
        seconds = time.perf_counter() - start
        process.returncode = os.waitstatus_to_exitcode(status)
    if process.returncode != 0:
        raise subprocess.CalledProcessError(process.returncode, command)
    bytes_per_unit = 1 if sys.platform == "darwin" else 1024
    return Cost(float(output) if command[0] == FRAME_PROBE else seconds, usage.ru_maxrss * bytes_per_unit / 1e6)


def measure(*commands):
    with tempfile.TemporaryDirectory() as home:
        rounds = [[run_once(command, home) for command in commands] for _ in range(RUNS)]
    return [Cost(*map(statistics.median, zip(*costs))) for costs in zip(*rounds)]


def uses_f3d(case):
    return case.yardstick[0] == "f3d"


def install_from_debian(package, present=None):
    """The yardsticks and the model makers are Debian packages that the tests never need."""
    if (present() if present else shutil.which(package)) or not shutil.which("apt-get"):
        return
    sudo = [] if os.geteuid() == 0 else ["sudo"]
    print(f"Installing {package}", flush=True)
    environment = {**os.environ, "DEBIAN_FRONTEND": "noninteractive"}
    subprocess.run([*sudo, "apt-get", "update"], check=True, env=environment)
    subprocess.run([*sudo, "apt-get", "install", "-y", "--no-install-recommends", package], check=True,
                   env=environment)


@contextlib.contextmanager
def display_for_f3d():
    """f3d needs an X display even to write a file; Xvfb names the one it took on the pipe that it is given."""
    read_end, write_end = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
                              pass_fds=[write_end], stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as pipe:
        number = pipe.readline().strip()
    try:
        if not number:
            sys.exit("Xvfb did not start")
        os.environ["DISPLAY"] = f":{number}"
        yield
    finally:
        server.terminate()
        server.wait()


def can_be_made(model):
    return model.suffix != ".fbx" or shutil.which("blender")


def runs(command, says):
    try:
        return says in subprocess.run(command, capture_output=True, check=False).stdout
    except OSError:
        return False


def make_models(missing):
    print(f"Writing the models into {MODELS}", flush=True)
    MODELS.mkdir(parents=True, exist_ok=True)
    makers = []
    sized = {model for model in missing if model.name.startswith("torus-")}
    if any(model.name != "scene.glb" for model in missing - sized):
        makers.append([ROOT / "bench/make_large_models.py"])
    for model in sized:
        millions = model.name.removeprefix("torus-").removesuffix("m.glb")
        makers.append([ROOT / "bench/make_large_models.py", millions])
    if MODELS / "scene.glb" in missing:
        install_from_debian("python3-numpy", lambda: runs(["/usr/bin/python3", "-c", "import numpy; print('numpy')"], b"numpy"))
        install_from_debian("imagemagick", lambda: runs(["convert", "-version"], b"ImageMagick"))
        makers.append([ROOT / "bench/make_scene_model.py"])
    # Moved into place at the end, so that an interrupted run leaves no half-written model.
    with tempfile.TemporaryDirectory(dir=MODELS) as scratch:
        for maker, *sizes in makers:
            subprocess.run([maker, scratch, *sizes], check=True)
        for model in Path(scratch).iterdir():
            model.replace(MODELS / model.name)


def print_row(*cells):
    print("{:<30}{:>10}{:>11}{:>8}{:>7}{:>9}{:>11}{:>7}{:>8}  {}".format(*cells).rstrip(), flush=True)


def milliseconds(cost):
    return f"{cost.seconds * 1000:.{0 if cost.seconds >= 0.01 else 2}f} ms"


def run_case(case):
    """Prints the case's row and returns whether it kept its limits."""
    try:
        ours, theirs = measure(case.ours, case.yardstick)
    except subprocess.CalledProcessError as error:
        print(f"{case.name:<30}FAILED: {Path(error.cmd[0]).name} ended with {error.returncode}")
        return False

    time_ratio, memory_ratio = ours.seconds / theirs.seconds, ours.megabytes / theirs.megabytes
    checks = [(time_ratio, case.time_ratio), (memory_ratio, case.memory_ratio), (ours.megabytes, case.megabytes),
              (ours.seconds, case.seconds)]
    kept = all(limit is None or value <= limit for value, limit in checks)
    memory_limit = f"{case.megabytes} MB" if case.megabytes else case.memory_ratio or "-"
    time_limit = f"{case.seconds * 1000:.0f} ms" if case.seconds else case.time_ratio or "-"
    print_row(case.name, milliseconds(ours), milliseconds(theirs), f"{time_ratio:.2f}", time_limit,
              f"{ours.megabytes:.0f} MB", f"{theirs.megabytes:.0f} MB", f"{memory_ratio:.2f}", memory_limit,
              "ok" if kept else "MISSED")
    return kept


def main(name_filter=""):
    cases = [case for case in CASES if name_filter in case.name]
    if not cases:
        sys.exit(f"No case has '{name_filter}' in its name.")
    missing = {model for case in cases for model in case.missing_models}
    if any(model.suffix == ".fbx" for model in missing):
        install_from_debian("blender")
    if any(can_be_made(model) for model in missing):
        make_models(missing)

    with contextlib.ExitStack() as stack:
        if any(map(uses_f3d, cases)):
            install_from_debian("f3d")
            stack.enter_context(display_for_f3d())
        all_kept = run_cases(cases)
    sys.exit(0 if all_kept else 1)


def run_cases(cases):
    print_row("", "time", "yardstick", "ratio", "limit", "memory", "yardstick", "ratio", "limit", "")
    all_kept = True
    for case in cases:
        if case.missing_models:
            print(f"{case.name:<30}skipped: making this model needs blender")
        else:
            all_kept &= run_case(case)
    return all_kept


if __name__ == "__main__":
    main(*sys.argv[1:2])
