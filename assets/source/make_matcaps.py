#!/usr/bin/python3
"""Paint the eight matcaps: lit spheres whose rim colour runs on into the corners, so that filtering finds no edge.

usage: make_matcaps.py FOLDER     (needs python3-numpy and python3-pil)
"""
import sys
from pathlib import Path

import numpy as np
from PIL import Image

SIZE, OVERSAMPLING = 256, 2


def unit(*v):
    return np.array(v) / np.linalg.norm(v)


def sphere_normals():
    steps = (np.arange(SIZE * OVERSAMPLING) + 0.5) / (SIZE * OVERSAMPLING) * 2 - 1
    x, y = np.meshgrid(steps, -steps)
    shrink = np.maximum(np.hypot(x, y) / 0.998, 1)
    x, y = x / shrink, y / shrink
    return np.stack([x, y, np.sqrt(1 - x * x - y * y)], -1)


# X is right, Y is up and Z points at the viewer. Every term below has one channel, and is tinted by an RGB factor.
NORMAL = sphere_normals()
FACING = NORMAL[..., 2:]
REFLECTED = 2 * FACING * NORMAL - [0, 0, 1]
KEY, FILL, RIM, BOUNCE = unit(-0.5, 0.65, 0.6), unit(0.8, 0.0, 0.55), unit(0.75, 0.4, -0.55), unit(0.2, -0.9, 0.2)


def rgb(*channels):
    return np.array(channels)


def smoothstep(low, high, x):
    t = np.clip((x - low) / (high - low), 0, 1)
    return t * t * (3 - 2 * t)


def cosine(vectors, light):
    return (vectors @ light)[..., None]


def diffuse(light, wrap=0.3):
    """Light that reaches `wrap` beyond the terminator, as a large lamp's does."""
    return np.clip((cosine(NORMAL, light) + wrap) / (1 + wrap), 0, 1) ** (1 + wrap)


def gloss(light, sharpness):
    return np.exp(sharpness * (cosine(REFLECTED, light) - 1))


def window(light, half_width, half_height, softness):
    right = unit(*np.cross([0, 1, 0], light))
    depth = np.maximum(cosine(REFLECTED, light), 1e-3)
    x, y = cosine(REFLECTED, right) / depth, cosine(REFLECTED, np.cross(light, right)) / depth
    return smoothstep(softness, -softness, abs(x) - half_width) * smoothstep(softness, -softness, abs(y) - half_height)


def fresnel(power=3):
    return (1 - FACING) ** power


def mirrored_studio(softness):
    up = REFLECTED[..., 1:2]
    ground = 0.025 + 0.20 * smoothstep(0.15, 1.0, -up)
    sky = 0.55 - 0.38 * smoothstep(-0.1, 0.7, up)
    room = ground + (sky - ground) * smoothstep(-0.18 - softness, -0.18 + softness, up)
    lamps = 1.9 * window(KEY, 0.45, 0.35, softness) + 0.8 * window(unit(0.9, 0.25, 0.2), 0.16, 0.6, softness)
    return room + lamps + 0.7 * gloss(RIM, 9)


def plaster():
    light = 0.10 * rgb(0.95, 1, 1.12) + 0.74 * diffuse(KEY, 0.45) + 0.13 * diffuse(FILL) + 0.06 * diffuse(BOUNCE)
    return rgb(0.93, 0.91, 0.87) * light


def clay():
    light = 0.09 + 0.95 * diffuse(KEY) + 0.16 * rgb(0.8, 0.9, 1.2) * diffuse(FILL) + 0.10 * diffuse(BOUNCE)
    return rgb(0.52, 0.27, 0.17) * light + 0.05 * gloss(KEY, 5) + rgb(0.20, 0.15, 0.12) * diffuse(RIM)


def hard_surface():
    body = rgb(0.17, 0.19, 0.23) * (0.14 + 0.9 * diffuse(KEY, 0.1) + 0.25 * diffuse(FILL))
    shine = 0.50 * gloss(KEY, 22) + 0.10 * gloss(KEY, 4) + 0.10 * window(FILL, 0.12, 0.7, 0.15)
    return body + shine + rgb(0.35, 0.48, 0.68) * diffuse(RIM, 0.1) + rgb(0.07, 0.05, 0.035) * diffuse(BOUNCE)


def ceramic():
    body = rgb(0.66, 0.76, 0.76) * (0.20 + 0.62 * diffuse(KEY, 0.6) + 0.14 * diffuse(BOUNCE))
    glaze = 0.75 * window(KEY, 0.26, 0.2, 0.03) + (0.06 + 0.5 * fresnel()) * mirrored_studio(0.03)
    return body + glaze


def metal():
    return (rgb(0.80, 0.83, 0.88) + 0.2 * fresnel()) * mirrored_studio(0.09)


def toon():
    lit = cosine(NORMAL, KEY)
    color = rgb(0.10, 0.15, 0.36)
    for threshold, band in ((0.08, rgb(0.20, 0.36, 0.68)), (0.55, rgb(0.42, 0.64, 0.90)), (0.965, rgb(0.92, 0.96, 1))):
        color = color + (band - color) * smoothstep(threshold - 0.008, threshold + 0.008, lit)
    return color + (rgb(0.012, 0.016, 0.04) - color) * smoothstep(0.30, 0.26, FACING)


def brass():
    return (rgb(0.86, 0.58, 0.20) + 0.3 * fresnel()) * mirrored_studio(0.3) + 0.35 * gloss(KEY, 30)


def red_wax():
    scattered = rgb(0.20, 0.012, 0.006) * (0.35 + diffuse(KEY, 1.0)) + rgb(0.30, 0.05, 0.015) * fresnel(2)
    surface = rgb(0.24, 0.055, 0.035) * diffuse(KEY, 0.1) + rgb(0.06, 0.015, 0.01) * diffuse(FILL)
    return scattered + surface + rgb(0.55, 0.45, 0.40) * gloss(KEY, 45) + rgb(0.07, 0.04, 0.03) * gloss(KEY, 6)


def to_image(linear):
    knee = 0.75
    linear = np.where(linear > knee, knee + (1 - knee) * np.tanh((linear - knee) / (1 - knee)), linear)
    linear = linear.reshape(SIZE, OVERSAMPLING, SIZE, OVERSAMPLING, 3).mean((1, 3))
    srgb = np.where(linear > 0.0031308, 1.055 * linear ** (1 / 2.4) - 0.055, 12.92 * linear)
    return Image.fromarray(np.round(srgb * 255).astype(np.uint8))


def main(folder):
    for paint in (plaster, clay, hard_surface, ceramic, metal, toon, brass, red_wax):
        to_image(paint()).save(folder / f"{paint.__name__}.png", optimize=True)


if __name__ == "__main__":
    main(Path(sys.argv[1]))
