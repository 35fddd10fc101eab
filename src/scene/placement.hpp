#pragma once

#include <optional>
#include <span>

#include "base/function.hpp"
#include "base/parallel.hpp"
#include "scene/vertex.hpp"

namespace kestrune {

/// Joins the boxes that `range_bounds(begin, end)` gives for ranges that cover [0, count), on the worker pool.
Aabb join_range_bounds(std::size_t count, FunctionRef<Aabb(std::size_t, std::size_t)> range_bounds);

/// The bounds of `point_at(i)` for every i below `count`.
template <class PointAt>
Aabb point_bounds(std::size_t count, PointAt&& point_at) {
    return join_range_bounds(count, [&](std::size_t begin, std::size_t end) {
        Aabb bounds;
        for (auto i = begin; i < end; ++i) bounds.add(point_at(i));
        return bounds;
    });
}

template <class Vertices>
Aabb vertex_bounds(const Vertices& vertices) {
    return point_bounds(vertices.size(), [&](std::size_t i) { return vertices[i].position; });
}

/// The box if a camera can be aimed at it: not empty, and finite.
std::optional<Aabb> usable_bounds(const Aabb& bounds);

/// A move and then a scaling. The default leaves everything where it is.
struct UnitBoxFit {
    Vec3 centre{0.0f};
    float scale = 1.0f;

    Vec3 operator()(Vec3 point) const { return (point - centre) * scale; }
    Aabb operator()(const Aabb& box) const { return {(*this)(box.min), (*this)(box.max)}; }
    Mat4 matrix() const { return trs_matrix(-centre * scale, identity_rotation, Vec3(scale)); }
};

/// Centres the box on the origin and makes its largest extent 1. A box without extent is only centred; one that is
/// not finite is left alone, with a warning.
UnitBoxFit fit_unit_box(const Aabb& bounds);

/// Fits the positions into the unit box and returns their bounds there.
template <class Vertices>
Aabb normalize_vertices_by_aabb(Vertices&& vertices) {
    if (vertices.empty()) return {};
    const Aabb bounds = vertex_bounds(vertices);
    const UnitBoxFit fit = fit_unit_box(bounds);
    parallel_for(vertices.size(), [&](std::size_t i) { vertices[i].position = fit(vertices[i].position); });
    return fit(bounds);
}

/// Moves positions and normals. The identity leaves every bit as it is.
template <class Vertices>
void transform_static_vertices(Vertices&& vertices, const Mat4& matrix) {
    if (matrix == identity_matrix) return;
    const Mat3 for_normals = normal_matrix(matrix);
    parallel_for(vertices.size(), [&](std::size_t i) {
        vertices[i].position = transform_point(matrix, vertices[i].position);
        vertices[i].normal = normalize_or_zero(for_normals * vertices[i].normal);
    });
}

}  // namespace kestrune
