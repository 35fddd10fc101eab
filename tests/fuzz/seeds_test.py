"""The fuzzers' seeds: each goes to the reader that its signature names, and a damaged one is kept whole."""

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

    def test_a_damaged_archive_is_kept_whole(self):
        model = b"<model>" + b"<vertex x='1'/>" * 40 + b"</model>"
        sound = archive(model)
        # The member's checksum as the central directory has it, and a byte of its compressed data.
        damaged = {
            "bad-checksum.3mf": with_flipped_byte(sound, sound.index(b"PK\x01\x02") + 16),
            "bad-stream.3mf": with_flipped_byte(sound, 30 + len("3D/3dmodel.model") + 2),
        }
        seeds, said = self.seeds_of("3mf", {"sound.3mf": sound, **damaged})
        self.assertEqual(seeds, sorted([sound, model, *damaged.values()]))
        for name in damaged:
            self.assertIn(name, said)

    def test_a_glb_shorter_than_its_header_is_kept_whole(self):
        json = b'{"asset":{"version":"2.0"}}   '
        whole = b"glTF" + struct.pack("<II", 2, 20 + len(json)) + struct.pack("<I", len(json)) + b"JSON" + json
        short = b"glTF\x02\x00\x00\x00"
        seeds, said = self.seeds_of("glb", {"sound.glb": whole, "short.glb": short})
        self.assertIn(whole, seeds)
        self.assertIn(short, seeds)
        self.assertIn("short.glb", said)

    def test_a_seed_goes_to_the_reader_that_its_signature_names(self):
        text, crate = b"#usda 1.0\ndef Mesh \"m\" {}\n", b"PXR-USDC" + bytes(80)
        binary_gltf = b"glTF" + struct.pack("<II", 2, 12)
        files = {"text.usd": text, "crate.usd": crate, "crate.usda": crate, "binary.gltf": binary_gltf}
        self.assertEqual(self.seeds_of("usda", files)[0], [text])
        self.assertEqual(self.seeds_of("usdc", files)[0], [crate, crate])
        self.assertEqual(self.seeds_of("gltf", files)[0], [])
        self.assertIn(binary_gltf, self.seeds_of("glb", files)[0])


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
