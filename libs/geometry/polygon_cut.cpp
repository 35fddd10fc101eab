#include "geometry/polygon_cut.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>
#include <vector>

namespace kestrune {
namespace {

using Point = glm::dvec2;

/// Ear clipping finds the corners near an ear through a tree, looking at a few of them on each of its levels. A
/// polygon that makes it look at many times more, for each of its corners and each level, is one that no cut is worth
/// a frozen load for.
constexpr std::size_t checks_per_level = 32;

std::size_t check_budget(std::size_t corner_count) {
    return checks_per_level * corner_count * static_cast<std::size_t>(std::bit_width(corner_count));
}

void write_fan(std::span<std::uint32_t> triangles) {
    for (std::uint32_t i = 0; std::size_t{3} * i < triangles.size(); ++i) {
        triangles[std::size_t{3} * i] = 0;
        triangles[std::size_t{3} * i + 1] = i + 1;
        triangles[std::size_t{3} * i + 2] = i + 2;
    }
}

/// Twice the area of the triangle, positive where it turns counter-clockwise.
double turn(Point a, Point b, Point c) { return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x); }

/// Newell's normal, which a polygon that is not flat or not convex has too: it is the polygon's area vector, the same
/// whichever way the polygon is cut.
glm::dvec3 polygon_normal(std::span<const Vec3> corners) {
    glm::dvec3 normal(0.0);
    for (std::size_t i = 0; i < corners.size(); ++i) {
        const glm::dvec3 a = corners[i], b = corners[(i + 1) % corners.size()];
        normal += glm::dvec3((a.y - b.y) * (a.z + b.z), (a.z - b.z) * (a.x + b.x), (a.x - b.x) * (a.y + b.y));
    }
    return normal;
}

/// The corners in the plane across the polygon's normal, turning counter-clockwise. There a triangle turns the
/// polygon's way exactly where it faces the normal's way, flat or not. False for a polygon without area or with a
/// corner that is not finite.
bool flatten(std::span<const Vec3> corners, std::vector<Point>& points) {
    const auto normal = polygon_normal(corners);
    const auto length = glm::length(normal);
    if (!(length > 0.0) || !std::isfinite(length)) return false;
    const auto across = normal / length;
    // Crossed with the axis least along the normal, which is far from parallel to it; a polygon in a plane of two
    // axes keeps its coordinates exactly.
    const auto magnitude = glm::abs(across);
    const int least =
        magnitude.x < magnitude.y ? (magnitude.x < magnitude.z ? 0 : 2) : (magnitude.y < magnitude.z ? 1 : 2);
    glm::dvec3 axis(0.0);
    axis[least] = 1.0;
    const auto u = glm::normalize(glm::cross(axis, across));
    const auto v = glm::cross(across, u);
    const glm::dvec3 origin = corners[0];
    points.clear();
    for (const auto corner : corners) {
        const auto offset = glm::dvec3(corner) - origin;
        const Point point(glm::dot(offset, u), glm::dot(offset, v));
        if (!std::isfinite(point.x) || !std::isfinite(point.y)) return false;
        points.push_back(point);
    }
    return true;
}

/// The fan is right where none of its triangles turns against the polygon: then each point inside the polygon is
/// covered once, whether the polygon is convex or not.
bool fan_covers(const std::vector<Point>& points) {
    for (std::size_t i = 1; i + 1 < points.size(); ++i) {
        if (turn(points[0], points[i], points[i + 1]) < 0.0) return false;
    }
    return true;
}

/// The corners that are left, linked round the polygon.
struct Ring {
    std::vector<std::uint32_t> next, previous;
    std::vector<std::uint8_t> is_cut;
};

bool is_reflex(const std::vector<Point>& points, const Ring& ring, std::uint32_t i) {
    return turn(points[ring.previous[i]], points[i], points[ring.next[i]]) <= 0.0;
}

struct Box {
    Point low, high;
};

/// The triangle (a, b, c), which turns counter-clockwise, with its bounds.
struct Triangle {
    Point a, b, c;
    Box bounds;
};

Triangle triangle_of(Point a, Point b, Point c) {
    return {a, b, c, {glm::min(a, glm::min(b, c)), glm::max(a, glm::max(b, c))}};
}

/// Whether the box may hold a point of the triangle: it lies neither beyond the triangle's bounds nor wholly to the
/// right of one of its edges. A thin triangle across the polygon has bounds that hold many corners, and only the edges
/// keep a look among them short.
bool may_meet(const Box& box, const Triangle& triangle) {
    if (box.low.x > triangle.bounds.high.x || box.high.x < triangle.bounds.low.x ||
        box.low.y > triangle.bounds.high.y || box.high.y < triangle.bounds.low.y) {
        return false;
    }
    const auto reaches_left_of = [&](Point from, Point to) {
        const Point farthest(to.y > from.y ? box.low.x : box.high.x, to.x > from.x ? box.high.y : box.low.y);
        return turn(from, to, farthest) >= 0.0;
    };
    return reaches_left_of(triangle.a, triangle.b) && reaches_left_of(triangle.b, triangle.c) &&
           reaches_left_of(triangle.c, triangle.a);
}

/// A reflex or straight corner with its place, and the box round the range of the tree that it splits.
struct TreeNode {
    Box box;
    Point point;
    std::uint32_t corner;
};

/// The reflex and straight corners, halved by place again and again: only they can lie inside an ear of a polygon that
/// does not cross itself. Each range of nodes is split at its middle one across the axis it is longer in. A corner
/// stays in the tree when it is cut or turns convex, which a corner never turns back from, until the tree is made
/// again for what is left. The nodes hold their places, so that a look through them reads one array.
using CornerTree = std::vector<TreeNode>;

/// A range of the tree's corners, left unset until used: the walks through the tree keep them by the dozen.
struct Range {
    std::uint32_t first, last;
};

/// A walk through the tree keeps at most one range waiting on each of its levels, and halving leaves no more levels
/// than a count has bits.
using RangeStack = std::array<Range, std::size_t{2} * 32>;

void split_range(CornerTree& tree, std::uint32_t begin, std::uint32_t end) {
    RangeStack ranges;
    std::size_t pending = 0;
    ranges[pending++] = {begin, end};
    while (pending > 0) {
        const auto [first, last] = ranges[--pending];
        if (last == first) continue;
        Box box{Point(INFINITY), Point(-INFINITY)};
        for (auto i = first; i < last; ++i) {
            box.low = glm::min(box.low, tree[i].point);
            box.high = glm::max(box.high, tree[i].point);
        }
        const auto middle = first + (last - first) / 2;
        if (last - first > 1) {
            const int axis = box.high.y - box.low.y > box.high.x - box.low.x ? 1 : 0;
            std::nth_element(tree.begin() + first, tree.begin() + middle, tree.begin() + last,
                             [&](const TreeNode& a, const TreeNode& b) { return a.point[axis] < b.point[axis]; });
            ranges[pending++] = {first, middle};
            ranges[pending++] = {middle + 1, last};
        }
        tree[middle].box = box;
    }
}

/// Puts the reflex corners of what is left of the polygon, from `start` round, into the tree.
void fill_tree(const std::vector<Point>& points, const Ring& ring, std::uint32_t start, CornerTree& tree) {
    tree.clear();
    auto corner = start;
    do {
        if (is_reflex(points, ring, corner)) tree.push_back({{}, points[corner], corner});
        corner = ring.next[corner];
    } while (corner != start);
    split_range(tree, 0, static_cast<std::uint32_t>(tree.size()));
}

struct EarClipping {
    const std::vector<Point>& points;
    Ring& ring;
    CornerTree& tree;
    std::size_t checks_left = 0;

    /// Whether a reflex corner other than the triangle's own lies in it or on its edges. A corner where the polygon
    /// touches itself, as along the cut into a hole, does not block.
    bool is_blocked(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
        const auto pa = points[a], pb = points[b], pc = points[c];
        const auto triangle = triangle_of(pa, pb, pc);
        RangeStack ranges;
        std::size_t pending = 0;
        ranges[pending++] = {0, static_cast<std::uint32_t>(tree.size())};
        while (pending > 0) {
            const auto [first, last] = ranges[--pending];
            if (first == last) continue;
            if (checks_left == 0) return true;
            --checks_left;
            const auto middle = first + (last - first) / 2;
            const auto& node = tree[middle];
            if (!may_meet(node.box, triangle)) continue;
            ranges[pending++] = {first, middle};
            ranges[pending++] = {middle + 1, last};
            const auto p = node.point;
            if (turn(pa, pb, p) < 0.0 || turn(pb, pc, p) < 0.0 || turn(pc, pa, p) < 0.0) continue;
            if (p == pa || p == pb || p == pc || ring.is_cut[node.corner]) continue;
            if (is_reflex(points, ring, node.corner)) return true;
        }
        return false;
    }

    /// A corner where the polygon runs straight on, or turns back on itself, is cut off as a triangle without area.
    bool is_ear(std::uint32_t b) {
        if (checks_left == 0) return false;
        --checks_left;
        const auto a = ring.previous[b], c = ring.next[b];
        const auto area = turn(points[a], points[b], points[c]);
        return area == 0.0 || (area > 0.0 && !is_blocked(a, b, c));
    }
};

/// An ear found, with the square of the length of the edge its cut leaves and how often its corner's neighbours had
/// changed then.
struct Ear {
    double cut_squared;
    std::uint32_t corner, changes;

    bool operator>(const Ear& other) const { return cut_squared > other.cut_squared; }
};

/// What the cut works in, kept by each thread from one polygon to the next.
struct Scratch {
    std::vector<Point> points;
    Ring ring;
    CornerTree tree;
    std::vector<std::uint32_t> changes;
    std::vector<Ear> ears;
};

/// A thread lets its scratch go after a polygon of more corners than this, rather than hold it to the end.
constexpr std::size_t kept_scratch_corners = 1 << 16;

/// Clips the shortest ear first, so that ears stay small and few corners lie near them. A corner is looked at again
/// when its neighbours change, and every corner when no ear is known. Where none is an ear, which a polygon that
/// crosses itself comes to, or where the checks run beyond their budget, what is left becomes a fan round its first
/// corner.
void clip_ears(Scratch& scratch, std::span<std::uint32_t> triangles) {
    const auto& points = scratch.points;
    auto& ring = scratch.ring;
    auto& tree = scratch.tree;
    auto& changes = scratch.changes;
    auto& ears = scratch.ears;
    const auto n = static_cast<std::uint32_t>(points.size());
    EarClipping clipping{.points = points, .ring = ring, .tree = tree, .checks_left = check_budget(n)};
    ring.next.resize(n);
    ring.previous.resize(n);
    ring.is_cut.assign(n, 0);
    for (std::uint32_t i = 0; i < n; ++i) {
        ring.next[i] = i + 1;
        ring.previous[i] = i - 1;
    }
    ring.next[n - 1] = 0;
    ring.previous[0] = n - 1;
    changes.assign(n, 0);
    ears.clear();
    fill_tree(points, ring, 0, tree);

    const auto consider = [&](std::uint32_t corner) {
        if (!clipping.is_ear(corner)) return;
        const auto cut = points[ring.next[corner]] - points[ring.previous[corner]];
        ears.push_back({glm::dot(cut, cut), corner, changes[corner]});
        std::ranges::push_heap(ears, std::greater{});
    };
    const auto consider_all = [&](std::uint32_t start) {
        auto corner = start;
        do {
            consider(corner);
            corner = ring.next[corner];
        } while (corner != start && clipping.checks_left > 0);
    };

    auto* out = triangles.data();
    const auto emit = [&](std::uint32_t a, std::uint32_t b, std::uint32_t c) { *out++ = a, *out++ = b, *out++ = c; };
    std::uint32_t some_corner = 0;
    std::size_t left = n, refill_at = n / 2;
    consider_all(some_corner);
    while (left > 3 && clipping.checks_left > 0) {
        if (ears.empty()) {
            consider_all(some_corner);
            if (ears.empty()) break;
        }
        std::ranges::pop_heap(ears, std::greater{});
        const auto ear = ears.back();
        ears.pop_back();
        if (ring.is_cut[ear.corner] || changes[ear.corner] != ear.changes) continue;
        const auto before = ring.previous[ear.corner], after = ring.next[ear.corner];
        emit(before, ear.corner, after);
        ring.next[before] = after;
        ring.previous[after] = before;
        ring.is_cut[ear.corner] = 1;
        ++changes[before];
        ++changes[after];
        --left;
        some_corner = after;
        // The corners that are cut or convex now would have ears look at them again and again.
        if (left <= refill_at) {
            fill_tree(points, ring, some_corner, tree);
            refill_at = left / 2;
        }
        if (left > 3) {
            consider(before);
            consider(after);
        }
    }
    auto first = some_corner;
    for (auto other = ring.next[first]; other != some_corner; other = ring.next[other]) first = std::min(first, other);
    for (auto second = ring.next[first]; ring.next[second] != first; second = ring.next[second]) {
        emit(first, second, ring.next[second]);
    }
}

/// A quad has two ways to be cut. The fan's is right where both its triangles face the way of the quad's area, and
/// the other is taken only where it is right and the fan's is not; where neither is, the quad crosses itself.
void cut_quad(std::span<const Vec3> corners, std::span<std::uint32_t> triangles) {
    const auto area = [&](int a, int b, int c) {
        return glm::cross(glm::dvec3(corners[b]) - glm::dvec3(corners[a]),
                          glm::dvec3(corners[c]) - glm::dvec3(corners[a]));
    };
    const auto first = area(0, 1, 2), second = area(0, 2, 3);
    const auto normal = first + second;
    if (glm::dot(first, normal) > 0.0 && glm::dot(second, normal) > 0.0) return write_fan(triangles);
    if (!(glm::dot(area(1, 2, 3), normal) > 0.0 && glm::dot(area(1, 3, 0), normal) > 0.0)) return write_fan(triangles);
    constexpr std::uint32_t across[] = {1, 2, 3, 1, 3, 0};
    std::ranges::copy(across, triangles.begin());
}

}  // namespace

void cut_polygon(std::span<const Vec3> corners, std::span<std::uint32_t> triangles) {
    if (corners.size() <= 3) return write_fan(triangles);
    if (corners.size() == 4) return cut_quad(corners, triangles);
    thread_local Scratch scratch;
    if (!flatten(corners, scratch.points) || fan_covers(scratch.points)) {
        write_fan(triangles);
    } else {
        clip_ears(scratch, triangles);
    }
    if (corners.size() > kept_scratch_corners) scratch = Scratch{};
}

std::uint8_t polygon_edges_of(const std::array<std::uint32_t, 3>& triangle, std::size_t corner_count) {
    const auto is_edge = [&](std::uint32_t a, std::uint32_t b) {
        return (a + 1) % corner_count == b || (b + 1) % corner_count == a;
    };
    return static_cast<std::uint8_t>(is_edge(triangle[1], triangle[2]) | is_edge(triangle[2], triangle[0]) << 1 |
                                     is_edge(triangle[0], triangle[1]) << 2);
}

}  // namespace kestrune
