#include "geometry/polygon_cut.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

namespace kestrune {
namespace {

using Point = glm::dvec2;

void write_fan(std::span<std::uint32_t> triangles) {
    for (std::uint32_t i = 0; 3 * i < triangles.size(); ++i) {
        triangles[3 * i] = 0;
        triangles[3 * i + 1] = i + 1;
        triangles[3 * i + 2] = i + 2;
    }
}

/// Twice the area of the triangle, positive where it turns counter-clockwise.
double turn(Point a, Point b, Point c) { return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x); }

/// Newell's normal, which a polygon that is not flat or not convex has too.
glm::dvec3 polygon_normal(std::span<const Vec3> corners) {
    glm::dvec3 normal(0.0);
    for (std::size_t i = 0; i < corners.size(); ++i) {
        const glm::dvec3 a = corners[i], b = corners[(i + 1) % corners.size()];
        normal += glm::dvec3((a.y - b.y) * (a.z + b.z), (a.z - b.z) * (a.x + b.x), (a.x - b.x) * (a.y + b.y));
    }
    return normal;
}

/// The corners in the plane across the normal's largest component, turning counter-clockwise. False for a polygon
/// without area.
bool flatten(std::span<const Vec3> corners, std::vector<Point>& points) {
    const auto normal = polygon_normal(corners);
    const auto magnitude = glm::abs(normal);
    const int across =
        magnitude.x > magnitude.y ? (magnitude.x > magnitude.z ? 0 : 2) : (magnitude.y > magnitude.z ? 1 : 2);
    if (!(magnitude[across] > 0.0) || !std::isfinite(magnitude[across])) return false;
    const int u = (across + 1) % 3, v = (across + 2) % 3;
    const double side = normal[across] < 0.0 ? -1.0 : 1.0;
    points.clear();
    for (const auto corner : corners) points.emplace_back(corner[u], side * corner[v]);
    return true;
}

bool is_convex(const std::vector<Point>& points) {
    const auto n = points.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (turn(points[(i + n - 1) % n], points[i], points[(i + 1) % n]) < 0.0) return false;
    }
    return true;
}

/// Clips ears off the polygon until one triangle is left. False where no corner is an ear, which a polygon that
/// crosses itself comes to, or where the checks run beyond their budget.
bool clip_ears(const std::vector<Point>& points, std::span<std::uint32_t> triangles) {
    const auto n = static_cast<std::uint32_t>(points.size());
    std::vector<std::uint32_t> next(n), previous(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        next[i] = (i + 1) % n;
        previous[i] = (i + n - 1) % n;
    }
    std::size_t checks_left = 8 * std::size_t{n} * n;
    const auto is_ear = [&](std::uint32_t a, std::uint32_t b, std::uint32_t c) {
        if (!(turn(points[a], points[b], points[c]) > 0.0)) return false;
        for (auto other = next[c]; other != a; other = next[other]) {
            if (checks_left-- == 0) return false;
            const auto p = points[other];
            // A corner where the polygon touches itself, as along the cut into a hole, does not block.
            if (p == points[a] || p == points[b] || p == points[c]) continue;
            if (turn(points[a], points[b], p) >= 0.0 && turn(points[b], points[c], p) >= 0.0 &&
                turn(points[c], points[a], p) >= 0.0) {
                return false;
            }
        }
        return true;
    };

    auto* out = triangles.data();
    const auto emit = [&](std::uint32_t a, std::uint32_t b, std::uint32_t c) { *out++ = a, *out++ = b, *out++ = c; };
    std::uint32_t corner = 0;
    std::size_t left = n, misses = 0;
    while (left > 3) {
        const auto before = previous[corner], after = next[corner];
        if (is_ear(before, corner, after)) {
            emit(before, corner, after);
            next[before] = after;
            previous[after] = before;
            --left;
            misses = 0;
        } else if (++misses > left || checks_left == 0) {
            return false;
        }
        corner = after;
    }
    emit(previous[corner], corner, next[corner]);
    return true;
}

/// A quad has two ways to be cut, and the fan's is right where its triangles face the same way. Where neither is, it
/// crosses itself.
void cut_quad(std::span<const Vec3> corners, std::span<std::uint32_t> triangles) {
    const auto same_way = [&](int a, int b, int c, int d) {
        const auto first = glm::cross(corners[b] - corners[a], corners[c] - corners[a]);
        const auto second = glm::cross(corners[c] - corners[a], corners[d] - corners[a]);
        return glm::dot(first, second) > 0.0f;
    };
    if (same_way(0, 1, 2, 3) || !same_way(1, 2, 3, 0)) return write_fan(triangles);
    constexpr std::uint32_t across[] = {1, 2, 3, 1, 3, 0};
    std::ranges::copy(across, triangles.begin());
}

}  // namespace

void cut_polygon(std::span<const Vec3> corners, std::span<std::uint32_t> triangles) {
    if (corners.size() <= 3 || corners.size() > max_clipped_corners) return write_fan(triangles);
    if (corners.size() == 4) return cut_quad(corners, triangles);
    thread_local std::vector<Point> points;
    if (!flatten(corners, points) || is_convex(points) || !clip_ears(points, triangles)) write_fan(triangles);
}

std::uint8_t polygon_edges_of(const std::array<std::uint32_t, 3>& triangle, std::size_t corner_count) {
    const auto is_edge = [&](std::uint32_t a, std::uint32_t b) {
        return (a + 1) % corner_count == b || (b + 1) % corner_count == a;
    };
    return static_cast<std::uint8_t>(is_edge(triangle[1], triangle[2]) | is_edge(triangle[2], triangle[0]) << 1 |
                                     is_edge(triangle[0], triangle[1]) << 2);
}

}  // namespace kestrune
