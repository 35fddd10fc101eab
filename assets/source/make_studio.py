#!/usr/bin/python3
"""Paint the built-in lighting environment: a grey photo studio with soft boxes, as a Radiance panorama.

usage: make_studio.py OUTPUT.hdr     (needs python3-numpy)
"""
import sys
from itertools import groupby
from pathlib import Path

import numpy as np

WIDTH, HEIGHT = 1024, 512

# Azimuth and elevation in degrees, half width and half height at distance 1, radiance. Z is up. The home view looks
# from the -Y side, and the key light stands on the side that the directional light comes from.
SOFT_BOXES = [
    (-122, 27, 0.30, 0.23, (5.8, 5.55, 5.2)),  # key
    (-60, 80, 0.28, 0.18, (2.2, 2.2, 2.3)),  # overhead
    (8, 14, 0.13, 0.42, (2.3, 2.45, 2.7)),  # fill
    (78, 20, 0.07, 0.50, (7.0, 7.3, 8.0)),  # rim strips
    (168, 16, 0.07, 0.50, (6.0, 5.8, 5.6)),
    (-52, 6, 0.30, 0.10, (0.6, 0.6, 0.6)),  # reflector below the lens
]


def smoothstep(low, high, x):
    t = np.clip((x - low) / (high - low), 0, 1)
    return t * t * (3 - 2 * t)


def direction(azimuth, elevation):
    return np.stack([np.cos(elevation) * np.cos(azimuth), np.cos(elevation) * np.sin(azimuth), np.sin(elevation)], -1)


def room(rays):
    """Walls that darken towards the ceiling, and a floor with a pool of light below the subject."""
    up = rays[..., 2]
    walls = 0.36 - 0.20 * smoothstep(0.0, 0.8, up)
    walls = walls * (1 + 0.22 * np.cos(2 * np.arctan2(rays[..., 1], rays[..., 0]) - 4.2) * (1 - up * up))
    floor = 0.15 + 0.14 * smoothstep(0.15, 0.95, -up)
    grey = floor + (walls - floor) * smoothstep(-0.16, 0.02, up)
    return grey[..., None] * np.array([0.98, 1.0, 1.03])


def soft_box(rays, azimuth, elevation, half_width, half_height, radiance):
    """A rounded rectangle that is brightest in its middle, and the glow that it casts on the wall around it."""
    axis = direction(np.radians(azimuth), np.radians(elevation))
    right = np.cross(axis, [0, 0, 1])
    right /= np.linalg.norm(right)
    depth = np.maximum(rays @ axis, 1e-3)
    x, y = rays @ right / depth, rays @ np.cross(right, axis) / depth

    corner = 0.04
    outside = np.hypot(np.maximum(abs(x) - half_width + corner, 0), np.maximum(abs(y) - half_height + corner, 0))
    panel = smoothstep(corner + 0.015, corner - 0.015, outside)
    falloff = 1.15 - 0.25 * np.minimum((x / half_width) ** 2 + (y / half_height) ** 2, 2)
    glow = 0.02 * np.exp(-outside * 4)
    return (panel * falloff + glow)[..., None] * np.array(radiance)


def run_length_encoded(channel):
    out, literals = bytearray(), []

    def flush():
        for start in range(0, len(literals), 128):
            piece = literals[start:start + 128]
            out.extend([len(piece), *piece])
        literals.clear()

    for value, run in groupby(channel.tolist()):
        count = len(list(run))
        if count < 3:
            literals.extend([value] * count)
            continue
        flush()
        for start in range(0, count, 127):
            out.extend([128 + min(count - start, 127), value])
    flush()
    return out


def radiance_file(image):
    _, exponent = np.frexp(image.max(-1, keepdims=True))
    rgbe = np.concatenate([np.minimum(np.ldexp(image, 8 - exponent) + 0.5, 255), exponent + 128], -1).astype(np.uint8)
    out = bytearray(f"#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y {HEIGHT} +X {WIDTH}\n".encode())
    for row in rgbe:
        out.extend([2, 2, WIDTH >> 8, WIDTH & 255])
        for channel in row.T:
            out.extend(run_length_encoded(channel))
    return out


def main(output):
    u, v = np.meshgrid((np.arange(WIDTH) + 0.5) / WIDTH, (np.arange(HEIGHT) + 0.5) / HEIGHT)
    rays = direction((0.5 - u) * 2 * np.pi, (0.5 - v) * np.pi)
    output.write_bytes(radiance_file(room(rays) + sum(soft_box(rays, *box) for box in SOFT_BOXES)))


if __name__ == "__main__":
    main(Path(sys.argv[1]))
