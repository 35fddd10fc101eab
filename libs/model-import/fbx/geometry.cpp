#include "model-import/fbx/geometry.hpp"

#include <algorithm>
#include <map>

#include "base/parallel.hpp"
#include "geometry/polygon_cut.hpp"
#include "model-import/fbx/layer_elements.hpp"
#include "model-import/normals.hpp"

namespace kestrune::fbx {
namespace {

const Vec4 missing_color{0.8f, 0.8f, 0.8f, 1.0f};

/// The control point of every polygon vertex. The last one of a polygon is stored as its complement.
struct PolygonVertices {
    std::span<const std::int32_t> stored;

    bool closes_polygon(std::size_t i) const { return stored[i] < 0; }
    std::uint32_t control_point(std::size_t i) const {
        return static_cast<std::uint32_t>(stored[i] < 0 ? ~stored[i] : stored[i]);
    }

    /// Calls `visit(first, end)` with the polygon vertex numbers of each polygon.
    template <class Visit>
    void for_each_polygon(Visit&& visit) const {
        for (std::uint32_t first = 0, end = 1; end <= stored.size(); ++end) {
            if (closes_polygon(end - 1)) visit(std::exchange(first, end), end);
        }
    }
};

/// Three polygon vertices of one polygon, and which of the triangle's edges are the polygon's.
struct PolygonTriangle {
    std::uint32_t polygon;
    std::array<std::uint32_t, 3> corners;
    std::uint8_t edge_flags;
};

struct Triangulation {
    std::map<std::size_t, Bulk<PolygonTriangle>> triangles_by_slot;
    std::size_t quad_count = 0;
    std::size_t ngon_count = 0;
    /// One more than the highest control point of any triangle.
    std::size_t control_points_needed = 0;
};

/// All that the corners of a geometry draw their attributes from.
struct CornerSources {
    Bulk<Vec3> control_points;
    PolygonVertices polygons;
    Mat3 normal_transform;
    std::optional<LayerElement> normals;
    std::optional<LayerElement> colors;
    std::vector<LayerElement> uv_sets;

    Vec3 position(std::uint32_t polygon_vertex) const { return control_points[polygons.control_point(polygon_vertex)]; }
};

/// Frees the arrays of a geometry's children of one name once they have been read, unless others read them later.
struct ArrayRelease {
    FbxNode* geometry = nullptr;

    void operator()(std::string_view child_name) const {
        if (!geometry) return;
        for (auto& child : geometry->children) {
            if (child.name == child_name) release_arrays(child);
        }
    }
};

std::string geometry_name(const FbxNode& geometry) {
    const auto name = without_class(property_as_str(geometry, 1).value_or(""));
    return name.empty() ? fmt::format("FBX Geometry {}", property_as_int(geometry, 0).value_or(0)) : std::string(name);
}

Bulk<Vec3> place_control_points(const RealArray& coordinates, const Mat4& matrix) {
    Bulk<Vec3> points(coordinates.size() / 3);
    parallel_for(points.size(),
                 [&](std::size_t i) { points[i] = transform_point(matrix, vec3_at(coordinates, 3 * i)); });
    return points;
}

/// The triangles of each slot are counted first, so that each list is sized once.
Triangulation triangulate(PolygonVertices polygons, std::span<const Vec3> control_points,
                          const MaterialLayer& materials) {
    Triangulation result;
    std::uint32_t next_polygon = 0;
    std::map<std::size_t, std::size_t> counts;
    polygons.for_each_polygon([&](std::uint32_t first, std::uint32_t end) {
        const auto polygon = next_polygon++;
        if (end - first >= 3) counts[materials.slot_of(polygon)] += end - first - 2;
    });
    for (const auto& [slot, count] : counts) result.triangles_by_slot[slot].reserve(count);

    next_polygon = 0;
    std::vector<Vec3> corners;
    std::vector<std::uint32_t> cut;
    polygons.for_each_polygon([&](std::uint32_t first, std::uint32_t end) {
        const auto polygon = next_polygon++;
        const auto corner_count = end - first;
        if (corner_count < 3) return;
        result.quad_count += corner_count == 4;
        result.ngon_count += corner_count > 4;
        for (auto i = first; i < end; ++i) {
            result.control_points_needed =
                std::max<std::size_t>(result.control_points_needed, polygons.control_point(i) + 1);
        }
        auto& triangles = result.triangles_by_slot[materials.slot_of(polygon)];
        if (corner_count == 3) return triangles.push_back({polygon, {first, first + 1, first + 2}, all_polygon_edges});
        corners.clear();
        for (auto i = first; i < end; ++i) {
            corners.push_back(control_points.size() > polygons.control_point(i)
                                  ? control_points[polygons.control_point(i)]
                                  : Vec3(0.0f));
        }
        cut.resize(std::size_t{3} * (corner_count - 2));
        cut_polygon(corners, cut);
        for (std::size_t t = 0; t < cut.size(); t += 3) {
            const std::array<std::uint32_t, 3> triangle{cut[t], cut[t + 1], cut[t + 2]};
            triangles.push_back({polygon,
                                 {first + triangle[0], first + triangle[1], first + triangle[2]},
                                 polygon_edges_of(triangle, corner_count)});
        }
    });
    return result;
}

/// One value of `attribute(corner, triangle)` for each corner of each triangle.
template <class Attribute>
auto expand(const Bulk<PolygonTriangle>& triangles, PolygonVertices polygons, Attribute&& attribute) {
    Bulk<std::invoke_result_t<Attribute, Corner, PolygonTriangle>> values(3 * triangles.size());
    parallel_for(triangles.size(), [&](std::size_t t) {
        const auto triangle = triangles[t];
        auto* out = &values[3 * t];
        for (const auto vertex : triangle.corners) {
            *out++ = attribute(Corner{polygons.control_point(vertex), vertex, triangle.polygon}, triangle);
        }
    });
    return values;
}

Vec3 face_normal(const CornerSources& sources, PolygonTriangle triangle) {
    const auto [a, b, c] = triangle.corners;
    const auto normal = area_normal(sources.position(a), sources.position(b), sources.position(c));
    return normal_if_longer(normal, std::numeric_limits<float>::epsilon());
}

Vec3 corner_normal(const CornerSources& sources, Corner corner, PolygonTriangle triangle) {
    const auto at = sources.normals ? sources.normals->locate(corner) : std::nullopt;
    if (!at) return face_normal(sources, triangle);
    return normalize_or_zero(sources.normal_transform * vec3_at(sources.normals->values, *at));
}

Vec4 corner_color(const LayerElement& layer, Corner corner) {
    const auto at = layer.locate(corner);
    return at ? Vec4(vec3_at(layer.values, *at), layer.width == 4 ? layer.values[*at + 3] : 1.0f) : missing_color;
}

/// V runs upwards in FBX and downwards in an image.
Vec2 corner_uv(const LayerElement& layer, Corner corner) {
    const auto at = layer.locate(corner);
    return at ? Vec2(layer.values[*at], 1.0f - layer.values[*at + 1]) : Vec2(0.0f);
}

/// The layers are read first, the largest first, so that each can be freed before the next list is made.
ImportedPrimitive build_primitive(const CornerSources& sources, std::size_t slot,
                                  const Bulk<PolygonTriangle>& triangles, ArrayRelease release) {
    const auto each_corner = [&](auto&& attribute) { return expand(triangles, sources.polygons, attribute); };

    ImportedPrimitive primitive{.material = slot, .uses_vertex_colors = sources.colors.has_value()};
    primitive.normals = each_corner([&](Corner c, PolygonTriangle t) { return corner_normal(sources, c, t); });
    release("LayerElementNormal");
    if (sources.colors) {
        primitive.colors = each_corner([&](Corner c, PolygonTriangle) { return corner_color(*sources.colors, c); });
        release("LayerElementColor");
    }
    for (const auto& layer : sources.uv_sets) {
        primitive.uv_sets.push_back(each_corner([&](Corner c, PolygonTriangle) { return corner_uv(layer, c); }));
    }
    release("LayerElementUV");
    primitive.positions =
        each_corner([&](Corner c, PolygonTriangle) { return sources.control_points[c.control_point]; });

    Bulk<std::uint8_t> flags(triangles.size());
    parallel_for(flags.size(), [&](std::size_t t) { flags[t] = triangles[t].edge_flags; });
    primitive.polygon_edge_flags = std::move(flags);
    return primitive;
}

std::uint64_t expanded_size(const CornerSources& sources, std::uint64_t triangle_count) {
    const auto corner_size = 2 * sizeof(Vec3) + 2 * sizeof(std::uint32_t) + (sources.colors ? sizeof(Vec4) : 0) +
                             sources.uv_sets.size() * sizeof(Vec2);
    return 3 * triangle_count * corner_size;
}

bool layer_table_names_uvs(const FbxNode& geometry) {
    const auto names_uvs = [](const FbxNode& entry) {
        return entry.name == "LayerElement" && child_text(entry, "Type") == "LayerElementUV";
    };
    return std::ranges::any_of(geometry.children, [&](const FbxNode& child) {
        return child.name == "Layer" && std::ranges::any_of(child.children, names_uvs);
    });
}

}  // namespace

Result<std::optional<FbxGeometry>> read_fbx_geometry(FbxNode& geometry, const Mat4& geometric_matrix,
                                                     ExpansionBudget& budget, GeometryUse use) {
    if (!find_child(geometry, "Vertices") || !find_child(geometry, "PolygonVertexIndex")) return std::nullopt;
    const auto coordinates = child_real_array(geometry, "Vertices");
    if (!coordinates) return fail("FBX Geometry Vertices has unsupported data type");
    const auto indices = child_i32_array(geometry, "PolygonVertexIndex");
    if (!indices) return fail("FBX PolygonVertexIndex has unsupported data type");
    if (coordinates->size() < 3 || indices->empty()) return std::nullopt;
    if (indices->back() >= 0) return fail("FBX PolygonVertexIndex is missing its terminating negative index");
    TRY(budget.spend(indices->size() * sizeof(PolygonTriangle)));

    CornerSources sources{place_control_points(*coordinates, geometric_matrix),
                          {*indices},
                          normal_matrix(geometric_matrix),
                          read_normal_layer(geometry),
                          read_color_layer(geometry),
                          read_uv_layers(geometry)};
    const ArrayRelease release{use.arrays_read_later ? nullptr : &geometry};
    release("Vertices");
    release("Edges");
    auto cut = triangulate(sources.polygons, sources.control_points, MaterialLayer(geometry));
    if (cut.control_points_needed > sources.control_points.size()) {
        return fail("FBX polygon references missing control point");
    }
    if (cut.triangles_by_slot.empty()) return std::nullopt;

    FbxGeometry result{.mesh = {geometry_name(geometry)},
                       .control_point_count = cut.control_points_needed,
                       .quad_count = cut.quad_count,
                       .ngon_count = cut.ngon_count};
    for (const auto& [slot, triangles] : cut.triangles_by_slot) {
        TRY(budget.spend(expanded_size(sources, triangles.size())));
        const bool is_last = slot == cut.triangles_by_slot.rbegin()->first;
        result.mesh.primitives.push_back(build_primitive(sources, slot, triangles, is_last ? release : ArrayRelease()));
        if (use.is_skinned) {
            result.control_point_maps.push_back(expand(
                triangles, sources.polygons, [](Corner corner, PolygonTriangle) { return corner.control_point; }));
        }
    }

    // Every corner is a vertex of its own, in order, so the primitives need no indices.
    if (release.geometry) release_arrays(geometry);
    return result;
}

PolygonMesh read_fbx_polygon_mesh(const FbxNode& geometry, const Mat4& geometric_matrix) {
    PolygonMesh mesh{.name = geometry_name(geometry), .uv_set_count = read_uv_layers(geometry).size()};
    mesh.uv_layer_unreadable = mesh.uv_set_count == 0 && layer_table_names_uvs(geometry);

    const auto points = place_control_points(*child_real_array(geometry, "Vertices"), geometric_matrix);
    mesh.positions.assign(points.begin(), points.end());

    const PolygonVertices polygons{*child_i32_array(geometry, "PolygonVertexIndex")};
    polygons.for_each_polygon([&](std::uint32_t first, std::uint32_t end) {
        if (end - first < 3) return;
        auto& corners = mesh.polygons.emplace_back(end - first);
        for (auto i = first; i < end; ++i) corners[i - first] = polygons.control_point(i);
    });

    if (const auto* layer = find_child(geometry, "LayerElementNormal")) {
        if (const auto mapping = child_text(*layer, "MappingInformationType")) mesh.normals_mapping = *mapping;
        const auto normals = child_real_array(*layer, "Normals").value_or(RealArray());
        for (std::size_t i = 0; i + 3 <= normals.size(); i += 3) {
            mesh.normal_lengths.push_back(glm::length(vec3_at(normals, i)));
        }
    }
    return mesh;
}

}  // namespace kestrune::fbx
