"""The fuzzers' seeds: a seed file too damaged to take apart is skipped, and the others still seed."""

import importlib.util
import io
import struct
import sys
import tempfile
import unittest
import zipfile
from contextlib import redirect_stderr
from pathlib import Path

RUN = Path(__file__).resolve().parents[2] / "fuzz/run.py"
spec = importlib.util.spec_from_file_location("fuzz_run", RUN)
run = importlib.util.module_from_spec(spec)
spec.loader.exec_module(run)


def archive(model):
    data = io.BytesIO()
    with zipfile.ZipFile(data, "w", zipfile.ZIP_DEFLATED) as packed:
        packed.writestr("3D/3dmodel.model", model)
    return data.getvalue()


def with_flipped_byte(data, offset):
    damaged = bytearray(data)
    damaged[offset] ^= 0xFF
    return bytes(damaged)


class Seeds(unittest.TestCase):
    def seeds_of(self, target, files):
        with tempfile.TemporaryDirectory() as scratch:
            top, out = Path(scratch, "top"), Path(scratch, "out")
            top.mkdir()
            out.mkdir()
            for name, content in files.items():
                Path(top, name).write_bytes(content)
            run.SEED_FOLDERS = [top]
            said = io.StringIO()
            with redirect_stderr(said):
                run.write_seeds(target, out)
            return sorted(path.read_bytes() for path in out.iterdir()), said.getvalue()

    def test_a_damaged_archive_is_skipped(self):
        model = b"<model>" + b"<vertex x='1'/>" * 40 + b"</model>"
        sound = archive(model)
        # The member's checksum as the central directory has it, and a byte of its compressed data.
        damaged = {
            "bad-checksum.3mf": with_flipped_byte(sound, sound.index(b"PK\x01\x02") + 16),
            "bad-stream.3mf": with_flipped_byte(sound, 30 + len("3D/3dmodel.model") + 2),
        }
        seeds, said = self.seeds_of("3mf", {"sound.3mf": sound, **damaged})
        self.assertIn(model, seeds)
        for name in damaged:
            self.assertIn(name, said)
        self.assertEqual(said.count("skipped seed"), len(damaged))

    def test_a_glb_shorter_than_its_header_is_skipped(self):
        json = b'{"asset":{"version":"2.0"}}   '
        whole = b"glTF" + struct.pack("<II", 2, 20 + len(json)) + struct.pack("<I", len(json)) + b"JSON" + json
        seeds, said = self.seeds_of("glb", {"sound.glb": whole, "short.glb": b"glTF\x02\x00\x00\x00"})
        self.assertIn(whole, seeds)
        self.assertIn("skipped seed", said)
        self.assertIn("short.glb", said)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
