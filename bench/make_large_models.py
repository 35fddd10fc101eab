#!/usr/bin/python3
"""Write one rippled torus (1M vertices, 2M triangles) in every format, a 1M-point splat cloud and two USD stages.

usage: make_large_models.py FOLDER     (needs python3-numpy; the FBX file is left out without blender)
       make_large_models.py FOLDER MILLIONS
                                       only a GLB torus of about that many million triangles, as torus-{MILLIONS}m.glb
"""
import json
import shutil
import struct
import subprocess
import sys
import zipfile
from pathlib import Path

import numpy as np

N = 1000


def torus(n=N):
    """An n x n grid of quads round the ring."""
    u, v = (a.ravel() for a in np.meshgrid(np.arange(n) / n, np.arange(n) / n, indexing="ij"))
    a, b = u * 2 * np.pi, v * 2 * np.pi
    r = 0.4 + 0.02 * np.sin(24 * a) * np.sin(12 * b)
    normals = np.stack([np.cos(b) * np.cos(a), np.sin(b), -np.cos(b) * np.sin(a)], 1)
    points = np.stack([np.cos(a), 0 * a, -np.sin(a)], 1) + normals * r[:, None]
    i, j = np.divmod(np.arange(n * n), n)
    i1, j1 = (i + 1) % n, (j + 1) % n
    quads = np.stack([i * n + j, i1 * n + j, i1 * n + j1, i * n + j1], 1).astype("<u4")
    return points.astype("<f4"), normals.astype("<f4"), np.stack([u, v], 1).astype("<f4"), quads


def rows(template, table):
    return (template * len(table)) % tuple(table.ravel().tolist())


def ply_header(count, names, faces=0):
    text = f"ply\nformat binary_little_endian 1.0\nelement vertex {count}\n"
    text += "".join(f"property float {name}\n" for name in names)
    if faces:
        text += f"element face {faces}\nproperty list uchar uint vertex_indices\n"
    return (text + "end_header\n").encode()


def glb(points, normals, uvs, triangles):
    blocks = [a.tobytes() for a in (points, normals, uvs, triangles)]
    offsets = np.cumsum([0] + [len(b) for b in blocks]).tolist()
    kinds = [(5126, "VEC3", len(points))] * 2 + [(5126, "VEC2", len(uvs)), (5125, "SCALAR", triangles.size)]
    accessors = [dict(bufferView=k, componentType=c, type=t, count=n) for k, (c, t, n) in enumerate(kinds)]
    accessors[0].update(min=points.min(0).tolist(), max=points.max(0).tolist())
    text = json.dumps(dict(
        asset=dict(version="2.0"), scene=0, scenes=[dict(nodes=[0])], nodes=[dict(mesh=0)],
        meshes=[dict(primitives=[dict(attributes=dict(POSITION=0, NORMAL=1, TEXCOORD_0=2), indices=3)])],
        accessors=accessors, buffers=[dict(byteLength=offsets[-1])],
        bufferViews=[dict(buffer=0, byteOffset=o, byteLength=len(b)) for o, b in zip(offsets, blocks)])).encode()
    text += b" " * (-len(text) % 4)
    body = struct.pack("<I4s", len(text), b"JSON") + text + struct.pack("<I4s", offsets[-1], b"BIN\0") + b"".join(blocks)
    return struct.pack("<4sII", b"glTF", 2, 12 + len(body)) + body


def prims(count):
    """A stage of sibling triangles that each take their geometry from one class."""
    return ('#usda 1.0\nclass Mesh "Triangle"\n{\n'
            '    int[] faceVertexCounts = [3]\n    int[] faceVertexIndices = [0, 1, 2]\n'
            '    point3f[] points = [(0, 0, 0), (1, 0, 0), (0, 1, 0)]\n'
            '    uniform token[] xformOpOrder = ["xformOp:translate"]\n}\n'
            + rows('def "T%d" (references = </Triangle>)\n{\n    double3 xformOp:translate = (%d, 0, 0)\n}\n',
                   np.arange(count).repeat(2).reshape(-1, 2)))


def main(out):
    out.mkdir(parents=True, exist_ok=True)
    points, normals, uvs, quads = torus()
    triangles = quads[:, [0, 1, 2, 0, 2, 3]].reshape(-1, 3)

    facets = np.zeros(len(triangles), [("n", "<f4", 3), ("p", "<f4", (3, 3)), ("a", "<u2")])
    facets["p"] = points[triangles]
    (out / "torus.stl").write_bytes(bytes(80) + struct.pack("<I", len(facets)) + facets.tobytes())

    faces = np.zeros(len(triangles), [("n", "u1"), ("i", "<u4", 3)])
    faces["n"], faces["i"] = 3, triangles
    (out / "torus.ply").write_bytes(ply_header(len(points), "x y z nx ny nz".split(), len(faces))
                                    + np.hstack([points, normals]).tobytes() + faces.tobytes())

    names = "x y z nx ny nz f_dc_0 f_dc_1 f_dc_2".split() + [f"f_rest_{k}" for k in range(45)]
    names += "opacity scale_0 scale_1 scale_2 rot_0 rot_1 rot_2 rot_3".split()
    splats = np.hstack([points, 0 * normals, normals, np.zeros((len(points), len(names) - 9), "<f4")])
    (out / "splats.ply").write_bytes(ply_header(len(points), names) + splats.tobytes())

    (out / "torus.obj").write_text(
        rows("v %.6f %.6f %.6f\n", points) + rows("vt %.6f %.6f\n", uvs) + rows("vn %.4f %.4f %.4f\n", normals)
        + rows("f" + " %d/%d/%d" * 4 + "\n", np.repeat(quads + 1, 3, 1)))

    (out / "torus.glb").write_bytes(glb(points, normals, uvs, triangles))

    with zipfile.ZipFile(out / "torus.3mf", "w", zipfile.ZIP_DEFLATED) as package:
        package.writestr("[Content_Types].xml",
                         '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
                         '<Default Extension="model" ContentType="application/vnd.ms-package.3dmanufacturing-3dmodel+xml"/></Types>')
        package.writestr("_rels/.rels",
                         '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
                         '<Relationship Id="r" Target="/3D/3dmodel.model" '
                         'Type="http://schemas.microsoft.com/3dmanufacturing/2013/01/3dmodel"/></Relationships>')
        package.writestr("3D/3dmodel.model",
                         '<model unit="millimeter" xmlns="http://schemas.microsoft.com/3dmanufacturing/core/2015/02">'
                         '<resources><object id="1" type="model"><mesh><vertices>\n'
                         + rows('<vertex x="%.6f" y="%.6f" z="%.6f"/>\n', points) + "</vertices><triangles>\n"
                         + rows('<triangle v1="%d" v2="%d" v3="%d"/>\n', triangles)
                         + '</triangles></mesh></object></resources><build><item objectid="1"/></build></model>')

    (out / "torus.usda").write_text(
        '#usda 1.0\ndef Mesh "Torus"\n{\n'
        f'    int[] faceVertexCounts = [{", ".join(["4"] * len(quads))}]\n'
        f'    int[] faceVertexIndices = [{rows("%d, ", quads.ravel())[:-2]}]\n'
        f'    point3f[] points = [{rows("(%.6f, %.6f, %.6f), ", points)[:-2]}]\n'
        f'    normal3f[] normals = [{rows("(%.4f, %.4f, %.4f), ", normals)[:-2]}]\n'
        f'    texCoord2f[] primvars:st = [{rows("(%.6f, %.6f), ", uvs)[:-2]}] (interpolation = "vertex")\n}}\n')

    (out / "prims10k.usda").write_text(prims(10_000))
    (out / "prims100k.usda").write_text(prims(100_000))

    if not shutil.which("blender"):
        return
    convert = ("import bpy; bpy.ops.wm.read_factory_settings(use_empty=True); "
               f"bpy.ops.wm.obj_import(filepath={str(out / 'torus.obj')!r}); "
               f"bpy.ops.export_scene.fbx(filepath={str(out / 'torus.fbx')!r})")
    subprocess.run(["blender", "-b", "--factory-startup", "--python-exit-code", "1", "--python-expr", convert],
                   check=True, stdout=subprocess.DEVNULL)


def sized_torus(out, millions):
    """Two triangles to a quad of the grid."""
    points, normals, uvs, quads = torus(round((millions * 1e6 / 2) ** 0.5))
    triangles = quads[:, [0, 1, 2, 0, 2, 3]].reshape(-1, 3)
    out.mkdir(parents=True, exist_ok=True)
    (out / f"torus-{millions}m.glb").write_bytes(glb(points, normals, uvs, triangles))


if __name__ == "__main__":
    if len(sys.argv) > 2:
        sized_torus(Path(sys.argv[1]).resolve(), int(sys.argv[2]))
    else:
        main(Path(sys.argv[1]).resolve())
