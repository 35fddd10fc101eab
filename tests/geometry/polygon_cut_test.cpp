#include "geometry/polygon_cut.hpp"

#include <gmock/gmock.h>

#include <cmath>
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

glm::dvec3 area_vector(glm::dvec3 a, glm::dvec3 b, glm::dvec3 c) { return glm::cross(b - a, c - a) / 2.0; }

/// Every triangle turns the polygon's way and together they have its area, so they cover it once and nothing else.
void expect_cut_exactly(std::string_view name, const std::vector<Vec3>& corners) {
    const auto triangles = cut(corners);
    glm::dvec3 polygon_area(0.0);
    for (std::size_t i = 0; i < corners.size(); ++i) {
        polygon_area += glm::cross(glm::dvec3(corners[i]), glm::dvec3(corners[(i + 1) % corners.size()])) / 2.0;
    }
    const auto polygon_size = glm::length(polygon_area);
    double covered = 0.0;
    for (std::size_t t = 0; t < triangles.size(); t += 3) {
        const auto area =
            area_vector(corners.at(triangles[t]), corners.at(triangles[t + 1]), corners.at(triangles[t + 2]));
        // A sliver between corners that are nearly in a line may come out either way.
        ASSERT_GE(glm::dot(area, polygon_area), -1e-12 * polygon_size * polygon_size) << name << ", triangle " << t / 3;
        covered += glm::length(area);
    }
    EXPECT_NEAR(covered, polygon_size, 1e-6 * polygon_size) << name;
}

/// Teeth of height 1 on a bar of height 1, as a comb is drawn: a fan round a corner of the bar covers the gaps.
std::vector<Vec3> comb(std::size_t corner_count) {
    std::vector<Vec3> corners;
    for (std::size_t i = 0; i + 2 < corner_count; ++i) corners.emplace_back(float(i), i % 2 ? 1.0f : 2.0f, 0.0f);
    corners.emplace_back(float(corner_count - 3), 0.0f, 0.0f);
    corners.emplace_back(0.0f, 0.0f, 0.0f);
    return corners;
}

/// Two arcs of 256 corners each round most of a circle, so near each other that an ear cut along one arc would cross
/// the other: only ears across the ends are right.
std::vector<Vec3> crescent(std::size_t corner_count) {
    std::vector<Vec3> corners;
    const auto arc_corners = corner_count / 2;
    const auto corner_on = [&](double radius, std::size_t i) {
        const auto angle = 5.0 * double(i) / double(arc_corners - 1);
        corners.emplace_back(float(radius * std::cos(angle)), float(radius * std::sin(angle)), 0.0f);
    };
    for (std::size_t i = 0; i < arc_corners; ++i) corner_on(1.0, i);
    for (std::size_t i = arc_corners; i-- > 0;) corner_on(0.9999, i);
    return corners;
}

/// Corners round a centre at a radius that `radius_of(i)` gives.
template <class RadiusOf>
std::vector<Vec3> round_polygon(std::size_t corner_count, RadiusOf&& radius_of) {
    std::vector<Vec3> corners;
    for (std::size_t i = 0; i < corner_count; ++i) {
        const auto angle = 2.0 * glm::pi<double>() * double(i) / double(corner_count);
        const auto radius = radius_of(i);
        corners.emplace_back(float(radius * std::cos(angle)), float(radius * std::sin(angle)), 0.0f);
    }
    return corners;
}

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
        {"a comb", comb(560)},
        {"a thin crescent", crescent(512)},
    };
    for (const auto& [name, corners] : cases) {
        ASSERT_NE(cut(corners), fan_of(corners.size())) << name;
        expect_cut_exactly(name, corners);
    }
}

TEST(PolygonCut, CornersOnALineOrInOnePlaceStillLeaveTheRestCutExactly) {
    const std::pair<std::string_view, std::vector<Vec3>> cases[] = {
        {"a U with corners along its edges",
         in_plane({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {3, 3}, {2, 3}, {2, 2}, {2, 1}, {1, 1}, {1, 2}, {1, 3}, {0, 3}})},
        {"a U with corners given twice",
         in_plane({{0, 0}, {3, 0}, {3, 0}, {3, 3}, {2, 3}, {2, 3}, {2, 1}, {1, 1}, {1, 1}, {1, 3}, {0, 3}, {0, 0}})},
        {"a U with a spike out of it",
         in_plane({{0, 0}, {3, 0}, {3, 3}, {2, 3}, {2, 1}, {1.5f, 1}, {1.5f, 5}, {1.5f, 1}, {1, 1}, {1, 3}, {0, 3}})},
    };
    for (const auto& [name, corners] : cases) expect_cut_exactly(name, corners);
}

TEST(PolygonCut, APolygonOfAnySizeIsCutInWorkThatGrowsWithItsCorners) {
    // The cut gives up and fans what is left once it has looked at a few corners for each of the polygon's corners
    // times the bits of their number, so an exact cut of this many is one in near-linear work.
    constexpr std::size_t corner_count = 100'000;
    std::vector<Vec3> spiral;
    for (std::size_t i = 0; i < corner_count / 2; ++i) {
        const auto angle = 0.01 * double(i);
        spiral.emplace_back(float((2.0 + angle) * std::cos(angle)), float((2.0 + angle) * std::sin(angle)), 0.0f);
    }
    for (std::size_t i = corner_count / 2; i-- > 0;) {
        const auto angle = 0.01 * double(i);
        spiral.emplace_back(float((1.0 + angle) * std::cos(angle)), float((1.0 + angle) * std::sin(angle)), 0.0f);
    }
    const std::pair<std::string_view, std::vector<Vec3>> cases[] = {
        {"a comb", comb(corner_count)},
        {"a star", round_polygon(corner_count, [](std::size_t i) { return i % 2 ? 1.0 : 2.0; })},
        {"a blob", round_polygon(8'030, [](std::size_t i) { return 3.0 + std::sin(0.37 * double(i)); })},
        {"a spiral", spiral},
    };
    for (const auto& [name, corners] : cases) expect_cut_exactly(name, corners);
}

/// The surface of a polygon's triangles, which for one that is not flat depends on how it is cut.
double surface_of(const std::vector<Vec3>& corners, const std::vector<std::uint32_t>& triangles) {
    double surface = 0.0;
    for (std::size_t t = 0; t < triangles.size(); t += 3) {
        surface +=
            glm::length(area_vector(corners[triangles[t]], corners[triangles[t + 1]], corners[triangles[t + 2]]));
    }
    return surface;
}

TEST(PolygonCut, APolygonThatIsNotFlatKeepsTheSurfaceOfAFanThatIsRight) {
    // Faces of a low cone, each across more than half its base, whose fans turn the faces' way: each fan leaves the
    // base corners for the apex and comes back.
    const auto cone_face = [](std::size_t base_corners, double height, double degrees, std::size_t first) {
        std::vector<Vec3> corners{{0.0f, 0.0f, float(height)}};
        for (std::size_t i = 0; i < base_corners; ++i) {
            const auto angle = glm::radians(degrees * (double(i) / double(base_corners - 1) - 0.5));
            corners.emplace_back(float(std::cos(angle)), float(std::sin(angle)), 0.0f);
        }
        std::ranges::rotate(corners, corners.begin() + first);
        return corners;
    };
    const std::pair<std::string_view, std::vector<Vec3>> cases[] = {
        {"a quad of a cone", cone_face(3, 0.5, 200.0, 1)},
        {"a hexagon of a cone", cone_face(5, 0.2, 240.0, 2)},
        {"a quad folded more along the fan's diagonal than the other",
         {{-3, 0, 0}, {0, -1, 1.5f}, {3, 0, 0}, {0, 1, 1.5f}}},
    };
    for (const auto& [name, corners] : cases) {
        const auto triangles = cut(corners);
        ASSERT_EQ(triangles.size(), 3 * (corners.size() - 2)) << name;
        EXPECT_NEAR(surface_of(corners, triangles), surface_of(corners, fan_of(corners.size())), 1e-5) << name;
    }
}

TEST(PolygonCut, WhatIsConvexOrCannotBeCutBecomesTheFan) {
    const std::pair<std::string_view, std::vector<Vec3>> cases[] = {
        {"a square", in_plane({{0, 0}, {1, 0}, {1, 1}, {0, 1}})},
        {"a hexagon leaning out of its plane",
         {{2, 0, 0}, {1, 2, 0.2f}, {-1, 2, 0}, {-2, 0, 0.2f}, {-1, -2, 0}, {1, -2, 0.2f}}},
        {"a bow tie", in_plane({{0, 0}, {2, 2}, {2, 0}, {0, 2}})},
        {"corners on a line", in_plane({{0, 0}, {1, 0}, {3, 0}, {2, 0}})},
        {"corners in one place", {Vec3(1), Vec3(1), Vec3(1), Vec3(1)}},
        {"not a number", in_plane({{0, 0}, {2, 1}, {4, 0}, {2, NAN}})},
        {"five corners on a line", in_plane({{0, 0}, {1, 0}, {3, 0}, {2, 0}, {5, 0}})},
        {"five corners in one place", {Vec3(1), Vec3(1), Vec3(1), Vec3(1), Vec3(1)}},
        {"five corners, one not a number", in_plane({{0, 0}, {2, 1}, {4, 0}, {2, NAN}, {1, 3}})},
    };
    for (const auto& [name, corners] : cases) EXPECT_EQ(cut(corners), fan_of(corners.size())) << name;
}

TEST(PolygonCut, APolygonThatCrossesItselfStillGivesItsTriangles) {
    // No cut of these is right, but each gives its triangles of its own corners.
    const std::pair<std::string_view, std::vector<Vec3>> cases[] = {
        {"a U whose leg folds across the other",
         in_plane({{0, 0}, {3, 0}, {3, 3}, {2, 3}, {2, 1}, {-1, 1}, {-1, 2}, {4, 2}, {4, 4}, {0, 4}})},
        {"a star that winds twice", in_plane({{0, 2}, {-1.2f, -1.6f}, {1.9f, 0.6f}, {-1.9f, 0.6f}, {1.2f, -1.6f}})},
    };
    for (const auto& [name, corners] : cases) {
        const auto triangles = cut(corners);
        ASSERT_EQ(triangles.size(), 3 * (corners.size() - 2)) << name;
        for (const auto corner : triangles) EXPECT_LT(corner, corners.size()) << name;
    }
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
