#include <bit>

#include "loaders/load_model.hpp"
#include "support/fbx_file.hpp"
#include "support/files.hpp"
#include "support/loaded_model.hpp"

namespace kestrune {
namespace {

/// An arrow whose second corner points in: a fan round its first corner turns one triangle over, out of the arrow.
constexpr Vec2 arrow[] = {{0, 0}, {2, 1}, {4, 0}, {2, 4}};

std::string fbx_arrow() {
    test::fbx::Scene scene;
    std::vector<double> coordinates;
    for (const auto corner : arrow) coordinates.insert(coordinates.end(), {corner.x, corner.y, 0.0});
    scene.add("Model", 1, "Arrow", "Mesh");
    scene.add(
        "Geometry", 2, "", "Mesh",
        {{"Vertices", {test::fbx::doubles(coordinates)}}, {"PolygonVertexIndex", {test::fbx::ints({0, 1, 2, ~3})}}});
    scene.connect(2, 1);
    scene.connect(1, 0);
    return scene.bytes();
}

std::string corner_list(std::string_view format) {
    std::string list;
    for (const auto corner : arrow) list += fmt::format(fmt::runtime(format), corner.x, corner.y);
    return list;
}

TEST(Polygons, AConcaveOneIsCutInsideItselfByEveryReader) {
    const std::pair<std::string_view, std::string> files[] = {
        {"arrow.obj", corner_list("v {} {} 0\n") + "f 1 2 3 4\n"},
        {"arrow.ply",
         "ply\nformat ascii 1.0\nelement vertex 4\nproperty float x\nproperty float y\nproperty float z\n"
         "element face 1\nproperty list uchar int vertex_indices\nend_header\n" +
             corner_list("{} {} 0\n") + "4 0 1 2 3\n"},
        {"arrow.fbx", fbx_arrow()},
        {"arrow.usda", "#usda 1.0\ndef Mesh \"Arrow\" { point3f[] points = [" + corner_list("({}, {}, 0),") +
                           "] int[] faceVertexCounts = [4] int[] faceVertexIndices = [0, 1, 2, 3] }"},
    };
    const test::TempDir folder;
    for (const auto& [name, content] : files) {
        const auto model = test::must(load_runtime_model(folder.write(name, content), test::as_authored));
        ASSERT_EQ(model.triangle_count(), 2u) << name;
        std::vector<Vec3> corners;
        std::visit(
            [&]<class Vertex>(const Bulk<Vertex>& vertices) {
                if constexpr (!std::is_same_v<Vertex, PointVertex>) {
                    for (const auto index : model.indices) corners.push_back(vertices.at(index).position);
                }
            },
            model.vertices);
        ASSERT_EQ(corners.size(), 6u) << name;
        // The triangles cover the arrow once where their areas add up to its own, however it was placed.
        Vec3 area(0.0f);
        float covered = 0.0f;
        for (std::size_t i = 0; i < 6; i += 3) {
            const auto triangle = glm::cross(corners[i + 1] - corners[i], corners[i + 2] - corners[i]);
            area += triangle;
            covered += glm::length(triangle);
        }
        EXPECT_NEAR(covered / glm::length(area), 1.0f, 1e-5f) << name;
        // Of the readers that keep them, the edges drawn are those of the polygon, not the cut between the two.
        if (name.ends_with(".fbx")) {
            EXPECT_EQ(std::popcount(model.edge_flags[0]) + std::popcount(model.edge_flags[1]), 4);
        }
    }
}

}  // namespace
}  // namespace kestrune
