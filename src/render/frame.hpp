#pragma once

#include <vector>

#include "render/gpu/pass.hpp"
#include "render/view_settings.hpp"
#include "scene/material.hpp"

namespace kestrune {

/// A camera in the Z-up world, with OpenGL's clip space (z from -1 to 1).
struct CameraMatrices {
    Mat4 view{1.0f};
    /// For the viewport's aspect ratio.
    Mat4 projection{1.0f};

    bool operator==(const CameraMatrices&) const = default;
};

/// The sky on its way from one palette to another.
struct SkyFade {
    SkyPalette start;
    SkyPalette target;
    /// From 0 at `start` to 1 at `target`.
    float progress = 1.0f;

    bool operator==(const SkyFade&) const = default;
};

/// What the user has switched in the loaded model. Whatever lies beyond the end of a list is on.
struct ModelSwitches {
    /// By draw unit.
    std::vector<bool> mesh_visibility;
    /// By `SubMesh::material`.
    std::vector<PerSlot<bool>> texture_slot_flags;
    /// By `SubMesh::material`.
    std::vector<bool> vertex_color_flags;

    bool operator==(const ModelSwitches&) const = default;
};

/// All that decides the picture, besides the model with its pose and the environment.
struct Frame {
    /// Of the window, in physical pixels.
    gpu::Size surface_size{0, 0};
    /// Where the camera's picture lies; empty for the whole surface. The scene runs on beneath the drawers around it.
    gpu::Rect viewport_rect;
    /// Physical pixels to a point.
    float scale_factor = 1.0f;
    CameraMatrices camera;
    ViewSettings view;
    LightingSettings lighting;
    SkyFade sky;
    ModelSwitches switches;
    /// The draw units to outline. While there are any, the model's bounding box is shown too.
    std::vector<std::size_t> selection;
    bool show_skeleton = false;

    bool operator==(const Frame&) const = default;
};

}  // namespace kestrune
