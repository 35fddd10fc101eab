/*
 * Turns parsed objects into triangles for drawing, and a whole document into one polygon mesh. For
 * drawing, faces with at least three corners are picked out and each of their corners becomes a
 * vertex. All attributes are filled in that same order, so one vertex number fits them all.
 * Generated normals read the positions and the triangle indices, which must therefore be built
 * first. The polygon mesh works from the objects' shared position indices instead.
 */
#include "model-import/obj/geometry.hpp"

#include <array>

#include "base/parallel.hpp"
#include "geometry/facing_sum.hpp"
#include "geometry/polygon_cut.hpp"
#include "geometry/weld.hpp"
#include "model-import/normals.hpp"

namespace kestrune::obj {
namespace {

/// An object's faces without its points and lines.
struct Polygons {
    /// Which of the object's corners they have; empty when they have all of them.
    Bulk<std::uint32_t> some_corners;
    Bulk<std::uint32_t> arities;
    // The sum of `arities`, which is also the number of vertices in the primitive.
    std::size_t corner_count = 0;

    std::uint32_t corner(std::size_t i) const {
        return some_corners.empty() ? static_cast<std::uint32_t>(i) : some_corners[i];
    }
};

Polygons polygons_of(const Object& object) {
    Polygons polygons;
    polygons.arities.reserve(object.indices.size() / 3);
    for_each_polygon(object, [&](std::size_t, std::uint32_t arity) { polygons.arities.push_back(arity); });
    for (const auto arity : polygons.arities) polygons.corner_count += arity;
    // Equal totals mean that no point or line was passed over, so `corner` can return its
    // argument.
    if (polygons.corner_count == object.indices.size()) return polygons;

    polygons.some_corners.resize(polygons.corner_count);
    std::size_t count = 0;
    // Arities 2, 3, 4 give corners 2 to 8: the line's corners 0 and 1 are left out.
    for_each_polygon(object, [&](std::size_t first, std::uint32_t arity) {
        for (auto corner = first; corner < first + arity; ++corner)
            polygons.some_corners[count++] = static_cast<std::uint32_t>(corner);
    });
    return polygons;
}

// `value_of` gets the corner's number in the object, not its place among the polygons' corners. It
// runs in parallel, so it should only read shared data.
template <class ValueOf>
auto per_corner(const Polygons& polygons, ValueOf&& value_of) {
    Bulk<decltype(value_of(0))> values(polygons.corner_count);
    parallel_for(values.size(), [&](std::size_t i) { values[i] = value_of(polygons.corner(i)); });
    return values;
}

// The fallback covers an empty list as well as an index that the file never defined.
template <class T>
T element_or(const Bulk<T>& list, std::uint32_t index, T fallback) {
    return index < list.size() ? list[index] : fallback;
}

/// Abramowitz and Stegun 4.4.46: exact to a float, and the same on every system.
float arc_cosine(float x) {
    constexpr float coefficients[] = {-0.0012624911f, 0.0066700901f, -0.0170881256f, 0.0308918810f,
                                      -0.0501743046f, 0.0889789874f, -0.2145988016f, 1.5707963050f};

    const float magnitude = std::abs(x);
    float polynomial = 0.0f;
    for (const float coefficient : coefficients) polynomial = polynomial * magnitude + coefficient;
    // Rounding can push the magnitude just over 1, and the root of a negative number would be NaN.
    // The polynomial serves 0 to 1 only, so a negative x is mirrored: -1 gives a root of 0 and an
    // angle of pi.
    const float angle = polynomial * std::sqrt(std::max(1.0f - magnitude, 0.0f));
    return x < 0.0f ? pi - angle : angle;
}

float angle_between(Vec3 a, Vec3 b) {
    const float angle = arc_cosine(glm::dot(a, b) / std::sqrt(glm::dot(a, a) * glm::dot(b, b)));
    // An edge without length leads to 0 / 0. The corner then has no weight, where a NaN would ruin
    // the whole sum.
    return std::isfinite(angle) ? angle : 0.0f;
}

/// Smooth across the faces that share a position, each weighted by its angle there. Where they cancel, as on a sheet
/// with two sides, a vertex takes the faces on the side of its own.
Bulk<Vec3> generate_normals(const Object& object, const Polygons& polygons, const ImportedPrimitive& primitive) {
    const auto& points = primitive.positions;
    const auto& indices = *primitive.indices;
    // Each corner is a vertex of its own, so neighbouring faces meet only through the object's
    // position index.
    const auto position_of = [&](std::size_t vertex) { return object.indices[polygons.corner(vertex)]; };

    Bulk<FacingSum> shared(object.positions.size());
    Bulk<Vec3> normals(points.size(), Vec3(0.0f));
    for (std::size_t i = 0; i < indices.size(); i += 3) {
        const auto normal =
            normalize_or_zero(area_normal(points[indices[i]], points[indices[i + 1]], points[indices[i + 2]]));
        for (std::size_t k = 0; k < 3; ++k) {
            const auto vertex = indices[i + k], next = indices[i + (k + 1) % 3], previous = indices[i + (k + 2) % 3];
            // A vertex belongs to one polygon, so this sums the normals of that polygon's
            // triangles alone.
            normals[vertex] += normal;
            // The angle makes the weight independent of the cut: a square's corner counts 90
            // degrees, whether in one triangle or as two halves of 45.
            shared[position_of(vertex)].add(
                normal * angle_between(points[next] - points[vertex], points[previous] - points[vertex]));
        }
    }
    parallel_for(normals.size(), [&](std::size_t vertex) {
        const auto own = normalize_or(normals[vertex], default_normal);
        // `own` serves twice, as the side to take where the faces cancel and as the result if
        // there is still no direction.
        normals[vertex] = normalize_or(shared[position_of(vertex)].toward(own), own);
    });
    return normals;
}

/// The distinct combinations of position, texture coordinate and normal.
std::size_t count_source_vertices(const Object& object) {
    const auto polygons = polygons_of(object);
    // A missing index counts as 0, so a list the object lacks does not tell corners apart. A cube
    // with one normal to a face and no texture coordinates has 24 combinations from 8 positions.
    const auto key_of = [&](std::size_t i) {
        const auto corner = polygons.corner(i);
        return std::array{object.indices[corner], element_or(object.texcoord_indices, corner, 0u),
                          element_or(object.normal_indices, corner, 0u)};
    };
    return weld_by_key(polygons.corner_count, key_of).kept.size();
}

}  // namespace

ImportedPrimitive build_primitive(const Object& object) {
    const auto polygons = polygons_of(object);
    ImportedPrimitive primitive{.material = object.material_id, .uses_vertex_colors = !object.vertex_color.empty()};
    primitive.positions =
        per_corner(polygons, [&](std::size_t corner) { return object.positions[object.indices[corner]]; });
    // Here `corner` counts the polygons' corners and so names a vertex, while in the calls of
    // `per_corner` it names a corner of the object.
    primitive.indices = cut_polygons(polygons.arities, [&](std::size_t corner) { return primitive.positions[corner]; });
    if (object.normals.empty()) {
        primitive.normals = generate_normals(object, polygons, primitive);
    } else {
        // Where the object has normals it also has a normal index for every corner, so only the
        // index's value needs checking.
        primitive.normals = per_corner(polygons, [&](std::size_t corner) {
            return element_or(object.normals, object.normal_indices[corner], default_normal);
        });
    }
    if (!object.texcoords.empty()) {
        // OBJ counts v from the bottom of an image.
        primitive.uv_sets.emplace_back(per_corner(polygons, [&](std::size_t corner) {
            const auto uv = element_or(object.texcoords, object.texcoord_indices[corner], Vec2(0.0f));
            return Vec2(uv.x, 1.0f - uv.y);
        }));
    }
    if (primitive.uses_vertex_colors) {
        primitive.colors = per_corner(
            polygons, [&](std::size_t corner) { return Vec4(object.vertex_color[object.indices[corner]], 1.0f); });
    }
    return primitive;
}

PolygonMesh polygon_mesh_of(const Document& document) {
    PolygonSoup soup;
    std::vector<float> normal_lengths;
    std::size_t source_vertices = 0;
    bool has_texcoords = false;
    for (const auto& object : document.objects) {
        for_each_polygon(object, [&](std::size_t first, std::uint32_t arity) {
            soup.add(std::span(object.indices).subspan(first, arity), object.positions);
        });
        // Lengths are taken from the object's own list, so normals generated for drawing play no
        // part.
        for (const auto normal : object.normals) normal_lengths.push_back(glm::length(normal));
        // Counted object by object: a combination that two objects share counts twice.
        source_vertices += count_source_vertices(object);
        has_texcoords |= !object.texcoords.empty();
    }
    return build_polygon_mesh("OBJ mesh", soup, source_vertices, std::move(normal_lengths), has_texcoords ? 1 : 0);
}

}  // namespace kestrune::obj
