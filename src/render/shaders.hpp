#pragma once

#include <map>
#include <tuple>

#include "render/gpu/program.hpp"
#include "scene/material.hpp"

namespace kestrune {

/// A pair of files in render/shaders.
struct Shader {
    std::string_view vertex;
    std::string_view fragment;

    bool operator==(const Shader&) const = default;
};

/// What a variant of a shader is compiled with. A material pays only for what it has.
struct ShaderFeatures {
    bool skinned = false;
    bool vertex_colors = false;
    bool alpha_test = false;
    /// The vertices have no normals of their own, so each face is shaded with its own.
    bool face_normals = false;
    PerSlot<bool> maps{};
    /// The map is read from the alpha of the base colour's texture, or of the normal map's.
    bool metallic_in_alpha = false;
    bool roughness_in_alpha = false;
    /// Some map reads the texture coordinates of another set than the first, or moved.
    bool mapped_uvs = false;
    /// Some map reads the second set.
    bool second_uv_set = false;

    bool operator==(const ShaderFeatures&) const = default;
};

/// Compiles each variant when it is first asked for, and keeps it.
class ShaderCache {
public:
    const gpu::Program& get(Shader shader, const ShaderFeatures& features = {});

private:
    using Key = std::tuple<std::string_view, std::string_view, std::string>;

    std::map<Key, gpu::Program> programs_;
};

}  // namespace kestrune
