/*
 * Finishes a loaded model: welds vertices, measures bounds, fits the model into the unit box on
 * request, adds tangents and marks closed surfaces. Static vertices are moved themselves, while
 * skinned ones stay where they are and the fit goes into the model matrix. Welding has to come
 * before the parting at mirrored seams, since the copies made there have the same bytes until
 * their tangents are computed and would be joined again. Closed surfaces come last, when indices
 * and model matrix are final.
 */
#include "loaders/finish_model.hpp"

#include <algorithm>

#include "base/parallel.hpp"
#include "geometry/closed_surface.hpp"
#include "geometry/turned_corners.hpp"
#include "geometry/weld.hpp"
#include "scene/placement.hpp"
#include "scene/tangents.hpp"

namespace kestrune {
namespace {

using Palette = std::vector<Mat4>;

/// By graph and skin, cut to what the GPU holds.
std::vector<std::vector<Palette>> rest_palettes(std::span<const RuntimeSceneGraph> graphs) {
    std::vector<std::vector<Palette>> palettes(graphs.size());
    for (std::size_t graph = 0; graph < graphs.size(); ++graph) {
        for (std::size_t skin = 0; skin < graphs[graph].skins.size(); ++skin) {
            auto& palette = palettes[graph].emplace_back(compute_joint_matrices(graphs[graph], skin));
            // The `min` lets this only shorten. Resizing straight to the limit would pad a skin of
            // 3 joints with matrices it does not have, and `drop_unknown_joints` would then accept
            // joint 5.
            palette.resize(std::min(palette.size(), max_skin_joints));
        }
    }
    return palettes;
}

void drop_unknown_joints(SkinnedVertex& vertex, const Palette& palette) {
    for (int i = 0; i < 4; ++i) {
        // An empty palette, as for a draw unit without a skin, turns all four joints into 0. The
        // weights are left as they are.
        if (vertex.joints[i] >= palette.size()) vertex.joints[i] = 0;
    }
}

/// A vertex without weights stays where it is.
Vec3 skinned_position(const SkinnedVertex& vertex, const Palette& palette) {
    constexpr float min_total_weight = 1e-6f;

    Vec3 sum(0.0f);
    float total_weight = 0.0f;
    for (int i = 0; i < 4; ++i) {
        // `bind_vertices` has already dropped unknown joints, so a joint outside the palette here
        // means that the palette is empty. The total then stays 0 and the vertex keeps its
        // position.
        if (vertex.weights[i] == 0.0f || vertex.joints[i] >= palette.size()) continue;
        sum += vertex.weights[i] * transform_point(palette[vertex.joints[i]], vertex.position);
        total_weight += vertex.weights[i];
    }
    // Dividing by the weight that counted keeps weights that do not add up to 1 from scaling the
    // position. With 0.5 and 0.3 the sum is divided by 0.8; undivided, it would be pulled towards
    // the origin.
    return total_weight > min_total_weight ? sum / total_weight : vertex.position;
}

/// Checks the joints of every vertex that is drawn, and returns the bounds of those vertices at rest.
Aabb bind_vertices(RuntimeModel& model, std::span<SkinnedVertex> vertices, const Mat4& source_axis) {
    const auto palettes = rest_palettes(model.scene_graphs);
    const Palette no_joints;
    // Null marks a vertex that no draw unit uses.
    std::vector<const Palette*> palette_of(vertices.size());
    for (const auto& sub_mesh : model.sub_meshes) {
        const auto& palette = sub_mesh.skin ? palettes[sub_mesh.skin->graph][sub_mesh.skin->skin] : no_joints;
        for (const auto index : std::span(model.indices).subspan(sub_mesh.first, sub_mesh.count)) {
            // Where draw units share a vertex, the last one decides its palette.
            palette_of[index] = &palette;
        }
    }

    return join_range_bounds(vertices.size(), [&](std::size_t begin, std::size_t end) {
        Aabb bounds;
        for (auto i = begin; i < end; ++i) {
            // A vertex that is not drawn must not stretch the bounds, and it keeps its joints as
            // they came.
            if (!palette_of[i]) continue;
            drop_unknown_joints(vertices[i], *palette_of[i]);
            // Measured behind `source_axis` but before any fit, which is the space that
            // `finish_skinned_model` fits from.
            bounds.add(transform_point(source_axis, skinned_position(vertices[i], *palette_of[i])));
        }
        return bounds;
    });
}

/// For the loaders that make their vertices themselves: those that are the same bytes become one. Vertices that two
/// skins move stay apart, since the same joint numbers name other joints.
template <class Vertex>
void weld_vertices(RuntimeModel& model, Bulk<Vertex>& vertices) {
    // A count that is already set means that the loader let its corners share vertices, so there
    // is nothing to weld.
    if (model.placed_vertex_count) return;
    // The count from before the weld, recorded even when one of the returns below leaves the
    // vertices as they are.
    model.placed_vertex_count = vertices.size();
    const auto skin_of = [](const SubMesh& sub_mesh) { return sub_mesh.skin; };
    // One skin for all draw units, or none for any, lets every vertex be compared with every
    // other. A single differing draw unit calls off the weld for the whole model.
    if (!model.sub_meshes.empty() && !std::ranges::all_of(model.sub_meshes, [&](const SubMesh& sub_mesh) {
            return skin_of(sub_mesh) == skin_of(model.sub_meshes.front());
        })) {
        return;
    }

    // The hash only finds candidates and the bytes decide. Values that compare equal but differ in
    // bytes, such as 0.0 and -0.0, stay apart.
    const auto weld = weld_items(
        vertices.size(), [&](std::size_t i) { return WordHash().add(vertices[i]).value(); },
        [&](std::size_t a, std::size_t b) { return same_bytes(vertices[a], vertices[b]); });
    if (weld.kept.size() == vertices.size()) return;
    Bulk<Vertex> kept(weld.kept.size());
    parallel_for(kept.size(), [&](std::size_t i) { kept[i] = vertices[weld.kept[i]]; });
    vertices = std::move(kept);
    // `kept` lists old positions and `kept_index` leads from old to new. If A B A C keeps {0, 1,
    // 3}, the new numbers are {0, 1, 0, 2}, and an index of 3 becomes 2.
    parallel_for(model.indices.size(), [&](std::size_t i) { model.indices[i] = weld.kept_index[model.indices[i]]; });
}

bool moves_normal_map(const RuntimeMaterial& material) {
    const auto& mapping = material.mappings[TextureSlot::Normal];
    return material.textures[TextureSlot::Normal] && (mapping.uv_set != 0 || mapping.transform != Mat3(1.0f));
}

/// A record without a second set of texture coordinates reads that set where a draw leaves it: at the origin.
template <class Vertex>
Vec2 second_uv_of(const Vertex& vertex) {
    if constexpr (requires { vertex.second_uv; }) {
        return vertex.second_uv;
    } else {
        return Vec2(0.0f);
    }
}

/// Where each vertex reads its normal map, so that its tangent follows the map. Empty where every normal map is read at
/// the first set of texture coordinates as it stands.
template <class Vertex>
Bulk<Vec2> normal_map_uvs(const RuntimeModel& model, std::span<const Vertex> vertices) {
    if (model.indices.empty() || !std::ranges::any_of(model.materials, moves_normal_map)) return {};
    Bulk<Vec2> uvs(vertices.size());
    // Vertices that no draw unit uses keep these first coordinates.
    parallel_for(uvs.size(), [&](std::size_t i) { uvs[i] = vertices[i].uv; });
    for (const auto& sub_mesh : model.sub_meshes) {
        const auto& mapping = model.materials[sub_mesh.material].mappings[TextureSlot::Normal];
        for (const auto index : std::span(model.indices).subspan(sub_mesh.first, sub_mesh.count)) {
            const auto& vertex = vertices[index];
            // The third component of 1 lets the matrix shift as well as scale: with scale 2 and
            // offset 0.5, u = 0.25 is read at 1.0. Any set number other than 1 reads the first
            // set.
            uvs[index] = Vec2(mapping.transform * Vec3(mapping.uv_set == 1 ? second_uv_of(vertex) : vertex.uv, 1.0f));
        }
    }
    return uvs;
}

/// Each side of a seam mirrored in the coordinates that the normal maps read keeps tangents of its own. Gives
/// `normal_map_uvs` of the parted vertices.
template <class Vertex>
Bulk<Vec2> part_at_mirrored_seams(RuntimeModel& model, Bulk<Vertex>& vertices) {
    auto uvs = normal_map_uvs(model, std::span<const Vertex>(vertices));
    // Gives the vertex that each new corner copies, and the indices are expected to name the
    // copies behind the existing vertices in this order. With 100 vertices, {7, 42} become numbers
    // 100 and 101, so the loops below must append in the same order.
    const auto copied = uvs.empty()
                            ? part_turned_corners({std::span<const Vertex>(vertices), &Vertex::uv}, model.indices)
                            : part_turned_corners(std::span<const Vec2>(uvs), model.indices);
    // Reserved first, so that no `push_back` moves the array while it copies an element of that
    // same array.
    vertices.reserve(vertices.size() + copied.size());
    for (const auto vertex : copied) vertices.push_back(vertices[vertex]);
    if (!uvs.empty()) {
        // Coordinates are matched to vertices by index, so they have to grow by the same copies.
        uvs.reserve(uvs.size() + copied.size());
        for (const auto vertex : copied) uvs.push_back(uvs[vertex]);
    }
    return uvs;
}

template <class Vertex>
Aabb bounds_with_points(std::span<const Vertex> vertices, std::span<const PointVertex> points) {
    auto bounds = vertex_bounds(vertices);
    if (!points.empty()) bounds.add(vertex_bounds(points));
    return bounds;
}

/// The triangles and the points beside them keep their places to each other.
template <class Vertex>
Aabb fit_into_unit_box(std::span<Vertex> vertices, std::span<PointVertex> points) {
    if (points.empty()) return normalize_vertices_by_aabb(vertices);
    const auto bounds = bounds_with_points(std::span<const Vertex>(vertices), points);
    // One fit for both arrays, since two separate ones would scale and shift the points against
    // the triangles.
    const UnitBoxFit fit = fit_unit_box(bounds);
    parallel_for(vertices.size(), [&](std::size_t i) { vertices[i].position = fit(vertices[i].position); });
    parallel_for(points.size(), [&](std::size_t i) { points[i].position = fit(points[i].position); });
    return fit(bounds);
}

/// The same corners with room for tangents.
Bulk<TangentVertex> widened(const Bulk<PlainVertex>& plain) {
    Bulk<TangentVertex> vertices(plain.size());
    parallel_for(vertices.size(), [&](std::size_t i) {
        const auto& [position, normal, uv] = plain[i];
        // The default tangent only fills the place until `compute_static_tangents` runs.
        vertices[i] = {position, normal, uv, pack_tangent(default_tangent)};
    });
    return vertices;
}

template <class Vertex>
void finish_static_vertices(RuntimeModel& model, Bulk<Vertex>& vertices, const LoadOptions& options) {
    weld_vertices(model, vertices);
    // Taken after the weld, which may replace the array, and not used after the parting, which may
    // let it grow.
    const std::span<const Vertex> placed(vertices);
    model.bounds = usable_bounds(options.normalize ? fit_into_unit_box(std::span<Vertex>(vertices), model.points)
                                                   : bounds_with_points(placed, model.points));
    model.is_normalized = options.normalize;
    // Plain vertices have no room for tangents. `finish_static_model` has widened them before this
    // if any are needed.
    if constexpr (!std::is_same_v<Vertex, PlainVertex>) {
        if (makes_tangents(model)) {
            const auto uvs = part_at_mirrored_seams(model, vertices);
            compute_static_tangents(vertices, model.indices, uvs);
        }
    }
    find_closed_surfaces(model);
}

}  // namespace

void find_closed_surfaces(RuntimeModel& model) {
    // A surface that is drawn from one side only is culled anyway, and what joints move may open.
    const auto worth_checking = [&](const SubMesh& sub_mesh) {
        const auto& material = model.materials[sub_mesh.material];
        return material.double_sided && material.alpha_mode == AlphaMode::Opaque && !sub_mesh.transparent &&
               !sub_mesh.skin;
    };
    // Mirroring turns the triangles' winding round, so the model matrix must be set before this
    // runs.
    const bool mirrored = is_mirroring(model.model_matrix);
    std::visit(
        [&]<class Vertex>(const Bulk<Vertex>& vertices) {
            if constexpr (!std::is_same_v<Vertex, PointVertex>) {
                for (auto& sub_mesh : model.sub_meshes) {
                    const auto indices = std::span(model.indices).subspan(sub_mesh.first, sub_mesh.count);
                    // Set for every draw unit, false included, so a second call replaces the
                    // earlier marks. The cheap test stands first and spares the others the
                    // geometric check.
                    sub_mesh.encloses_volume = worth_checking(sub_mesh) && encloses_volume(vertices, indices, mirrored);
                }
            }
        },
        model.vertices);
}

bool makes_tangents(const RuntimeModel& model) {
    return std::ranges::any_of(model.materials, [](const RuntimeMaterial& material) {
        return material.textures[TextureSlot::Normal] != nullptr;
    });
}

void finish_static_model(RuntimeModel& model, const LoadOptions& options) {
    // Tangents need the room that plain vertices leave out.
    const auto* plain = std::get_if<Bulk<PlainVertex>>(&model.vertices);
    // `plain` points into the variant and is no longer valid after this assignment, hence the new
    // lookup below.
    if (plain && makes_tangents(model)) model.vertices = widened(*plain);
    if (auto* vertices = std::get_if<Bulk<PlainVertex>>(&model.vertices)) {
        finish_static_vertices(model, *vertices, options);
    } else if (auto* with_tangents = std::get_if<Bulk<TangentVertex>>(&model.vertices)) {
        finish_static_vertices(model, *with_tangents, options);
    } else {
        // The last kind accepted here: `std::get` throws if the model holds any other, such as
        // skinned vertices or points.
        finish_static_vertices(model, std::get<Bulk<StaticVertex>>(model.vertices), options);
    }
}

void finish_skinned_model(RuntimeModel& model, const Mat4& source_axis, const LoadOptions& options) {
    auto& vertices = std::get<Bulk<SkinnedVertex>>(model.vertices);
    // Comes before the weld, because vertices that differ only in an unknown joint become the same
    // bytes once that joint is 0.
    const Aabb bounds = bind_vertices(model, vertices, source_axis);
    weld_vertices(model, vertices);
    // Without vertices there is no box to fit, so the default fit is used.
    const UnitBoxFit fit = options.normalize && !vertices.empty() ? fit_unit_box(bounds) : UnitBoxFit{};
    // The right factor acts first: the axis, then the fit, as the bounds were measured. The
    // vertices stay put because the skin's matrices expect them in the space they were bound in.
    model.model_matrix = fit.matrix() * source_axis;
    model.bounds = usable_bounds(fit(bounds));
    model.is_normalized = options.normalize;
    if (makes_tangents(model)) {
        const auto uvs = part_at_mirrored_seams(model, vertices);
        compute_skinned_tangents(vertices, model.indices, uvs);
    }
    find_closed_surfaces(model);
}

}  // namespace kestrune
