#include "geometry/covering_triangles.hpp"

#include <algorithm>
#include <array>
#include <limits>

#include <glm/gtc/matrix_access.hpp>

#include "base/parallel.hpp"

namespace kestrune {
namespace {

/// A corner in the target's pixels, with the clip-space w that tells whether it lies in front of the eye.
struct WindowPoint {
    Vec2 at;
    float w;
};

/// Whether a point lies within the triangle or within `margin` pixels of it, whichever way it turns.
bool is_near_triangle(Vec2 point, const std::array<Vec2, 3>& corners, float margin) {
    const auto side = [&](Vec2 from, Vec2 to) {
        const Vec2 edge = to - from;
        return (edge.x * (point.y - from.y) - edge.y * (point.x - from.x)) / std::max(glm::length(edge), 1e-12f);
    };
    const std::array sides{side(corners[0], corners[1]), side(corners[1], corners[2]), side(corners[2], corners[0])};
    return std::ranges::all_of(sides, [&](float s) { return s >= -margin; }) ||
           std::ranges::all_of(sides, [&](float s) { return s <= margin; });
}

/// Whether a triangle may cover one of the grid's samples. Only what is plainly clear of every sample is not.
bool may_cover_a_sample(const std::array<WindowPoint, 3>& corners, const SampleGrid& grid, float margin) {
    // Larger than this, a triangle is let through unchecked: it is most likely to cover one.
    constexpr float checked_extent = 2.0f;

    const auto& [a, b, c] = corners;
    if (!(a.w > 0.0f && b.w > 0.0f && c.w > 0.0f)) return true;
    if (grid.culls_back) {
        // Twice the area, against twice the margin times the longest side: clockwise on the device too.
        const Vec2 ab = b.at - a.at;
        const Vec2 ac = c.at - a.at;
        const float longest = glm::max(glm::length(ab), glm::max(glm::length(ac), glm::length(c.at - b.at)));
        if (ab.x * ac.y - ab.y * ac.x < -2.0f * margin * longest) return false;
    }
    const Vec2 low = glm::min(a.at, glm::min(b.at, c.at)) - margin;
    const Vec2 high = glm::max(a.at, glm::max(b.at, c.at)) + margin;
    if (!(is_finite(Vec3(low, 0.0f)) && is_finite(Vec3(high, 0.0f)))) return true;
    if (high.x < 0.0f || high.y < 0.0f || low.x > grid.size.x || low.y > grid.size.y) return false;
    if (high.x - low.x > checked_extent || high.y - low.y > checked_extent) return true;

    const std::array points{a.at, b.at, c.at};
    for (float y = std::floor(low.y); y <= high.y; ++y) {
        for (float x = std::floor(low.x); x <= high.x; ++x) {
            for (const Vec2 sample : grid.samples) {
                const Vec2 point(x + sample.x, y + sample.y);
                if (point.x < low.x || point.x > high.x || point.y < low.y || point.y > high.y) continue;
                if (is_near_triangle(point, points, margin)) return true;
            }
        }
    }
    return false;
}

/// The triangles of each chunk of the units that may cover a sample. The corners' places on the target, 12 bytes a
/// vertex, go before the chunks are joined, which holds the triangles kept twice for a moment.
DerivedChunks covering_chunks(const PlacedMesh& mesh, const SampleGrid& grid) {
    // The margin bounds how far, in pixels and in any direction, the device may put a corner from where it is put here.
    // It snaps corners to at least 16 steps a pixel, which moves one by at most 1/32 pixel in x and in y, so by less
    // than `least_margin` in all. Its transforms and these round differently: each of their few products and sums is
    // off by a step of a float's precision in the largest number it meets, which is at most the coordinate size (that
    // of the mesh and the eye) times the projection's rows, and the division by the nearest w of the triangle makes
    // that pixels. `rounding_steps` covers the roundings of both with room to spare.
    //
    // With every corner moved by at most the margin, so is every point of the triangle. A sample farther than the
    // margin beyond a side is outside the device's triangle. And a triangle turns the other way on the device only if
    // its corners can be moved onto one line, one of them onto the segment between the others: it then lies within
    // twice the margin of the opposite side here. No corner lies nearer the opposite side than twice the area over the
    // longest side, so a triangle whose twice area is more than twice the margin times its longest side keeps its turn.
    constexpr float least_margin = 1.0f / 16.0f;
    constexpr float rounding_steps = 16.0f * std::numeric_limits<float>::epsilon();

    // The device's error in a coordinate grows with its size, and that of the eye.
    const auto& bounds = mesh.bounds;
    const Vec3 far_corner = glm::max(glm::max(glm::abs(bounds.min), glm::abs(bounds.max)), glm::abs(grid.eye));
    const float coordinate_size = glm::max(far_corner.x, glm::max(far_corner.y, far_corner.z));
    const Vec2 half_size = 0.5f * grid.size;
    const float pixels_per_clip_unit = glm::max(half_size.x * glm::length(Vec3(glm::row(grid.view_projection, 0))),
                                                half_size.y * glm::length(Vec3(glm::row(grid.view_projection, 1))));

    Bulk<WindowPoint> points(mesh.positions.size());
    parallel_for(points.size(), [&](std::size_t i) {
        const Vec4 world = mesh.model_matrix * Vec4(mesh.positions[i], 1.0f);
        const Vec4 clip = grid.view_projection * Vec4(Vec3(world) - grid.eye, 1.0f);
        points[i] = {(Vec2(clip) / clip.w + 1.0f) * half_size, clip.w};
    });

    return derive_chunks(mesh.indices, mesh.units, [&](std::size_t, const Corners& corners, Bulk<std::uint32_t>& out) {
        const std::array triangle{points[corners[0]], points[corners[1]], points[corners[2]]};
        const float nearest = glm::min(triangle[0].w, glm::min(triangle[1].w, triangle[2].w));
        const float margin = least_margin + rounding_steps * coordinate_size * pixels_per_clip_unit / nearest;
        if (may_cover_a_sample(triangle, grid, margin)) out.insert(out.end(), corners.begin(), corners.end());
    });
}

}  // namespace

std::optional<DerivedIndices> sample_covering_triangles(const PlacedMesh& mesh, const SampleGrid& grid) {
    // Below this share of dropped triangles, the mesh's own list is as good: the new one is nearly a second copy of it,
    // on the device and made anew whenever the view changes, for less than a fifth of the device's setup.
    constexpr double least_dropped_share = 0.2;

    if (mesh.indices.empty() || grid.samples.empty() || mesh.bounds.is_empty()) return std::nullopt;

    auto covering = join_chunks(covering_chunks(mesh, grid), mesh.units.size());
    const double dropped =
        1.0 - static_cast<double>(covering.indices.size()) / static_cast<double>(mesh.indices.size());
    if (dropped < least_dropped_share) return std::nullopt;
    return covering;
}

}  // namespace kestrune
