#pragma once

#include "loaders/load_options.hpp"
#include "scene/playback.hpp"
#include "scene/runtime_model.hpp"

namespace kestrune::test {

inline constexpr LoadOptions as_authored{.normalize = false};

inline void pose_at(RuntimeModel& model, std::size_t clip, float time) {
    for (auto& graph : model.scene_graphs) {
        play_clip(graph, clip);
        advance_playback(graph, time);
    }
}

/// Where skinning puts a corner of a draw unit, before the model matrix.
inline Vec3 skinned_corner(const RuntimeModel& model, std::size_t draw_unit, std::size_t corner) {
    const auto& sub_mesh = model.sub_meshes.at(draw_unit);
    const auto& vertex = std::get<Bulk<SkinnedVertex>>(model.vertices).at(model.indices.at(sub_mesh.first + corner));
    if (!sub_mesh.skin) return vertex.position;
    const auto palette = compute_joint_matrices(model.scene_graphs.at(sub_mesh.skin->graph), sub_mesh.skin->skin);
    Vec3 sum(0.0f);
    for (int i = 0; i < 4; ++i)
        sum += vertex.weights[i] * transform_point(palette.at(vertex.joints[i]), vertex.position);
    return sum;
}

/// A vertex of a static model, as far as its plain part goes, whichever record its vertices are.
inline PlainVertex plain_vertex(const RuntimeModel& model, std::size_t index) {
    return std::visit(
        [&]<class Vertex>(const Bulk<Vertex>& vertices) -> PlainVertex {
            if constexpr (std::is_same_v<Vertex, PlainVertex> || std::is_same_v<Vertex, StaticVertex>) {
                const auto& vertex = vertices.at(index);
                return {vertex.position, vertex.normal, vertex.uv};
            }
            throw std::bad_variant_access();
        },
        model.vertices);
}

/// The tangent of a vertex, or nothing where the record has none.
inline std::optional<Vec4> tangent_of(const RuntimeModel& model, std::size_t index) {
    return std::visit(
        [&]<class Vertex>(const Bulk<Vertex>& vertices) -> std::optional<Vec4> {
            if constexpr (std::is_same_v<Vertex, TangentVertex>) {
                return unpack_tangent(vertices.at(index).tangent);
            } else if constexpr (requires { vertices.at(index).tangent; }) {
                return vertices.at(index).tangent;
            } else {
                return std::nullopt;
            }
        },
        model.vertices);
}

/// The first channel of a slot's first texel, or -1 for an empty slot.
inline int first_texel(const RuntimeMaterial& material, TextureSlot slot) {
    return material.textures[slot] ? material.textures[slot]->pixels.get()->front() : -1;
}

}  // namespace kestrune::test
