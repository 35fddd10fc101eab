#include "loaders/triangle_mesh.hpp"

#include <algorithm>
#include <unordered_map>

#include "base/parallel.hpp"
#include "geometry/normal_cell.hpp"
#include "geometry/split_weld.hpp"
#include "geometry/valid_triangles.hpp"
#include "geometry/weld.hpp"
#include "loaders/materials.hpp"
#include "model-import/normals.hpp"

namespace kestrune {
namespace {

constexpr std::size_t max_instances = 1'000'000;

/// A primitive whose triangles all lie inside it, with its vertices welded. Where its owner frees the lists of all its
/// corners before the vertices are made, it holds the attributes of its kept corners alone, in the order of the
/// vertices.
struct CheckedPrimitive {
    ImportedPrimitive primitive;
    Weld weld;
    std::size_t triangles = 0;
    std::size_t corners = 0;
    bool holds_kept_corners = false;
    bool has_vertex_alpha = false;
};

/// An instance of a checked primitive and where it goes in the merged lists.
struct Destination {
    const PrimitiveInstance& instance;
    const ImportedPrimitive& primitive;
    const Weld& weld;
    std::size_t triangles;
    bool holds_kept_corners;
    std::size_t first_vertex;
    std::size_t first_triangle;
};

/// The sets of texture coordinates that the vertices carry.
constexpr std::size_t drawn_uv_sets = 2;

SharedArray<Vec2> uv_set(const ImportedPrimitive& primitive, std::size_t set) {
    return set < primitive.uv_sets.size() ? primitive.uv_sets[set] : SharedArray<Vec2>();
}

std::size_t triangle_count(const ImportedPrimitive& primitive) {
    if (primitive.is_points) return 0;
    return (primitive.indices ? primitive.indices->size() : primitive.positions.size()) / 3;
}

void drop_invalid_triangles(ImportedPrimitive& primitive) {
    if (!primitive.indices) return;
    auto valid = drop_invalid_triangles(*primitive.indices, primitive.positions.size());
    if (!valid) return;
    Bulk<std::uint8_t> edge_flags(valid->triangles.size());
    parallel_for(edge_flags.size(), [&](std::size_t i) {
        edge_flags[i] = primitive.polygon_edge_flags.at_or(valid->triangles[i], all_polygon_edges);
    });
    primitive.indices = std::move(valid->indices);
    primitive.polygon_edge_flags = std::move(edge_flags);
}

/// Welds by what a vertex is made of: the same attributes of one primitive give the same bytes in every instance.
/// Joints and weights count even where an instance binds all to one joint. Normals count as the same where they point
/// the same way within `normal_step`, which an exact match would not find in files that give every corner a normal of
/// its own: first the corners are welded on all else, then each group on the cells of its normals. Where the normals
/// were made by position they are the same bytes already.
Weld weld_primitive(const ImportedPrimitive& primitive, Vec3 missing_color, bool has_file_normals) {
    const auto& positions = primitive.positions;
    const auto& normals = primitive.normals;
    const auto uvs = uv_set(primitive, 0);
    const auto second_uvs = uv_set(primitive, 1);
    const Vec4 no_color(missing_color, 1.0f);
    const auto hash_of = [&](std::size_t i) {
        WordHash hash;
        hash.add(positions[i]).add(uvs.at_or(i, Vec2(0.0f)));
        if (!second_uvs.empty()) hash.add(second_uvs.at_or(i, Vec2(0.0f)));
        hash.add(primitive.colors.at_or(i, no_color));
        hash.add(primitive.joints.at_or(i, UVec4(0))).add(primitive.weights.at_or(i, rigid_weights));
        if (!has_file_normals) hash.add(normals.at_or(i, default_normal));
        return hash.value();
    };
    const auto agree = [&](std::size_t a, std::size_t b) {
        return same_bytes(positions[a], positions[b]) &&
               same_bytes(uvs.at_or(a, Vec2(0.0f)), uvs.at_or(b, Vec2(0.0f))) &&
               same_bytes(second_uvs.at_or(a, Vec2(0.0f)), second_uvs.at_or(b, Vec2(0.0f))) &&
               same_bytes(primitive.colors.at_or(a, no_color), primitive.colors.at_or(b, no_color)) &&
               same_bytes(primitive.joints.at_or(a, UVec4(0)), primitive.joints.at_or(b, UVec4(0))) &&
               same_bytes(primitive.weights.at_or(a, rigid_weights), primitive.weights.at_or(b, rigid_weights)) &&
               (has_file_normals || same_bytes(normals.at_or(a, default_normal), normals.at_or(b, default_normal)));
    };
    auto groups = weld_items(positions.size(), hash_of, agree);
    if (!has_file_normals || groups.kept.size() == positions.size()) return groups;

    const auto normal_of = [&](std::size_t i) { return normals.at_or(i, default_normal); };
    const auto cell_of = [&](std::size_t i) {
        return normal_cell(normal_of(i), normal_of(groups.kept[groups.kept_index[i]]));
    };
    // Mostly the corners of a group all point the way of its first. Only the others are welded again, on their group
    // and cell, and each of their kinds becomes a vertex beside those of the groups.
    const auto count = positions.size();
    Bulk<std::uint8_t> is_apart(count);
    parallel_for(count, [&](std::size_t i) { is_apart[i] = !cell_of(i).is_first(); });
    Bulk<std::uint32_t> apart;
    for (std::size_t i = 0; i < count; ++i) {
        if (is_apart[i]) apart.push_back(static_cast<std::uint32_t>(i));
    }
    if (apart.empty()) return groups;

    const auto kinds = weld_items(
        apart.size(),
        [&](std::size_t j) {
            const auto cell = cell_of(apart[j]);
            WordHash hash;
            hash.add(groups.kept_index[apart[j]]).add(cell.steps).add(cell.by_bytes);
            if (cell.by_bytes) hash.add(normal_of(apart[j]));
            return hash.value();
        },
        [&](std::size_t a, std::size_t b) {
            const auto [first, second] = std::pair(apart[a], apart[b]);
            if (groups.kept_index[first] != groups.kept_index[second]) return false;
            const auto cell = cell_of(first);
            return cell == cell_of(second) && (!cell.by_bytes || same_bytes(normal_of(first), normal_of(second)));
        });

    // Where the first normal is not a number, every corner of the group is apart.
    return split_groups(std::move(groups), is_apart, apart, kinds);
}

/// A weld that keeps every item where it is.
Weld every_item_kept(std::size_t count) {
    Weld weld{.kept_index = Bulk<std::uint32_t>(count), .kept = Bulk<std::uint32_t>(count)};
    parallel_for(count, [&](std::size_t i) { weld.kept_index[i] = weld.kept[i] = static_cast<std::uint32_t>(i); });
    return weld;
}

/// The values at the kept items, where there are any.
template <class T>
SharedArray<T> kept_values(const SharedArray<T>& values, const Weld& weld, const T& fallback) {
    if (values.empty()) return {};
    Bulk<T> kept(weld.kept.size());
    parallel_for(kept.size(), [&](std::size_t k) { kept[k] = values.at_or(weld.kept[k], fallback); });
    return kept;
}

/// What the vertex step reads of a welded primitive: the attributes of its kept corners, and its triangles.
ImportedPrimitive kept_corners(const ImportedPrimitive& primitive, const Weld& weld, Vec3 missing_color) {
    ImportedPrimitive kept{.material = primitive.material,
                           .skin = primitive.skin,
                           .positions = kept_values(primitive.positions, weld, Vec3(0.0f)),
                           .normals = kept_values(primitive.normals, weld, default_normal),
                           .colors = kept_values(primitive.colors, weld, Vec4(missing_color, 1.0f)),
                           .joints = kept_values(primitive.joints, weld, UVec4(0)),
                           .weights = kept_values(primitive.weights, weld, rigid_weights),
                           .indices = primitive.indices,
                           .polygon_edge_flags = primitive.polygon_edge_flags,
                           .is_points = primitive.is_points,
                           .uses_vertex_colors = primitive.uses_vertex_colors};
    for (std::size_t set = 0; set < std::min<std::size_t>(primitive.uv_sets.size(), drawn_uv_sets); ++set) {
        kept.uv_sets.push_back(kept_values(primitive.uv_sets[set], weld, Vec2(0.0f)));
    }
    return kept;
}

CheckedPrimitive checked_primitive(ImportedPrimitive primitive, Vec3 missing_color, bool keep_kept_corners) {
    drop_invalid_triangles(primitive);
    const bool has_file_normals = !primitive.normals.empty();
    if (!has_file_normals) {
        primitive.normals =
            smooth_normals_by_position(primitive.positions, primitive.indices.value_or(SharedArray<std::uint32_t>()));
    }
    // Points have no triangles to share their vertices, and a primitive that gives two corners or more to each vertex
    // was welded where it was written.
    const bool shares = primitive.indices && primitive.positions.size() * 2 <= primitive.indices->size();
    auto weld = primitive.is_points ? Weld()
                : shares            ? every_item_kept(primitive.positions.size())
                                    : weld_primitive(primitive, missing_color, has_file_normals);
    const auto triangles = triangle_count(primitive);
    const auto corners = primitive.positions.size();
    const bool has_vertex_alpha = primitive.uses_vertex_colors && std::ranges::any_of(primitive.colors, [](Vec4 color) {
                                      return color.a < opaque_threshold;
                                  });
    if (!keep_kept_corners || shares) {
        return {std::move(primitive), std::move(weld), triangles, corners, false, has_vertex_alpha};
    }
    return {kept_corners(primitive, weld, missing_color), std::move(weld), triangles, corners, true, has_vertex_alpha};
}

void bind_vertex(SkinnedVertex& vertex, const Destination& destination, std::size_t index) {
    const auto rigid_joint = destination.instance.rigid_joint;
    vertex.joints = rigid_joint ? UVec4(*rigid_joint, 0, 0, 0) : destination.primitive.joints.at_or(index, UVec4(0));
    vertex.weights = rigid_joint ? rigid_weights : destination.primitive.weights.at_or(index, rigid_weights);
}

template <class Vertex>
void place_vertices(const Destination& destination, Vec3 missing_color, TriangleMesh<Vertex>& mesh) {
    const auto& primitive = destination.primitive;
    const Mat4 matrix = destination.instance.vertex_matrix;
    const Mat3 for_normals = normal_matrix(matrix);
    const auto uvs = uv_set(primitive, 0);
    const auto second_uvs = uv_set(primitive, 1);
    const auto& kept = destination.weld.kept;
    parallel_for(kept.size(), [&](std::size_t k) {
        const std::size_t i = destination.holds_kept_corners ? k : kept[k];
        Vertex& vertex = mesh.vertices[destination.first_vertex + k];
        vertex.position = transform_point(matrix, primitive.positions[i]);
        vertex.normal = normalize_or_zero(for_normals * primitive.normals.at_or(i, default_normal));
        vertex.uv = uvs.at_or(i, Vec2(0.0f));
        if constexpr (!std::is_same_v<Vertex, PlainVertex>) {
            vertex.color = primitive.colors.at_or(i, Vec4(missing_color, 1.0f));
            vertex.tangent = default_tangent;
            vertex.second_uv = second_uvs.at_or(i, Vec2(0.0f));
        }
        if constexpr (std::is_same_v<Vertex, SkinnedVertex>) bind_vertex(vertex, destination, i);
    });
}

/// What `place_triangles` reads.
void keep_triangles_only(ImportedPrimitive& primitive) {
    primitive = {.indices = std::move(primitive.indices),
                 .polygon_edge_flags = std::move(primitive.polygon_edge_flags)};
}

/// The flags of a triangle whose second and third corner have changed places.
std::uint8_t mirrored_edge_flags(std::uint8_t flags) { return (flags & 1) | (flags & 2) << 1 | (flags & 4) >> 1; }

void place_triangles(const Destination& destination, std::span<std::uint32_t> indices,
                     std::span<std::uint8_t> edge_flags) {
    const auto& primitive = destination.primitive;
    const bool mirrored = destination.instance.mirrored;
    const auto& kept_index = destination.weld.kept_index;
    const auto corner = [&](std::size_t i) {
        const auto vertex = kept_index[primitive.indices ? (*primitive.indices)[i] : i];
        return static_cast<std::uint32_t>(destination.first_vertex + vertex);
    };
    parallel_for(destination.triangles, [&](std::size_t i) {
        const auto triangle = destination.first_triangle + i;
        indices[triangle * 3] = corner(i * 3);
        indices[triangle * 3 + 1] = corner(i * 3 + (mirrored ? 2 : 1));
        indices[triangle * 3 + 2] = corner(i * 3 + (mirrored ? 1 : 2));
        const auto flags = primitive.polygon_edge_flags.at_or(i, all_polygon_edges);
        edge_flags[triangle] = mirrored ? mirrored_edge_flags(flags) : flags;
    });
}

Result<> check_merged_size(const InstanceList& list, std::size_t vertex_size, const LoadOptions& options) {
    const auto vertices = list.vertex_count();
    std::uint64_t triangles = 0;
    for (const auto& instance : list.instances()) triangles += triangle_count(*instance.primitive);
    TRY(check_buffer_size("Model vertex buffer", vertices * vertex_size, options,
                          fmt::format(", {} vertices", vertices)));
    return check_buffer_size("Model index buffer", triangles * 3 * sizeof(std::uint32_t), options);
}

}  // namespace

Result<> InstanceList::add(const PrimitiveInstance& instance) {
    if (instances_.size() == max_instances) return fail("Model has more than {} mesh parts", max_instances);
    instances_.push_back(instance);
    return {};
}

std::uint64_t InstanceList::vertex_count() const {
    std::uint64_t count = 0;
    for (const auto& instance : instances_) count += instance.primitive->positions.size();
    return count;
}

bool InstanceList::has_only_points() const {
    const auto is_points = [](const PrimitiveInstance& instance) { return instance.primitive->is_points; };
    return !instances_.empty() && std::ranges::all_of(instances_, is_points);
}

template <class Vertex>
Result<TriangleMesh<Vertex>> merge_primitives(const InstanceList& list, Vec3 missing_color, const LoadOptions& options,
                                              const std::function<void()>& primitives_read) {
    TRY(check_merged_size(list, sizeof(Vertex), options));

    TriangleMesh<Vertex> mesh;
    std::unordered_map<const ImportedPrimitive*, CheckedPrimitive> checked;
    std::vector<Destination> destinations;
    std::size_t vertices = 0;
    std::size_t triangles = 0;
    for (const auto& instance : list.instances()) {
        const auto [entry, is_new] = checked.try_emplace(instance.primitive);
        if (is_new) entry->second = checked_primitive(*instance.primitive, missing_color, bool(primitives_read));
        const auto& [primitive, weld, count, corners, holds_kept_corners, has_vertex_alpha] = entry->second;
        if (count == 0) continue;

        destinations.push_back({instance, primitive, weld, count, holds_kept_corners, vertices, triangles});
        mesh.parts.push_back({instance, saturating_u32(triangles * 3), saturating_u32(count * 3),
                              primitive.uses_vertex_colors, has_vertex_alpha});
        vertices += weld.kept.size();
        mesh.unwelded_vertex_count += corners;
        triangles += count;
    }
    if (primitives_read) primitives_read();

    // The corners' attributes go before the triangles are made, so that the two never stand together.
    mesh.vertices.resize(vertices);
    parallel_tasks(destinations.size(), [&](std::size_t i) { place_vertices(destinations[i], missing_color, mesh); });
    for (auto& entry : checked) keep_triangles_only(entry.second.primitive);
    mesh.indices.resize(triangles * 3);
    mesh.edge_flags.resize(triangles);
    parallel_tasks(destinations.size(),
                   [&](std::size_t i) { place_triangles(destinations[i], mesh.indices, mesh.edge_flags); });
    return mesh;
}

template <class Vertex>
RuntimeModel assemble_model(TriangleMesh<Vertex> mesh, std::vector<RuntimeMaterial> materials) {
    RuntimeModel model{.vertices = std::move(mesh.vertices),
                       .indices = std::move(mesh.indices),
                       .edge_flags = std::move(mesh.edge_flags),
                       .materials = std::move(materials),
                       .placed_vertex_count = mesh.unwelded_vertex_count};
    for (const auto& part : mesh.parts) {
        model.sub_meshes.push_back(build_submesh_material(model.materials, part.material, part.first_index,
                                                          part.index_count, part.uses_vertex_colors,
                                                          part.has_vertex_alpha));
        model.sub_meshes.back().skin = part.skin;
    }
    return model;
}

template Result<TriangleMesh<PlainVertex>> merge_primitives(const InstanceList&, Vec3, const LoadOptions&,
                                                            const std::function<void()>&);
template Result<TriangleMesh<StaticVertex>> merge_primitives(const InstanceList&, Vec3, const LoadOptions&,
                                                             const std::function<void()>&);
template Result<TriangleMesh<SkinnedVertex>> merge_primitives(const InstanceList&, Vec3, const LoadOptions&,
                                                              const std::function<void()>&);
template RuntimeModel assemble_model(TriangleMesh<PlainVertex>, std::vector<RuntimeMaterial>);
template RuntimeModel assemble_model(TriangleMesh<StaticVertex>, std::vector<RuntimeMaterial>);
template RuntimeModel assemble_model(TriangleMesh<SkinnedVertex>, std::vector<RuntimeMaterial>);

}  // namespace kestrune
