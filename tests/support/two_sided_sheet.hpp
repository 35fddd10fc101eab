#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "base/math.hpp"

namespace kestrune::test {

/// A saddle of quads drawn from both sides, as exporters write such a sheet: every quad twice, the second time the
/// other way round and from another corner. No file normals: the loaders make them.
struct TwoSidedSheet {
    static constexpr int side = 6;

    std::vector<Vec3> points;
    /// The front quads, counter-clockwise from +z, then the back ones.
    std::vector<std::array<std::uint32_t, 4>> quads;

    TwoSidedSheet() {
        for (int y = 0; y < side; ++y) {
            for (int x = 0; x < side; ++x) {
                const float u = x * 0.4f - 1.0f, v = y * 0.4f - 1.0f;
                points.push_back({u, v, 0.25f * (u * u - v * v)});
            }
        }
        for (std::uint32_t y = 0; y + 1 < side; ++y) {
            for (std::uint32_t x = 0; x + 1 < side; ++x) {
                const std::uint32_t a = y * side + x;
                quads.push_back({a, a + 1, a + side + 1, a + side});
            }
        }
        for (std::size_t i = 0, fronts = quads.size(); i < fronts; ++i) {
            const auto [a, b, c, d] = quads[i];
            quads.push_back({c, b, a, d});
        }
    }

    /// The way the front faces at a point, upwards.
    static Vec3 front_at(Vec3 point) { return glm::normalize(Vec3(-0.5f * point.x, 0.5f * point.y, 1.0f)); }

    /// Whether a normal at the point is of unit length, to the steps of a packed one, and points within 18 degrees of
    /// the front, or of the back.
    static bool faces(Vec3 normal, Vec3 point, float way) {
        constexpr float packing_step = 1.0f / 32767.0f;
        return std::abs(glm::length(normal) - 1.0f) < 2.0f * packing_step &&
               glm::dot(normal, way * front_at(point)) > 0.95f;
    }
};

}  // namespace kestrune::test
