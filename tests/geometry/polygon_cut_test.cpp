#include "geometry/polygon_cut.hpp"

#include <gmock/gmock.h>

#include <vector>

namespace kestrune {
namespace {

using testing::ElementsAre;

std::vector<std::uint32_t> cut(const std::vector<Vec3>& corners) {
    std::vector<std::uint32_t> triangles(3 * (corners.size() - 2));
    cut_polygon(corners, triangles);
    return triangles;
}

std::vector<std::uint32_t> fan_of(std::size_t corner_count) {
    std::vector<std::uint32_t> fan;
    for (std::uint32_t i = 1; i + 1 < corner_count; ++i) fan.insert(fan.end(), {0, i, i + 1});
    return fan;
}

std::vector<Vec3> in_plane(std::initializer_list<Vec2> points) {
    std::vector<Vec3> corners;
    for (const auto point : points) corners.emplace_back(point, 0.0f);
    return corners;
}

Vec3 area_vector(Vec3 a, Vec3 b, Vec3 c) { return glm::cross(b - a, c - a) / 2.0f; }

TEST(PolygonCut, ATriangleCoversOnlyThePolygonAndTurnsAsItDoes) {
    const auto u_shape = in_plane({{0, 0}, {3, 0}, {3, 3}, {2, 3}, {2, 1}, {1, 1}, {1, 3}, {0, 3}});
    // A ring cut open along one edge, as exporters write a face with a hole.
    const auto ring = in_plane({{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}, {1, 1}, {1, 3}, {3, 3}, {3, 1}, {1, 1}});
    auto standing = u_shape;
    for (auto& corner : standing) corner = {corner.x, 0.0f, corner.y};
    auto backwards = u_shape;
    std::ranges::reverse(backwards);
    const std::pair<std::string_view, std::vector<Vec3>> cases[] = {
        {"a U", u_shape},
        {"a U in another plane", standing},
        {"a U turning the other way", backwards},
        {"an arrow", in_plane({{0, 0}, {2, 1}, {4, 0}, {2, 4}})},
        {"a ring", ring},
    };
    for (const auto& [name, corners] : cases) {
        const auto triangles = cut(corners);
        ASSERT_EQ(triangles.size(), 3 * (corners.size() - 2)) << name;
        ASSERT_NE(triangles, fan_of(corners.size())) << name;
        Vec3 polygon_area(0.0f);
        for (std::size_t i = 0; i < corners.size(); ++i) {
            polygon_area += glm::cross(corners[i], corners[(i + 1) % corners.size()]) / 2.0f;
        }
        float covered = 0.0f;
        for (std::size_t t = 0; t < triangles.size(); t += 3) {
            const auto area =
                area_vector(corners.at(triangles[t]), corners.at(triangles[t + 1]), corners.at(triangles[t + 2]));
            EXPECT_GE(glm::dot(area, polygon_area), 0.0f) << name << ", triangle " << t / 3;
            covered += glm::length(area);
        }
        EXPECT_NEAR(covered, glm::length(polygon_area), 1e-5f) << name;
    }
}

TEST(PolygonCut, WhatIsConvexOrCannotBeCutBecomesTheFan) {
    std::vector<Vec3> many_sided;
    for (std::size_t i = 0; i <= max_clipped_corners; ++i) {
        // A comb whose teeth ear clipping would find, were it not for their number.
        many_sided.emplace_back(float(i), i % 2 ? 1.0f : 2.0f, 0.0f);
    }
    many_sided.emplace_back(float(max_clipped_corners), 0.0f, 0.0f);
    many_sided.emplace_back(0.0f, 0.0f, 0.0f);
    const std::pair<std::string_view, std::vector<Vec3>> cases[] = {
        {"a square", in_plane({{0, 0}, {1, 0}, {1, 1}, {0, 1}})},
        {"a hexagon leaning out of its plane",
         {{2, 0, 0}, {1, 2, 0.2f}, {-1, 2, 0}, {-2, 0, 0.2f}, {-1, -2, 0}, {1, -2, 0.2f}}},
        {"a bow tie", in_plane({{0, 0}, {2, 2}, {2, 0}, {0, 2}})},
        {"corners on a line", in_plane({{0, 0}, {1, 0}, {3, 0}, {2, 0}})},
        {"corners in one place", {Vec3(1), Vec3(1), Vec3(1), Vec3(1)}},
        {"not a number", in_plane({{0, 0}, {2, 1}, {4, 0}, {2, NAN}})},
        {"too many corners", many_sided},
    };
    for (const auto& [name, corners] : cases) EXPECT_EQ(cut(corners), fan_of(corners.size())) << name;
}

TEST(PolygonCut, EdgeFlagsNameTheEdgesThatThePolygonHas) {
    // Bit 0 is the edge opposite the first corner.
    EXPECT_EQ(polygon_edges_of({0, 1, 2}, 3), 0b111);
    EXPECT_EQ(polygon_edges_of({0, 1, 2}, 4), 0b101);
    EXPECT_EQ(polygon_edges_of({0, 2, 3}, 4), 0b011);
    EXPECT_EQ(polygon_edges_of({0, 2, 3}, 5), 0b001);
    EXPECT_EQ(polygon_edges_of({5, 0, 2}, 6), 0b100);
}

TEST(PolygonCut, PolygonsInARowAreNumberedThroughAll) {
    const auto u_shape = in_plane({{0, 0}, {3, 0}, {3, 3}, {2, 3}, {2, 1}, {1, 1}, {1, 3}, {0, 3}});
    std::vector<Vec3> positions = in_plane({{0, 0}, {1, 0}, {0, 1}, {0, 0}, {1, 0}, {1, 1}, {0, 1}});
    positions.insert(positions.end(), u_shape.begin(), u_shape.end());
    const std::vector<std::uint32_t> arities{3, 4, 8};
    const auto triangles = cut_polygons(arities, [&](std::size_t i) { return positions[i]; });
    ASSERT_EQ(triangles.size(), 3u * (1 + 2 + 6));
    EXPECT_THAT(std::vector(triangles.begin(), triangles.begin() + 9), ElementsAre(0, 1, 2, 3, 4, 5, 3, 5, 6));
    auto u_cut = cut(u_shape);
    for (auto& corner : u_cut) corner += 7;
    EXPECT_EQ(std::vector(triangles.begin() + 9, triangles.end()), u_cut);
}

}  // namespace
}  // namespace kestrune
