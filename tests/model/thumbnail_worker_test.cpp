/*
 * Checks how models are prepared for thumbnails, first through a real worker and then by calling
 * the steps directly. The worker receives paths one after another and answers each with a model to
 * draw or a reason for not drawing it, with details in the log. The other tests cover the vertices
 * made from an STL file, the limits on imported scenes and the shrinking of textures.
 */
#include "model/thumbnail_worker.hpp"

#include <gmock/gmock.h>
#include <unistd.h>

#include "support/files.hpp"
#include "support/log.hpp"

namespace kestrune {
namespace {

using enum ThumbnailFailure;
using testing::HasSubstr;

/// A PMX 2.0 model with no vertices, faces or materials.
std::string empty_pmx() {
    std::string bytes = "PMX ";
    test::append_binary(bytes, 2.0f, std::uint8_t{8}, std::array<std::uint8_t, 8>{1, 0, 1, 1, 1, 1, 1, 1});
    // Four empty texts, each just a length of zero, followed by nine empty sections, each just a
    // count of zero.
    for (int i = 0; i < 4; ++i) test::append_binary(bytes, std::int32_t{0});
    for (int section = 0; section < 9; ++section) test::append_binary(bytes, std::int32_t{0});
    return bytes;
}

TEST(ThumbnailWorker, AnswersEveryJobAndOutlivesBadModels) {
    const test::TempDir dir;
    const auto huge = dir.write("huge.stl", "");
    // One byte more than 200 MiB. truncate extends the file without writing data, so the test
    // stays quick.
    ASSERT_EQ(truncate(huge.c_str(), 209'715'201), 0);
    // The reason expected for each file, or nullopt where a model should be drawn.
    const std::pair<std::string, std::optional<ThumbnailFailure>> cases[] = {
        {dir / "absent.pmx", Failed},
        {dir.write("broken.usda", "#usda 1.0\ndef Mesh \"m\" {"), Failed},
        {dir.write("triangle.usda",
                   "#usda 1.0\ndef Mesh \"m\" {\n int[] faceVertexCounts = [3]\n"
                   " int[] faceVertexIndices = [0, 1, 2]\n"
                   " point3f[] points = [(0, 0, 0), (1, 0, 0), (0, 1, 0)]\n}\n"),
         Unsupported},
        {dir / "absent.txt", NoMesh},
        {dir.write("empty.pmx", empty_pmx()), NoMesh},
        {dir / "absent.obj", Failed},
        {huge, Unsupported},
        {dir.write("broken.glb", "glTF junk"), Failed},
        {dir.write("points.ply",
                   "ply\nformat ascii 1.0\nelement vertex 1\nproperty float x\nproperty float y\n"
                   "property float z\nend_header\n0 0 0\n"),
         NoMesh},
        {dir.write("triangle.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n"), std::nullopt},
    };

    auto worker = start_thumbnail_render_worker(std::make_shared<std::atomic<bool>>(false)).value();
    for (const auto& [path, failure] : cases) {
        // Waits for each answer before sending the next path, so results cannot be mixed up, and
        // every answer after a failure shows that the worker is still running.
        worker.jobs.send({path});
        const auto outcome = worker.results.receive().value().outcome;
        // Turns success into nullopt, so that it compares with the table.
        EXPECT_EQ(outcome ? std::nullopt : std::optional(outcome.error()), failure) << path;
        // Only triangle.obj gets this far, and it holds one triangle.
        EXPECT_TRUE(!outcome || ((*outcome)->triangle_count() == 1 && (*outcome)->bounds));
    }
    const auto log = test::take_log();
    // The / binds more tightly than +, so the full path is formed before the texts are joined.
    EXPECT_THAT(log, HasSubstr("Thumbnail not drawn for " + dir / "broken.usda" + ": the file could not be read: "));
    EXPECT_THAT(log, HasSubstr("Thumbnail not drawn for " + dir / "triangle.usda" +
                               ": the model is too large, or "
                               "drawn only once it is opened"));
    EXPECT_THAT(log, HasSubstr("Thumbnail not drawn for " + dir / "empty.pmx" + ": the model has no surface to draw"));
}

TEST(ThumbnailWorker, DrawsAnStlFileAsTheWindowDoes) {
    const test::TempDir dir;
    const auto path = dir.write("facet.stl",
                                "solid facet\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\n"
                                "vertex 0 1 0\nendloop\nendfacet\nendsolid facet\n");
    const auto thumbnail = prepare_thumbnail({path}).value();
    // Flat faces, whatever normals the file gives.
    EXPECT_TRUE(std::holds_alternative<Bulk<SimpleVertex>>(thumbnail->vertices));
    // One facet with three corners of its own.
    EXPECT_EQ(thumbnail->vertex_count(), 3u);
}

TEST(ThumbnailWorker, RefusesScenesWithASkinOrTooLarge) {
    ImportedScene scene;
    // A scene without meshes is refused.
    EXPECT_EQ(thumbnail_refusal(scene, ImportFormat::Glb), Unsupported);
    auto& primitives = scene.meshes.emplace_back().primitives;
    // Exactly at the limit, so this scene is still accepted. The animation added next does not
    // count against it as long as there is no skin.
    primitives.push_back({.positions = Bulk<Vec3>(2'000'000)});
    scene.animations.emplace_back();
    EXPECT_EQ(thumbnail_refusal(scene, ImportFormat::Fbx), std::nullopt);
    EXPECT_EQ(thumbnail_refusal(scene, ImportFormat::Gltf), std::nullopt) << "clips that move only nodes";

    // Works on a copy, so the scene stays without a skin and the last check can fail only because
    // of its size.
    auto skinned = scene;
    skinned.skins.emplace_back();
    EXPECT_EQ(thumbnail_refusal(skinned, ImportFormat::Fbx), Unsupported);
    // A single point brings the total to 2,000,001, one too many.
    primitives.push_back({.positions = Bulk<Vec3>(1), .is_points = true});
    EXPECT_EQ(thumbnail_refusal(scene, ImportFormat::Fbx), Unsupported);
}

TEST(ThumbnailWorker, ShrinksOnlyLargeTextures) {
    const auto texture = [](std::uint32_t width) {
        // One row of pixels at four bytes each.
        return ImportedTexture{"", std::make_shared<Image>(Image{width, 1, Bulk<std::uint8_t>(width * 4, 0)})};
    };
    // The last texture has no image, and the call must pass over it.
    std::vector textures{texture(300), texture(16), ImportedTexture{}};
    downscale_textures_for_thumbnail(textures);
    // 300 is reduced to the limit of 256, while 16 is left alone and not enlarged.
    EXPECT_EQ(textures[0].image->width, 256u);
    EXPECT_EQ(textures[1].image->width, 16u);
}

}  // namespace
}  // namespace kestrune
