#!/usr/bin/env python3
"""Writes assets/Quennow.glb, a kestrel figurine perched in a brass ring, and assets/default.obj, a plain knot.

Needs numpy and Pillow. The figurine is Y-up and faces +X.
"""
import io
import json
import struct
from pathlib import Path

import numpy as np
from PIL import Image

ASSETS = Path(__file__).resolve().parents[1]
TAU = 2 * np.pi


def unit(v):
    return v / np.maximum(np.linalg.norm(v, axis=-1, keepdims=True), 1e-12)


def smoothstep(low, high, x):
    t = np.clip((x - low) / (high - low), 0, 1)
    return t * t * (3 - 2 * t)


def spline(points, count):
    """A Catmull-Rom curve through the rows of `points`."""
    p = np.asarray(points, float)
    p = np.vstack([2 * p[0] - p[1], p, 2 * p[-1] - p[-2]])
    at = np.linspace(0, len(p) - 3, count)
    i = np.minimum(at.astype(int), len(p) - 4)
    t = (at - i)[:, None]
    a, b, c, d = p[i], p[i + 1], p[i + 2], p[i + 3]
    return b + 0.5 * t * (c - a + t * (2 * a - 5 * b + 4 * c - d + t * (3 * (b - c) + d - a)))


class Surface:
    """A grid of points whose rows are closed rings."""

    def __init__(self, grid):
        self.grid = grid

    def moved(self, offset, turn=0.0, lean=0.0):
        """Leans about X, turns about Y, then moves."""
        c, s, cl, sl = np.cos(turn), np.sin(turn), np.cos(lean), np.sin(lean)
        rotation = np.array([[c, 0, s], [0, 1, 0], [-s, 0, c]]) @ np.array([[1, 0, 0], [0, cl, -sl], [0, sl, cl]])
        return Surface(self.grid @ rotation.T + offset)

    def mirrored(self):
        return Surface(self.grid[:, ::-1] * [1, 1, -1])

    def arrays(self):
        rows, columns, _ = self.grid.shape
        index = np.arange(rows * columns).reshape(rows, columns)
        a, b, c, d = index[:-1, :-1], index[:-1, 1:], index[1:, 1:], index[1:, :-1]
        triangles = np.stack([a, b, c, a, c, d], -1).reshape(-1, 3)
        positions = self.grid.reshape(-1, 3)

        # Summed over coincident points, so that seams and poles are smooth.
        _, weld = np.unique(np.round(positions, 6) + 0.0, axis=0, return_inverse=True)
        corners = positions[triangles]
        faces = np.cross(corners[:, 1] - corners[:, 0], corners[:, 2] - corners[:, 0])
        sums = np.zeros_like(positions)
        for k in range(3):
            np.add.at(sums, weld.ravel()[triangles[:, k]], faces)
        uvs = np.stack(np.meshgrid(np.linspace(0, 1, columns), np.linspace(0, 1, rows)), -1).reshape(-1, 2)
        return positions, unit(sums[weld.ravel()]), uvs, triangles[np.linalg.norm(faces, axis=1) > 1e-12]


def sweep(centres, depths, widths, sides):
    """Ellipses along a curve in the XY plane: `depths` in that plane, `widths` along Z."""
    centres = np.column_stack([centres, np.zeros(len(centres))])
    across = np.cross([0, 0, 1], unit(np.gradient(centres, axis=0, edge_order=2)))
    angle = np.linspace(0, TAU, sides + 1)[None, :, None]
    return Surface(centres[:, None] + across[:, None] * np.cos(angle) * np.reshape(depths, (-1, 1, 1))
                   + np.array([0, 0, 1]) * np.sin(angle) * np.reshape(widths, (-1, 1, 1)))


def limb(sections, rings, sides, cap=0.12):
    """A closed, rounded body through sections of (x, y, depth, width)."""
    dense = spline(sections, 1024)
    t = (1 - np.cos(np.linspace(0, np.pi, rings))) / 2
    x, y, depth, width = (np.interp(t, np.linspace(0, 1, len(dense)), dense[:, k]) for k in range(4))
    rounding = np.sqrt(1 - (1 - np.minimum(np.minimum(t, 1 - t) / cap, 1)) ** 2)
    return sweep(np.column_stack([x, y]), depth * rounding, width * rounding, sides)


def lathe(profile, sides=64):
    """Turns (radius, height) points, listed from the bottom up, about Y."""
    radius, height = np.asarray(profile, float).T[:, :, None]
    angle = np.linspace(0, TAU, sides + 1)
    return Surface(np.stack([radius * np.cos(angle), height + 0 * angle, -radius * np.sin(angle)], -1))


def disc(radius, bottom, top, bevel, sides=64):
    quarter = np.linspace(0, np.pi / 2, 5)
    lower = [(radius - bevel + bevel * np.sin(a), bottom + bevel - bevel * np.cos(a)) for a in quarter]
    upper = [(radius - bevel + bevel * np.cos(a), top - bevel + bevel * np.sin(a)) for a in quarter]
    flat = radius - 1.2 * bevel
    return lathe([(0, bottom), (flat, bottom), *lower, *upper, (flat, top), (0, top)], sides)


def ball(radius, centre):
    arc = np.linspace(0, np.pi, 13)
    return lathe(np.column_stack([np.sin(arc), -np.cos(arc)]) * radius, 20).moved(centre)


def hoop(radius, depth, width, centre):
    angle = np.linspace(0, TAU, 129)[:, None, None]
    around = np.linspace(0, TAU, 17)[None, :, None]
    outward = np.concatenate([np.cos(angle), np.sin(angle), 0 * angle], -1)
    return Surface(outward * (radius - depth * np.cos(around)) + np.array([0, 0, width]) * np.sin(around) + centre)


def both_sides(surfaces):
    return [side for surface in surfaces for side in (surface, surface.mirrored())]


def plumage(size=512):
    """The body's glaze. u runs around it from the back; v from the tail to the face."""
    u, v = np.meshgrid(np.linspace(0, 1, size), np.linspace(0, 1, size))
    around = 1 - np.abs(2 * u - 1)
    colour = np.broadcast_to(np.array([196.0, 92, 44]), (size, size, 3))

    def paint(rgb, coverage):
        return colour + (np.array(rgb) - colour) * coverage[..., None]

    breast = smoothstep(0.44, 0.5, around)
    colour = paint((246, 232, 208), breast)
    row = np.floor(v * 34)
    cell_x, cell_y = (u * 26 + row * 0.5) % 1 - 0.5, (v * 34) % 1 - 0.5
    spots = 1 - smoothstep(0.1, 0.14, np.hypot(cell_x, cell_y * 0.55))
    colour = paint((92, 54, 40), spots * breast * (row > 9) * (row < 18))
    colour = paint((70, 100, 134), smoothstep(0, 0.006, v - 0.60 - 0.2 * smoothstep(0.4, 1.0, around)))
    png = io.BytesIO()
    Image.fromarray(colour.round().astype(np.uint8)).save(png, "PNG", optimize=True)
    return png.getvalue()


def feather(root, tip, depth, width):
    root, tip = np.array(root), np.array(tip)
    shape = zip(np.linspace(0, 1, 4), (0.9, 1.0, 0.8, 0.35))
    return limb([(*(root + (tip - root) * t), depth * k, width * k) for t, k in shape], 20, 14, 0.2)


def figurine():
    """Gives (name, material, surfaces) for every part."""
    body = limb([(-0.25, 0.56, 0.03, 0.04), (-0.13, 0.68, 0.115, 0.115), (-0.02, 0.82, 0.168, 0.158),
                 (0.05, 0.97, 0.148, 0.142), (0.085, 1.09, 0.116, 0.112), (0.115, 1.18, 0.112, 0.106),
                 (0.15, 1.26, 0.10, 0.098)], 72, 48, 0.17)
    coverts = [feather((0.075, 1.05), (-0.27, 0.62), 0.112, 0.062).moved([0, 0, 0.128])]
    primaries = [feather((-0.02 - 0.022 * k, 0.86 + 0.022 * k), (-0.34 - 0.04 * k, 0.53 - 0.012 * k), 0.05, 0.018)
                 .moved([0, 0, 0.118 - 0.012 * k], turn=-0.07 * k) for k in range(3)]
    tail = [feather((-0.14, 0.68), (-0.47, 0.33), 0.014, 0.042).moved([0.14, -abs(k) * 0.004, 0])
            .moved([-0.14, 0, 0], turn=0.13 * k) for k in range(-2, 3)]
    beak = limb([(0.19, 1.168, 0.04, 0.036), (0.24, 1.166, 0.03, 0.025), (0.274, 1.146, 0.018, 0.014),
                 (0.282, 1.108, 0.003, 0.003)], 20, 16)
    leg = limb([(-0.02, 0.72, 0.024, 0.024), (-0.012, 0.62, 0.013, 0.013), (0.0, 0.545, 0.012, 0.012)], 10, 12)
    toe = limb([(-0.03, 0.53, 0.007, 0.007), (0.0, 0.552, 0.01, 0.01), (0.032, 0.525, 0.006, 0.006)], 10, 8)
    legs = both_sides([leg.moved([0, 0, 0.055])] + [toe.moved([0, 0, 0.055 + 0.017 * k]) for k in (-1, 0, 1)])
    eye = np.array([0.172, 1.188, 0.066])
    perch = disc(0.022, -0.15, 0.15, 0.012, 20).moved([0, 0.522, 0], lean=np.pi / 2)
    post = lathe(spline([(0.1, 0.115), (0.045, 0.14), (0.026, 0.2), (0.02, 0.3), (0.016, 0.42), (0.018, 0.52)], 24), 32)
    ring = hoop(0.6, 0.014, 0.032, [0, 0.84, 0]).moved([0, 0, 0], turn=0.3)
    return [
        ("Body", "Plumage", [body]),
        ("Wings", "Copper", both_sides(coverts)),
        ("Feathers", "Slate glaze", both_sides(primaries) + tail),
        ("Eyes", "Onyx", both_sides([ball(0.024, eye)])),
        ("Beak and legs", "Brass", [beak, *legs]),
        ("Stand", "Brass", [perch, post, ring, ball(0.045, [0, 0.24, 0]), disc(0.372, 0, 0.022, 0.008)]),
        ("Plinth", "Onyx", [disc(0.36, 0.02, 0.12, 0.018)]),
    ]


MATERIALS = {
    "Plumage": {"baseColorTexture": {"index": 0}, "metallicFactor": 0, "roughnessFactor": 0.32},
    "Copper": {"baseColorFactor": [0.86, 0.33, 0.15, 1], "metallicFactor": 1, "roughnessFactor": 0.34},
    "Slate glaze": {"baseColorFactor": [0.04, 0.085, 0.17, 1], "metallicFactor": 0, "roughnessFactor": 0.25},
    "Onyx": {"baseColorFactor": [0.02, 0.022, 0.028, 1], "metallicFactor": 0, "roughnessFactor": 0.2},
    "Brass": {"baseColorFactor": [1, 0.72, 0.27, 1], "metallicFactor": 1, "roughnessFactor": 0.26},
}


def write_glb(path, parts):
    blob, views, accessors, meshes = bytearray(), [], [], []

    def view(data):
        views.append({"buffer": 0, "byteOffset": len(blob), "byteLength": len(data)})
        blob.extend(data + bytes(-len(data) % 4))
        return len(views) - 1

    def accessor(values, kind, component, **extra):
        accessors.append({"bufferView": view(values.tobytes()), "componentType": component, "count": len(values),
                          "type": kind, **extra})
        return len(accessors) - 1

    for name, material, surfaces in parts:
        positions, normals, uvs, triangles = zip(*(surface.arrays() for surface in surfaces))
        firsts = np.cumsum([0] + [len(p) for p in positions])
        indices = np.concatenate([t + first for t, first in zip(triangles, firsts)]).astype("<u2").ravel()
        positions, normals, uvs = (np.concatenate(a).astype("<f4") for a in (positions, normals, uvs))
        attributes = {
            "POSITION": accessor(positions, "VEC3", 5126, min=positions.min(0).tolist(), max=positions.max(0).tolist()),
            "NORMAL": accessor(normals, "VEC3", 5126),
            "TEXCOORD_0": accessor(uvs, "VEC2", 5126),
        }
        meshes.append({"name": name, "primitives": [{"attributes": attributes, "indices": accessor(indices, "SCALAR", 5123),
                                                     "material": list(MATERIALS).index(material)}]})

    image = view(plumage())
    text = json.dumps({
        "asset": {"version": "2.0"},
        "scene": 0,
        "scenes": [{"nodes": [len(meshes)]}],
        "nodes": [{"name": mesh["name"], "mesh": i} for i, mesh in enumerate(meshes)]
        + [{"name": "Quennow", "children": list(range(len(meshes)))}],
        "meshes": meshes,
        "materials": [{"name": name, "pbrMetallicRoughness": values} for name, values in MATERIALS.items()],
        "textures": [{"source": 0}],
        "images": [{"name": "plumage", "bufferView": image, "mimeType": "image/png"}],
        "accessors": accessors,
        "bufferViews": views,
        "buffers": [{"byteLength": len(blob)}],
    }, separators=(",", ":")).encode()
    text += b" " * (-len(text) % 4)
    chunks = struct.pack("<I4s", len(text), b"JSON") + text + struct.pack("<I4s", len(blob), b"BIN\0") + blob
    path.write_bytes(struct.pack("<4sII", b"glTF", 2, 12 + len(chunks)) + chunks)


def write_knot(path, rings=96, sides=10):
    t = np.linspace(0, TAU, rings, endpoint=False)
    centres = np.column_stack([np.sin(t) + 2 * np.sin(2 * t), np.cos(t) - 2 * np.cos(2 * t), -np.sin(3 * t)])
    forward = unit(np.roll(centres, -1, 0) - np.roll(centres, 1, 0))
    across = unit(np.cross([0, 0, 1], forward))
    angle = np.linspace(0, TAU, sides, endpoint=False)[None, :, None]
    normals = across[:, None] * np.cos(angle) + np.cross(forward, across)[:, None] * np.sin(angle)

    lines = ["o Knot"]
    lines += ["v %.4f %.4f %.4f" % tuple(p) for p in (centres[:, None] + 0.55 * normals).reshape(-1, 3)]
    lines += ["vn %.3f %.3f %.3f" % tuple(n) for n in normals.reshape(-1, 3)]
    for ring in range(rings):
        for side in range(sides):
            corners = ((ring + r) % rings * sides + (side + s) % sides + 1 for r, s in ((0, 0), (0, 1), (1, 1), (1, 0)))
            lines.append("f " + " ".join(f"{i}//{i}" for i in corners))
    path.write_text("\n".join(lines) + "\n")


if __name__ == "__main__":
    write_glb(ASSETS / "Quennow.glb", figurine())
    write_knot(ASSETS / "default.obj")
