#!/usr/bin/env python3
"""Uses the real program as a person would, on an X display and in a home folder of its own.

usage: real_window.py PROGRAM CMAKE [TEST...]

Nothing here waits for a length of time: each step waits for a log line, a file or frames of the window. A test that
fails prints the program's output and leaves a screenshot in the current folder.
"""

import base64
import collections
import contextlib
import fcntl
import json
import mmap
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import tomllib
import unittest
import zlib
from pathlib import Path

PATIENCE_SECONDS = 180
# A window that spends no processor time for this long draws nothing until input comes.
REST_SECONDS = 0.15
# A frame that input should bring may have come before it was looked for.
FRAME_AFTER_INPUT_SECONDS = 2
SCREEN_WIDTH, SCREEN_HEIGHT = 1920, 1080
DEFAULT_MODEL = "Quennow.glb"

# The window as it opens, with the sidebar docked, and what lies where in it.
WIDTH, HEIGHT = 1060, 600
LIBRARY_BUTTON, ANIMATION_BUTTON, SETTINGS_BUTTON = (28, 20), (28, 116), (28, 492)
OPEN_BUTTON, FIRST_CARD_ADD_TAG, FIRST_TAG_IN_MENU = (124, 30), (119, 145), (153, 172)
SECOND_CARD = (150, 190)
LANGUAGE_LIST, GERMAN = (180, 100), (120, 258)
VIEW_TAB, NORMAL_SHADING, STUDIO_THEME = (878, 34), (871, 148), (871, 236)
REPORT_BUTTON = (930, 535)
PLAY_BUTTON = (120, 548)

# Areas: left, top, width, height.
WHOLE_WINDOW = (0, 0, WIDTH, HEIGHT)
MODEL = (330, 120, 250, 340)
SIDEBAR = (820, 70, 220, 430)
CARDS = (70, 100, 230, 130)
LOG_LEVELS = (370, 470, 60, 120)
ANIMATION_SYMBOL, PLAY_SYMBOL = (18, 106, 20, 20), (115, 543, 10, 10)

# No mouse bindings, so that clicks reach the program without waiting for the window manager.
OPENBOX_SETTINGS = """<openbox_config xmlns="http://openbox.org/3.4/rc">
<keyboard><keybind key="A-F4"><action name="Close"/></keybind></keyboard><mouse/>
</openbox_config>
"""

STAND_IN_DIALOG = """#!/bin/sh
printf '%s\\n' "$@" > "$HOME/dialog-arguments"
cat "$HOME/dialog-answer"
"""

GREEN_TETRAHEDRON = ("v 0 0 0 0 1 0\nv 1 0 0 0 1 0\nv 0 1 0 0 1 0\nv 0 0 1 0 1 0\n"
                     "f 1 3 2\nf 1 2 4\nf 1 4 3\nf 2 3 4\n")


def waving_strip():
    """A glTF document: a green strip whose upper end follows the second of two joints, and a clip that sways it."""
    arrays = [
        ("VEC3", "f", [-1, 0, 0, 1, 0, 0, -1, 2, 0, 1, 2, 0, -1, 4, 0, 1, 4, 0]),
        ("VEC4", "B", [0, 0, 0, 0] * 4 + [1, 0, 0, 0] * 2),
        ("VEC4", "f", [1, 0, 0, 0] * 6),
        ("SCALAR", "f", [0, 3.7]),
        ("VEC3", "f", [-2, 0, 0, 2, 0, 0]),
    ]
    data, views, accessors = b"", [], []
    for kind, code, values in arrays:
        packed = struct.pack(f"<{len(values)}{code}", *values)
        accessors.append({"bufferView": len(views), "type": kind, "componentType": {"f": 5126, "B": 5121}[code],
                          "count": len(values) // {"SCALAR": 1, "VEC3": 3, "VEC4": 4}[kind]})
        views.append({"buffer": 0, "byteOffset": len(data), "byteLength": len(packed)})
        data += packed
    accessors[0].update(min=[-1, 0, 0], max=[1, 4, 0])
    accessors[3].update(min=[0], max=[3.7])
    strip = {"mode": 5, "material": 0, "attributes": {"POSITION": 0, "JOINTS_0": 1, "WEIGHTS_0": 2}}
    return json.dumps({
        "asset": {"version": "2.0"},
        "scenes": [{"nodes": [0, 1]}],
        "nodes": [{"mesh": 0, "skin": 0}, {"name": "foot", "children": [2]}, {"name": "tip"}],
        "meshes": [{"primitives": [strip]}],
        "materials": [{"doubleSided": True,
                       "pbrMetallicRoughness": {"baseColorFactor": [0, 1, 0, 1], "metallicFactor": 0}}],
        "skins": [{"joints": [1, 2]}],
        "animations": [{"name": "wave", "samplers": [{"input": 3, "output": 4}],
                        "channels": [{"sampler": 0, "target": {"node": 2, "path": "translation"}}]}],
        "accessors": accessors,
        "bufferViews": views,
        "buffers": [{"byteLength": len(data),
                     "uri": "data:application/octet-stream;base64," + base64.b64encode(data).decode()}],
    })


def is_green(red, green, blue):
    return green > max(red, blue) + 50


def is_red(red, green, blue):
    return red > 2 * max(green, blue, 60)


def is_light(red, green, blue):
    return min(red, green, blue) > 130


def share_of(picture, has_color):
    return sum(map(has_color, picture[2::4], picture[1::4], picture[0::4])) / (len(picture) / 4)


def wait_until(what, condition):
    """Returns the first true value of `condition()`."""
    deadline = time.monotonic() + PATIENCE_SECONDS
    while not (value := condition()):
        if time.monotonic() > deadline:
            raise AssertionError(f"gave up waiting for {what}")
        time.sleep(0.005)
    return value


def stop(process):
    process.terminate()
    try:
        process.wait(PATIENCE_SECONDS)
    finally:
        process.kill()


class Screen:
    """The pixels of an Xvfb, which it shares as a file in XWD format: blue, green, red and a spare byte each."""

    def __init__(self, path):
        with open(path, "r+b") as file:
            self.memory = mmap.mmap(file.fileno(), 0)
        self.start = len(self.memory) - SCREEN_WIDTH * SCREEN_HEIGHT * 4

    def span(self, x, y, width):
        first = self.start + (y * SCREEN_WIDTH + x) * 4
        return slice(first, first + width * 4)

    def read(self, x, y, width, height):
        return b"".join(self.memory[self.span(x, row, width)] for row in range(y, y + height))

    def write(self, x, y, pixel):
        self.memory[self.span(x, y, 1)] = pixel

    def save_png(self, path):
        def chunk(body):
            return struct.pack(">I", len(body) - 4) + body + struct.pack(">I", zlib.crc32(body))

        rows = bytearray()
        for y in range(SCREEN_HEIGHT):
            pixels, row = self.read(0, y, SCREEN_WIDTH, 1), bytearray(1 + SCREEN_WIDTH * 3)
            row[1::3], row[2::3], row[3::3] = pixels[2::4], pixels[1::4], pixels[0::4]
            rows += row
        header = struct.pack(">IIBBBBB", SCREEN_WIDTH, SCREEN_HEIGHT, 8, 2, 0, 0, 0)
        chunks = [b"IHDR" + header, b"IDAT" + zlib.compress(rows), b"IEND"]
        path.write_bytes(b"\x89PNG\r\n\x1a\n" + b"".join(map(chunk, chunks)))


class Desktop:
    """A home folder, a display with a window manager, and a file dialog that answers as it is told."""

    def __init__(self, add_cleanup):
        self.add_cleanup = add_cleanup
        self.home = Path(tempfile.mkdtemp(prefix="kestrune-")).resolve()
        add_cleanup(shutil.rmtree, self.home, ignore_errors=True)
        self.user_files = self.home / "Library/Application Support/MolvarKestrune"
        self.write("bin/zenity", STAND_IN_DIALOG).chmod(0o755)
        self.environment = {name: value for name, value in os.environ.items() if name.endswith("SAN_OPTIONS")}
        self.environment.update(HOME=str(self.home), PATH=f"{self.home}/bin:{os.environ['PATH']}", LANG="C.UTF-8")
        self.output = self.write("output.txt", "")
        self.screen = None

    def write(self, name, text):
        path = self.home / name
        path.parent.mkdir(exist_ok=True)
        path.write_text(text)
        return path

    def start(self, *command, **options):
        with self.output.open("a") as output:
            options = {"stdin": subprocess.DEVNULL, "stdout": output, "stderr": output, **options}
            process = subprocess.Popen(command, env=self.environment, cwd=self.home, **options)
        self.add_cleanup(stop, process)
        return process

    def run(self, *command, check=True):
        return subprocess.run([str(word) for word in command], env=self.environment, cwd=self.home, check=check,
                              capture_output=True, text=True, timeout=PATIENCE_SECONDS)

    def xdotool(self, *words, check=True):
        return self.run("xdotool", *words, check=check).stdout.strip()

    def open_display(self):
        # Xvfb picks a free display, and prints its number once it takes connections.
        server = self.start("Xvfb", "-displayfd", "1", "-noreset", "-nocursor", "-fbdir", self.home, "-screen", "0",
                            f"{SCREEN_WIDTH}x{SCREEN_HEIGHT}x24", stdout=subprocess.PIPE)
        with server.stdout:
            self.environment["DISPLAY"] = f":{int(server.stdout.readline())}"
        self.screen = Screen(self.home / "Xvfb_screen0")
        settings = self.write("openbox.xml", OPENBOX_SETTINGS)
        self.start("openbox", "--config-file", settings, "--startup", "touch openbox-is-ready")
        wait_until("the window manager", (self.home / "openbox-is-ready").exists)

    def answer_dialogs_with(self, path):
        self.write("dialog-answer", f"{path}\n")


class Viewer:
    """The running program, from the moment that its window shows."""

    def __init__(self, desktop, *command):
        self.desktop = desktop
        self.output_seen = len(desktop.output.read_bytes())
        self.process = desktop.start(*command)
        search = ("search", "--onlyvisible", "--pid", self.process.pid)
        self.window = self.wait_until("the window", lambda: desktop.xdotool(*search, check=False))

    def wait_until(self, what, condition):
        def while_running():
            if self.process.poll() is not None:
                raise AssertionError(f"the program ended with {self.process.returncode} before {what}")
            return condition()

        return wait_until(what, while_running)

    def wait_for_log(self, text):
        """Finds `text` in the output, after whatever was last waited for."""
        def end_of_text():
            position = self.desktop.output.read_bytes().find(text.encode(), self.output_seen)
            return position >= 0 and position + len(text.encode())

        self.output_seen = self.wait_until(f"'{text}' in the log", end_of_text)

    def wait_for_title(self, title):
        self.wait_until(f"the title '{title}'", lambda: self.desktop.xdotool("getwindowname", self.window) == title)

    def wait_for_model(self, name):
        self.wait_for_log("Model loaded: ")
        self.wait_for_title(f"Molvar Kestrune - {name}")
        self.wait_until("the window to make room for the sidebar", lambda: self.geometry()[2:] == [WIDTH, HEIGHT])

    def geometry(self, names=("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height")):
        lines = self.desktop.run("xwininfo", "-id", self.window).stdout.splitlines()
        fields = dict(line.strip().split(":", 1) for line in lines if ":" in line)
        return [int(fields[name]) for name in names]

    def frame_offset(self):
        """The width of the window manager's frame at the left, and the height of its title bar."""
        return self.geometry(("Relative upper-left X", "Relative upper-left Y"))

    def on_screen(self, x, y):
        left, top, _, _ = self.geometry()
        return left + x, top + y

    def processor_ticks(self):
        """What all the program's threads have spent, in clock ticks."""
        fields = Path(f"/proc/{self.process.pid}/stat").read_text().rsplit(")", 1)[1].split()
        return int(fields[11]) + int(fields[12])

    def is_at_rest(self):
        before = self.processor_ticks()
        time.sleep(REST_SECONDS)
        return self.processor_ticks() - before <= 1

    def wait_for_frames(self, count, painted=0):
        """A frame has been shown when it has painted over a mark in the window's last row. A window at rest draws no
        frame, and what it shows is its latest; the mark is then taken away. The first `painted` frames must be
        drawn, as after input, which a busy machine may leave a window slow to take, unless none comes for a while."""
        mark = b"\xfe\x01\xfd\x02"
        screen, (x, y) = self.desktop.screen, self.on_screen(0, HEIGHT - 1)
        for frame in range(count):
            kept = screen.read(x, y, 1, 1)
            screen.write(x, y, mark)
            rests_from = time.monotonic() + (FRAME_AFTER_INPUT_SECONDS if frame < painted else 0)
            self.wait_until("a frame", lambda: screen.read(x, y, 1, 1) != mark or
                            (time.monotonic() > rests_from and self.is_at_rest()))
            if screen.read(x, y, 1, 1) == mark:
                screen.write(x, y, kept)

    def picture(self, area):
        x, y, width, height = area
        return self.desktop.screen.read(*self.on_screen(x, y), width, height)

    def wait_for_picture(self, what, area, is_wanted):
        def shown():
            self.wait_for_frames(1)
            return is_wanted(self.picture(area))

        self.wait_until(what, shown)

    def wait_for_color(self, area, has_color, share=0):
        what = f"{has_color.__name__} to hold in {area}"
        self.wait_for_picture(what, area, lambda picture: share_of(picture, has_color) > share)

    def wait_for_change(self, area, earlier):
        self.wait_for_picture("the picture to change", area, lambda picture: picture != earlier)

    def wait_for_rest(self, area=WHOLE_WINDOW):
        """Returns the area's picture once several frames in a row have shown the same."""
        frames = collections.deque(maxlen=4)

        def is_at_rest(picture):
            frames.append(picture)
            return frames.count(picture) == frames.maxlen

        self.wait_for_picture("the picture to rest", area, is_at_rest)
        return frames[0]

    def use_mouse(self, place, *words):
        self.desktop.xdotool("mousemove", *self.on_screen(*place))
        self.wait_for_frames(2)
        self.desktop.xdotool(*words)
        # The frame that was under way, one for the press and one for the release. Input wakes a window at rest.
        self.wait_for_frames(3, painted=1)

    def click(self, *places):
        """Clicks each place in turn, once nothing slides or fades any more."""
        for place in places:
            self.wait_for_rest()
            self.click_now(place)

    def click_now(self, place):
        self.use_mouse(place, "click", 1)

    def drag(self, start, end):
        self.use_mouse(start, "mousedown", 1)
        self.use_mouse(end, "mouseup", 1)

    def scroll_to_end(self, place):
        self.wait_for_rest()
        self.use_mouse(place, "click", "--repeat", 30, "--delay", 0, 5)

    def close(self):
        """Has the window manager close the window, and returns the exit code."""
        self.desktop.xdotool("windowactivate", "--sync", self.window, "key", "alt+F4")
        return self.process.wait(PATIENCE_SECONDS)


class RealWindow(unittest.TestCase):
    program = cmake = None

    def setUp(self):
        self.desktop = Desktop(self.addCleanup)
        self.home = self.desktop.home

    @contextlib.contextmanager
    def running(self, *arguments, program=None):
        """The program in its window. Afterwards it must quit cleanly."""
        try:
            if not self.desktop.screen:
                self.desktop.open_display()
            viewer = Viewer(self.desktop, program or self.program, *arguments)
            yield viewer
            self.assertEqual(viewer.close(), 0)
        except Exception:
            print(self.desktop.output.read_text(errors="replace"))
            if self.desktop.screen:
                screenshot = Path(f"{self.id().rpartition('.')[2]}.png").resolve()
                self.desktop.screen.save_png(screenshot)
                print(f"The screen is saved as {screenshot}")
            raise

    def test_turns_and_shades_the_default_model(self):
        with self.running() as viewer:
            viewer.wait_for_model(DEFAULT_MODEL)
            viewer.click(VIEW_TAB)
            from_the_front = viewer.wait_for_rest(MODEL)
            self.assertGreater(share_of(from_the_front, is_red), 0, "the bird's wing is not to be seen")

            viewer.drag((400, 300), (550, 330))
            viewer.wait_for_change(MODEL, from_the_front)
            self.assertEqual(share_of(viewer.wait_for_rest(MODEL), is_green), 0)

            viewer.click(NORMAL_SHADING)
            viewer.wait_for_color(MODEL, is_green)

    def test_plays_a_clip_from_the_command_line(self):
        self.desktop.write("my models/bänder.gltf", waving_strip())
        with self.running("my models/bänder.gltf") as viewer:
            viewer.wait_for_model("bänder.gltf")
            viewer.wait_for_color(MODEL, is_green)

            # Nothing rests while the clip plays, so each button is waited for by its symbol.
            viewer.wait_for_color(ANIMATION_SYMBOL, is_light)
            viewer.click_now(ANIMATION_BUTTON)
            viewer.wait_for_color(PLAY_SYMBOL, is_light)
            viewer.wait_for_rest(PLAY_SYMBOL)
            viewer.wait_for_change(MODEL, viewer.picture(MODEL))
            viewer.click_now(PLAY_BUTTON)
            paused = viewer.wait_for_rest(MODEL)

            viewer.click(PLAY_BUTTON)
            viewer.wait_for_change(MODEL, paused)

    def test_survives_a_broken_file_from_the_dialog(self):
        with self.running() as viewer:
            viewer.wait_for_model(DEFAULT_MODEL)
            self.desktop.answer_dialogs_with(self.desktop.write("broken.gltf", waving_strip()[:200]))
            viewer.click(LIBRARY_BUTTON, OPEN_BUTTON)
            viewer.wait_for_log("[ERROR] - Model load failed")
            viewer.wait_for_color(LOG_LEVELS, is_red)

            # The library stays open beside the log.
            self.desktop.answer_dialogs_with(self.desktop.write("sound.gltf", waving_strip()))
            viewer.click(OPEN_BUTTON)
            viewer.wait_for_model("sound.gltf")
            viewer.wait_for_color(MODEL, is_green)

    def test_saves_a_report(self):
        report = self.home / "report.json"
        self.desktop.answer_dialogs_with(report)
        with self.running() as viewer:
            viewer.wait_for_model(DEFAULT_MODEL)
            viewer.scroll_to_end(REPORT_BUTTON)
            viewer.click(REPORT_BUTTON)
            viewer.wait_for_log("Inspection report saved")
        self.assertRegex((self.home / "dialog-arguments").read_text(), r"--save\n(.*\n)*--filename=.*_inspection.json")
        self.assertIn(DEFAULT_MODEL, json.dumps(json.loads(report.read_text())))

    def test_finds_its_library_and_settings_at_the_next_start(self):
        def thumbnails():
            return {path: path.stat().st_mtime_ns for path in self.home.glob("Library/Caches/*/thumbnails/*.webp")}

        model = self.desktop.write("tetrahedron.obj", GREEN_TETRAHEDRON)
        with self.running(model) as viewer:
            viewer.wait_for_model(model.name)
            viewer.click(LIBRARY_BUTTON, FIRST_CARD_ADD_TAG, FIRST_TAG_IN_MENU, VIEW_TAB, STUDIO_THEME)
            viewer.wait_for_color(SIDEBAR, is_light, share=0.5)
            viewer.click(SETTINGS_BUTTON, LANGUAGE_LIST, GERMAN)
            light_and_german = viewer.wait_for_rest(SIDEBAR)
            saved_thumbnails = viewer.wait_until("a thumbnail", thumbnails)

        with self.running() as viewer:
            viewer.wait_for_model(DEFAULT_MODEL)
            viewer.click(VIEW_TAB, LIBRARY_BUTTON)
            viewer.wait_for_picture("the same theme and language", SIDEBAR, light_and_german.__eq__)
            viewer.wait_for_color(CARDS, is_green)

        self.assertLessEqual(saved_thumbnails.items(), thumbnails().items(), "the thumbnail was made again")
        settings = tomllib.loads((self.desktop.user_files / "settings.toml").read_text())
        self.assertEqual((settings["theme"], settings["language"]), ("studio", "de"))
        entries = json.loads((self.desktop.user_files / "model_library.json").read_text())["entries"]
        tags = {Path(entry["file_path"]).name: entry["tags"] for entry in entries}
        self.assertEqual(tags, {model.name: ["character"], DEFAULT_MODEL: []})

    def test_keeps_drawing_while_another_window_holds_the_library(self):
        model = self.desktop.write("tetrahedron.obj", GREEN_TETRAHEDRON)
        library = self.desktop.user_files / "model_library.json"
        library.parent.mkdir(parents=True)
        with open(f"{library}.lock", "w") as lock:
            fcntl.flock(lock, fcntl.LOCK_EX)
            with self.running(model) as viewer:
                viewer.wait_for_model(model.name)
                viewer.wait_for_log("The model library is in use by another window")
                viewer.click(VIEW_TAB, STUDIO_THEME)
                viewer.wait_for_color(SIDEBAR, is_light, share=0.5)
                self.assertFalse(library.exists())

                fcntl.flock(lock, fcntl.LOCK_UN)
                viewer.wait_until("the library entry", lambda: library.exists() and model.name in library.read_text())

    def test_keeps_the_library_entry_of_a_drive_that_is_away(self):
        # A drive's folder goes with it, or stays behind empty where the drive was mounted.
        for name, take_away in [("folder gone", lambda model: model.parent.rename(self.home / "elsewhere")),
                                ("mount point empty", lambda model: model.rename(self.home / model.name))]:
            with self.subTest(name):
                model = self.desktop.write(f"{name}/tetrahedron.obj", GREEN_TETRAHEDRON)
                with self.running(model) as viewer:
                    viewer.wait_for_model(model.name)
                    viewer.click(LIBRARY_BUTTON, FIRST_CARD_ADD_TAG, FIRST_TAG_IN_MENU)
                    viewer.wait_for_rest()

                take_away(model)
                with self.running() as viewer:
                    viewer.wait_for_model(DEFAULT_MODEL)
                    viewer.click(LIBRARY_BUTTON, SECOND_CARD)
                    viewer.wait_for_log(f"[ERROR] - The folder of this model can't be reached: {model}")

                entries = json.loads((self.desktop.user_files / "model_library.json").read_text())["entries"]
                self.assertIn({"file_path": str(model), "tags": ["character"]},
                              [{name: entry[name] for name in ("file_path", "tags")} for entry in entries])
                (self.desktop.user_files / "model_library.json").unlink()

    def test_opens_inside_the_screen_at_twice_the_density(self):
        self.desktop.environment["GDK_SCALE"] = "2"
        with self.running() as viewer:
            viewer.wait_for_log("Model loaded: ")
            viewer.wait_for_frames(2)
            (left, top, width, height), (frame_left, title_bar) = viewer.geometry(), viewer.frame_offset()
            self.assertGreaterEqual(left - frame_left, 0)
            self.assertGreaterEqual(top - title_bar, 0)
            self.assertLessEqual(left + width, SCREEN_WIDTH)
            self.assertLessEqual(top + height, SCREEN_HEIGHT)

    def test_runs_from_an_installed_tree_that_was_moved(self):
        self.desktop.run(self.cmake, "--install", self.program.parent, "--prefix", self.home / "installed")
        tree = (self.home / "installed").rename(self.home / "moved elsewhere")
        config = tree / "lib/molvar-kestrune/config/molvar_kestrune.toml"
        config.write_text(config.read_text().replace('theme = "dark"', 'theme = "studio"'))
        with self.running(program=tree / "bin/molvar-kestrune") as viewer:
            viewer.wait_for_log(f"Loading model: {tree}/")
            viewer.wait_for_model(DEFAULT_MODEL)
            viewer.wait_for_color(SIDEBAR, is_light, share=0.5)

    def test_says_in_one_line_why_it_cannot_start(self):
        for arguments, reason in [
            ([], "Cannot open a display"),
            (["--preview", "--parent-hwnd", "1", "--file", "a.glb"], "Preview mode is only supported on Windows"),
        ]:
            with self.subTest(reason):
                ended = self.desktop.run(self.program, *arguments, check=False)
                self.assertEqual(ended.returncode, 1)
                self.assertRegex(ended.stdout + ended.stderr, rf"\A{reason}.*\n\Z")

    def test_starts_as_usual_after_an_incomplete_preview_request(self):
        with self.running("--preview", "--file", "a.glb") as viewer:
            viewer.wait_for_log("Preview mode requires --parent-hwnd and --file arguments\n")
            viewer.wait_for_model(DEFAULT_MODEL)


if __name__ == "__main__":
    RealWindow.program, RealWindow.cmake = Path(sys.argv[1]).resolve(), sys.argv[2]
    unittest.main(argv=[sys.argv[0], *(f"RealWindow.test_{name}" for name in sys.argv[3:])])
