#pragma once

#include "base/math.hpp"

// Positions and sizes are in points. The origin is the window's top-left corner and y grows downwards.

namespace kestrune::ui {

/// Stands for "as much as the content needs" where a length is expected.
inline constexpr float unbounded = 1.0e6f;

struct Margin {
    float left = 0, right = 0, top = 0, bottom = 0;

    static constexpr Margin all(float length) { return {length, length, length, length}; }
    static constexpr Margin symmetric(float x, float y) { return {x, x, y, y}; }
    Vec2 size() const { return {left + right, top + bottom}; }
};

/// Corner radii. A single number rounds all four corners alike.
struct Corners {
    float top_left = 0, top_right = 0, bottom_right = 0, bottom_left = 0;

    constexpr Corners(float radius = 0) : Corners(radius, radius, radius, radius) {}
    constexpr Corners(float nw, float ne, float se, float sw)
        : top_left(nw), top_right(ne), bottom_right(se), bottom_left(sw) {}
};

/// Points of a rectangle, as fractions of its size.
namespace anchor {
inline constexpr Vec2 top_left{0, 0}, top{0.5f, 0}, top_right{1, 0};
inline constexpr Vec2 left{0, 0.5f}, center{0.5f, 0.5f}, right{1, 0.5f};
inline constexpr Vec2 bottom_left{0, 1}, bottom{0.5f, 1}, bottom_right{1, 1};
}  // namespace anchor

struct Rect {
    Vec2 min{0}, max{0};

    static Rect from_size(Vec2 corner, Vec2 size) { return {corner, corner + size}; }
    /// The rectangle whose `pivot` (one of `anchor`) lies at `point`.
    static Rect pinned(Vec2 point, Vec2 pivot, Vec2 size) { return from_size(point - pivot * size, size); }
    static Rect centered(Vec2 center, Vec2 size) { return pinned(center, anchor::center, size); }

    float width() const { return max.x - min.x; }
    float height() const { return max.y - min.y; }
    Vec2 size() const { return max - min; }
    Vec2 at(Vec2 fraction) const { return min + size() * fraction; }
    Vec2 center() const { return at(anchor::center); }
    bool empty() const { return !(min.x < max.x && min.y < max.y); }
    bool contains(Vec2 p) const { return p.x >= min.x && p.x < max.x && p.y >= min.y && p.y < max.y; }

    Rect moved(Vec2 offset) const { return {min + offset, max + offset}; }
    Rect grown(float length) const { return {min - length, max + length}; }
    Rect shrunk(float length) const { return grown(-length); }
    Rect grown(const Margin& m) const { return {min - Vec2(m.left, m.top), max + Vec2(m.right, m.bottom)}; }
    Rect shrunk(const Margin& m) const { return {min + Vec2(m.left, m.top), max - Vec2(m.right, m.bottom)}; }
    Rect intersection(const Rect& other) const { return {glm::max(min, other.min), glm::min(max, other.max)}; }

    bool operator==(const Rect&) const = default;
};

}  // namespace kestrune::ui
