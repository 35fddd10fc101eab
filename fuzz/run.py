"""Runs the fuzzers: run.py [NAME] [SECONDS]. With 0 seconds they only replay their seeds and kept cases.

What a fuzzer learns stays in build/fuzz/corpus/NAME, and what it finds in build/fuzz/findings. Give the path of a
finding in place of SECONDS to run it again. An input that takes longer than SLOW_SECONDS is a finding too: once it is
mended, keep it in fuzz/cases/NAME, where the tests and every run replay it.
"""

import os
import re
import struct
import subprocess
import sys
import tempfile
import zipfile
import zlib
from concurrent.futures import ThreadPoolExecutor
from json import dumps, loads
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
BUILD = ROOT / "build/fuzz"
SEED_FOLDERS = [ROOT / "tests", ROOT / "assets", ROOT.parent / "shared/samples"]

DEFAULT_SECONDS = 300
SLOW_SECONDS = 2
# libFuzzer writes a slow input to the findings as a slow-unit file, and goes on.
LIMITS = ["-timeout=10", "-rss_limit_mb=2048", f"-report_slow_units={SLOW_SECONDS}"]
# Each of the things that these turn off takes more time than a small load.
QUICK_FUZZER = ["-entropic=0", "-print_funcs=0"]
QUICK_ASAN = {"ASAN_OPTIONS": "malloc_context_size=0:quarantine_size_mb=16"}
# Larger inputs slow every run down and reach no more code.
MAX_INPUT_SIZE = 24 * 1024
MAX_SIDE_FILE_SIZE = 16 * 1024


def bundle(model, side_files):
    """One input of several files, as targets.hpp describes it."""
    return model + b"".join(b"\n--8<-- %s\n%s" % (name.encode(), content) for name, content in side_files)


def compact_json(text):
    try:
        return dumps(loads(text), separators=(",", ":")).encode()
    except ValueError:
        return text


def whole(path):
    yield path.read_bytes()


def with_side_files(path):
    """The file with the small ones beside it that it names, and with motions, which no model names."""
    model = compact_json(path.read_bytes()) if path.suffix == ".gltf" else path.read_bytes()
    beside = [file for file in sorted(path.parent.iterdir()) if file.is_file() and file != path]
    wanted = [file for file in beside if file.name.encode() in model or file.suffix == ".vmd"]
    yield bundle(model, [(file.name, file.read_bytes()) for file in wanted if file.stat().st_size < MAX_SIDE_FILE_SIZE])


def packed_and_unpacked(path):
    yield path.read_bytes()
    if zipfile.is_zipfile(path):
        with zipfile.ZipFile(path) as archive:
            names = [name for name in archive.namelist() if not name.endswith((".rels", ".xml", "/"))]
            names.sort(key=lambda name: not name.endswith(("3dmodel.model", ".usda", ".usdc")))
            members = [(name, archive.read(name)) for name in names]
        if members:
            yield bundle(members[0][1], members[1:])


def whole_and_chunks(path):
    file = path.read_bytes()
    yield file
    json_start, chunk_header_size = 20, 8
    json_end = json_start + struct.unpack_from("<I", file, 12)[0]
    yield bundle(compact_json(file[json_start:json_end]), [("bin", file[json_end + chunk_header_size :])])


IMAGE_EXTENSIONS = (".png", ".jpg", ".jpeg", ".gif", ".bmp", ".ico", ".tga", ".tif", ".tiff", ".dds", ".hdr", ".exr",
                    ".webp", ".pbm", ".pgm", ".ppm", ".pnm", ".pam")

# name: (extensions of its seeds, the inputs made of each, dictionary). Each way of making inputs gives the file whole,
# or with its side files, before what a damaged file can stop.
TARGETS = {
    "gltf": (".gltf", with_side_files, "gltf"),
    "glb": (".glb", whole_and_chunks, "gltf"),
    "fbx": (".fbx", with_side_files, "fbx"),
    "obj": (".obj", with_side_files, "obj"),
    "mtl": (".mtl", with_side_files, "mtl"),
    "stl": (".stl", with_side_files, None),
    "ply": (".ply", with_side_files, "ply"),
    "3mf": (".3mf", packed_and_unpacked, "3mf"),
    "pmx": (".pmx", with_side_files, None),
    "vmd": (".vmd", whole, "vmd"),
    "usda": (".usda", with_side_files, "usd"),
    "usdc": ((".usdc", ".usd"), with_side_files, None),
    "usdz": (".usdz", packed_and_unpacked, "usd"),
    "image": (IMAGE_EXTENSIONS, whole, None),
    "draco": ((), with_side_files, None),
}

# A seed whose first bytes name a reader goes to that one, whatever its extension says: USD's text and crate files
# share the extension .usd.
SIGNATURES = {b"#usda ": "usda", b"PXR-USDC": "usdc", b"glTF": "glb"}

# What a damaged archive or a GLB shorter than its header raises while its inputs are made.
DAMAGED_SEED_ERRORS = (zipfile.BadZipFile, zlib.error, struct.error, EOFError, NotImplementedError)


def target_of(path):
    """The target that a seed file goes to, or None."""
    name = next((name for name, (extensions, _, _) in TARGETS.items() if path.name.lower().endswith(extensions)), None)
    if name is None or not path.is_file() or path.stat().st_size >= 4 * MAX_INPUT_SIZE:
        return None
    with path.open("rb") as file:
        start = file.read(max(map(len, SIGNATURES)))
    return next((target for signature, target in SIGNATURES.items() if start.startswith(signature)), name)


def inputs_of_seed(path, inputs_of):
    """The inputs made of one seed file. Of a file too damaged to take apart, saying so, those made before it failed."""
    inputs = []
    try:
        for seed in inputs_of(path):
            inputs.append(seed)
    except DAMAGED_SEED_ERRORS as error:
        print(f"seed {path} is only partly taken apart: {error or type(error).__name__}", file=sys.stderr, flush=True)
    return [seed for seed in inputs if len(seed) <= MAX_INPUT_SIZE]


def write_seeds(name, folder):
    inputs_of = TARGETS[name][1]
    paths = [path for top in SEED_FOLDERS for path in top.rglob("*") if target_of(path) == name]
    inputs = [seed for path in paths for seed in inputs_of_seed(path, inputs_of)]
    for number, seed in enumerate(inputs):
        (folder / str(number)).write_bytes(seed)


def fuzzer_command(name, scratch):
    (scratch / "model").mkdir()
    (scratch / "reports").mkdir()
    folders = [f"--folder={scratch / 'model'}", f"--reports={scratch / 'reports'}"]
    return [BUILD / "model-fuzzer", f"--target={name}", *folders, *LIMITS]


def fuzz(name, seconds):
    """Prints one line, and says whether nothing was found."""
    corpus, findings, log = BUILD / "corpus" / name, BUILD / "findings", BUILD / f"{name}.log"
    dictionary = TARGETS[name][2]
    with tempfile.TemporaryDirectory() as scratch, log.open("w") as output:
        seeds = Path(scratch, "seeds")
        for folder in corpus, findings, seeds:
            folder.mkdir(parents=True, exist_ok=True)
        write_seeds(name, seeds)

        command = fuzzer_command(name, Path(scratch)) + [f"-max_len={MAX_INPUT_SIZE}", f"-artifact_prefix={findings}/{name}-"]
        command += [f"-dict={ROOT}/fuzz/dictionaries/{dictionary}.dict"] if dictionary else []
        command += [f"-max_total_time={seconds}", *QUICK_FUZZER, corpus] if seconds else ["-runs=0"]
        command += [seeds, *(ROOT / "fuzz/cases").glob(name)]
        is_finished = subprocess.run(command, stdout=output, stderr=output, env=os.environ | QUICK_ASAN).returncode == 0

    text = log.read_text(errors="replace")
    slow_units = re.findall(r"Test unit written to (\S*slow-unit-\S*)", text)
    is_clean = is_finished and not slow_units
    progress = re.findall(r"^#(\d+)\s.*?cov: (\d+)", text, re.MULTILINE) or [(0, 0)]
    verdict = "clean" if is_clean else f"FAILED: see {log}"
    verdict += "".join(f"\n      slower than {SLOW_SECONDS} s: {unit}" for unit in slow_units)
    print("{:6}{:>10} runs{:>7} edges  {}".format(name, *progress[-1], verdict), flush=True)
    return is_clean


def main(arguments):
    os.environ.setdefault("UBSAN_OPTIONS", "print_stacktrace=1")
    names = [arguments.pop(0)] if arguments and arguments[0] in TARGETS else list(TARGETS)
    if len(names) == 1 and arguments and Path(arguments[0]).is_file():
        with tempfile.TemporaryDirectory() as scratch:
            return subprocess.run(fuzzer_command(names[0], Path(scratch)) + arguments).returncode
    if arguments and not arguments[0].isdigit():
        return f"usage: ./dev fuzz [{'|'.join(TARGETS)}] [SECONDS|FINDING]"

    seconds = int(arguments[0]) if arguments else DEFAULT_SECONDS
    with ThreadPoolExecutor(int(os.environ.get("JOBS", os.cpu_count()))) as pool:
        return 0 if all(list(pool.map(lambda name: fuzz(name, seconds), names))) else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
