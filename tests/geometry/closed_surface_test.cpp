/*
 * Checks that encloses_volume accepts a surface only if it is closed and each of its shells has a
 * volume behind outward faces. Cube gives every face corners of its own, so faces can be matched
 * only by position, not by index. The tests spoil one cube in several ways, join cubes into
 * surfaces of two shells, and split a cube into 120,000 triangles.
 */
#include "geometry/closed_surface.hpp"

#include <gmock/gmock.h>

namespace kestrune {
namespace {

struct Corner {
    Vec3 position;
};

/// A unit cube whose faces turn outwards, each face with corners of its own.
struct Cube {
    std::vector<Corner> corners;
    std::vector<std::uint32_t> indices;

    explicit Cube(Vec3 corner = Vec3(0.0f), float side = 1.0f) {
        // Each face by two of its edges, so that their cross product points out of the cube.
        const Vec3 faces[6][3] = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{0, 0, 0}, {0, 0, 1}, {0, 1, 0}},
                                  {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}}, {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}},
                                  {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}, {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}}};
        // The first face starts at (1, 0, 0) with u along y and v along z; u cross v is +x, which
        // points out of the cube there.
        for (const auto& [origin, u, v] : faces) {
            const auto first = static_cast<std::uint32_t>(corners.size());
            for (const Vec3 at : {origin, origin + u, origin + u + v, origin + v})
                corners.push_back({corner + side * at});
            // Both triangles run the same way round from the face's first corner. The third face
            // starts at corner 8 and gives 8 9 10 and 8 10 11.
            for (const auto i : {0u, 1u, 2u, 0u, 2u, 3u}) indices.push_back(first + i);
        }
    }

    bool encloses(bool mirrored = false) const { return encloses_volume(corners, indices, mirrored); }
    void turn_inside_out() {
        // Swapping two corners of a triangle reverses its winding and leaves the positions alone.
        for (std::size_t i = 0; i < indices.size(); i += 3) std::swap(indices[i + 1], indices[i + 2]);
    }
};

TEST(ClosedSurface, AClosedOutwardSurfaceEnclosesAVolumeWhereverItsFacesSplitTheirCorners) {
    Cube cube;
    EXPECT_TRUE(cube.encloses());
    // The mirrored flag swaps which winding counts as outward, so the same cube now shows its
    // inside.
    EXPECT_FALSE(cube.encloses(true));

    // A plane at zero may be written as -0.
    for (auto& corner : cube.corners) {
        if (corner.position.x == 0.0f) corner.position.x = -0.0f;
    }
    EXPECT_TRUE(cube.encloses());

    cube.turn_inside_out();
    EXPECT_FALSE(cube.encloses());
    EXPECT_TRUE(cube.encloses(true));
}

TEST(ClosedSurface, OpenOrUnevenSurfacesAndSheetsEncloseNothing) {
    Cube with_hole;
    // Without its last triangle the cube has three edges that only one triangle uses.
    with_hole.indices.resize(with_hole.indices.size() - 3);
    EXPECT_FALSE(with_hole.encloses());

    Cube with_flipped_face;
    // One triangle now runs along its edges in the same direction as its neighbours, though no
    // edge lacks a partner.
    std::swap(with_flipped_face.indices[1], with_flipped_face.indices[2]);
    EXPECT_FALSE(with_flipped_face.encloses());

    Cube moved_corner;
    // A millionth is several float steps at 1, so this corner parts from the corners that two
    // other faces have at (1, 0, 0). Positions must match without such a tolerance.
    moved_corner.corners[0].position.x += 1e-6f;
    EXPECT_FALSE(moved_corner.encloses());

    // Both sides of a square, each drawn: closed, but round nothing.
    Cube sheet;
    sheet.indices.assign(sheet.indices.begin(), sheet.indices.begin() + 6);
    // These are the first two triangles reversed, so each edge is met by one running the other
    // way.
    for (const auto i : {0u, 2u, 1u, 0u, 3u, 2u}) sheet.indices.push_back(i);
    EXPECT_FALSE(sheet.encloses());

    // A cube and the same cube inside out enclose as much as they leave out.
    Cube pair;
    Cube inside_out;
    inside_out.turn_inside_out();
    // Both cubes list the same corners in the same order, so these indices fit pair's corners
    // without an offset.
    for (const auto i : inside_out.indices) pair.indices.push_back(i);
    EXPECT_FALSE(pair.encloses());

    EXPECT_FALSE(encloses_volume({}, {}));
}

/// The cubes' triangles as one surface.
std::pair<std::vector<Corner>, std::vector<std::uint32_t>> joined(const std::vector<Cube>& cubes) {
    std::pair<std::vector<Corner>, std::vector<std::uint32_t>> surface;
    auto& [corners, indices] = surface;
    for (const auto& cube : cubes) {
        // Taken before the insert, so that it counts only the corners of earlier cubes: index 0 of
        // the second cube becomes 24.
        const auto first = static_cast<std::uint32_t>(corners.size());
        corners.insert(corners.end(), cube.corners.begin(), cube.corners.end());
        for (const auto i : cube.indices) indices.push_back(first + i);
    }
    return surface;
}

TEST(ClosedSurface, EveryShellMustEncloseAVolumeOfItsOwn) {
    const auto encloses = [](const std::vector<Cube>& cubes, bool mirrored) {
        const auto [corners, indices] = joined(cubes);
        return encloses_volume(corners, indices, mirrored);
    };
    const Cube large(Vec3(0.0f), 4.0f);
    const Cube small(Vec3(1.0f), 1.0f);
    Cube large_inside_out = large;
    large_inside_out.turn_inside_out();
    Cube small_inside_out = small;
    small_inside_out.turn_inside_out();

    EXPECT_TRUE(encloses({large, small}, false)) << "a box in a box, both facing out";
    EXPECT_TRUE(encloses({small, Cube(Vec3(9.0f), 2.0f)}, false)) << "two boxes apart";
    EXPECT_TRUE(encloses({large_inside_out, small_inside_out}, true));
    // In sum these enclose a volume behind their faces, but the small box shows its inside.
    EXPECT_FALSE(encloses({large, small_inside_out}, false));
    // The signed volumes are 64 and -1, and their sum of 63 would pass a test of the total alone.
    // Both orders are tried, so that the answer cannot hang on which shell comes first.
    EXPECT_FALSE(encloses({small_inside_out, large}, false));
    EXPECT_FALSE(encloses({large_inside_out, small}, true)) << "the same seen in a mirror";
}

TEST(ClosedSurface, ALargeSurfaceCountsAllItsTriangles) {
    // A cube of many small faces: more triangles than one worker takes.
    std::vector<Corner> corners;
    std::vector<std::uint32_t> indices;
    constexpr std::uint32_t steps = 100;
    const Cube unit;
    for (std::size_t face = 0; face < 6; ++face) {
        // Cube stores four corners a face, in the order origin, origin + u, origin + u + v, origin
        // + v; hence the offsets 1 and 3.
        const Vec3 origin = unit.corners[face * 4].position;
        const Vec3 u = unit.corners[face * 4 + 1].position - origin;
        const Vec3 v = unit.corners[face * 4 + 3].position - origin;
        for (std::uint32_t i = 0; i < steps; ++i) {
            for (std::uint32_t j = 0; j < steps; ++j) {
                const auto first = static_cast<std::uint32_t>(corners.size());
                // A grid point depends only on a and b, so tiles that share it get exactly equal
                // floats. Faces that meet agree too, as each origin is zero along its own u and v.
                const auto at = [&](std::uint32_t a, std::uint32_t b) {
                    return origin + u * (float(a) / steps) + v * (float(b) / steps);
                };
                for (const Vec3 corner : {at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)}) {
                    corners.push_back({corner});
                }
                for (const auto k : {0u, 1u, 2u, 0u, 2u, 3u}) indices.push_back(first + k);
            }
        }
    }
    EXPECT_TRUE(encloses_volume(corners, indices));
    // One triangle fewer among 120,000 must still be noticed, even at the very end of the list.
    indices.resize(indices.size() - 3);
    EXPECT_FALSE(encloses_volume(corners, indices));
}

}  // namespace
}  // namespace kestrune
