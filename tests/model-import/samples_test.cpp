/*
 * Runs the importer over a tree of sample models on disk and holds the results against fixed
 * tables; both tests skip themselves when the samples are absent. One walks the tree by file
 * extension and demands that a file either imports or fails with its listed message, so a new
 * sample is covered without an edit here. The other pins exact counts for chosen files, which
 * catches an import that succeeds but loses content.
 */
#include <map>

#include "base/path.hpp"
#include "imported.hpp"

namespace kestrune {
namespace {

using namespace test;
using namespace testing;

TEST(ImportSamples, EachIsImportedOrRefusedForItsKnownReason) {
    SKIP_WITHOUT_SAMPLES();
    // The key is a bare file name, so an entry holds for that name in whichever folder it turns
    // up. The value is matched as the start of the message, and the rest may vary.
    const std::map<std::string_view, std::string_view> refusals = {
        {"bad_indices.obj", "face vertex index out of bounds"},
        {"duplicate_vertex_element.ply", "Line 2: Invalid version number."},
        {"invalid_json_chunk.glb", "parse error"},
        {"missing_model_part.3mf", "3MF package names no model part"},
        {"unknown_build_object.3mf", "3MF part 3D/3dmodel.model has no object 14"},
        {"missing_buffer.gltf", "BoxTextured0.bin: No such file"},
        {"negative_index_no_vertices.obj", "face vertex index out of bounds"},
        // A conversion of line ends has taken 69 bytes out of its binary data, which is noise from point 626 on.
        {"pond.0.ply", "Unexpected end of file"},
        {"splat_compressed.ply", "PLY vertices have no x, y or z coordinates"},
        {"truncated.ply", "Unexpected end of file"},
        {"truncated.pmx", "Unexpected end of PMX data"},
        {"truncated.stl", "binary STL face count 1368 exceeds file capacity (18)"},
        {"truncated_chunk_data.glb", "GLB length exceeds file size"}};

    for (const auto& path : files_below(sample_path(""), {"gltf", "glb", "obj", "stl", "ply", "3mf", "pmx"})) {
        SCOPED_TRACE(path);
        const auto model = import_model(path);
        const auto known = refusals.find(*file_name(path));
        // Fails both for an unlisted refusal and for a listed file that imports. It must stay an
        // ASSERT: past it, a failed import is certain to have an entry, so known->second may be
        // read.
        ASSERT_EQ(model.has_value(), known == refusals.end()) << (model ? "" : model.error().message);
        if (!model) {
            EXPECT_THAT(model.error().message, StartsWith(known->second));
        } else if (model->diagnostic_mesh) {
            const auto mesh = model->diagnostic_mesh();
            EXPECT_EQ(mesh.normals.size(), mesh.positions.size());
            // Without indices, three positions in a row make a triangle. Triangles may outnumber
            // the summary's faces but not fall short: 12 faces need at least 36 corners.
            const auto corners = mesh.indices.empty() ? mesh.positions.size() : mesh.indices.size();
            EXPECT_GE(corners / 3, model->summary.faces);
        }
    }
}

TEST(ImportSamples, HaveTheirFacesClipsAndTextures) {
    SKIP_WITHOUT_SAMPLES();
    struct Case {
        std::string_view path;
        std::uint32_t faces, clips;
        std::size_t images;
    };
    const Case cases[] = {
        {"gltf/Fox.glb", 576, 3, 0},
        {"gltf/Box With Spaces/Box With Spaces.gltf", 12, 0, 3},
        {"gltf/WaterBottleDraco/WaterBottle.gltf", 4510, 0, 4},
        {"obj/spider/spider.obj", 1368, 0, 5},
        {"obj/cube with white spaces/cube with white spaces.obj", 6, 0, 1},
        {"stl/Spider_ascii.stl", 1368, 0, 0},
        {"stl/multibody.stl", 32, 0, 0},
        {"ply/suzanne.ply", 500, 0, 0},
        {"ply/fixed_top.ply", 4772, 0, 0},
        {"3mf/cube_gears.3mf", 25692, 0, 0},
        {"pmx/humanoid/yw_test_model.pmx", 3516, 1, 1},
        {"pmx/mmd-tga-hair-shadow-overlay-alpha-blend/mmd-tga-hair-shadow-overlay-alpha-blend.pmx", 24, 0, 1}};
    for (const auto& expected : cases) {
        SCOPED_TRACE(expected.path);
        const auto model = must(import_model(sample_path(expected.path)));
        EXPECT_EQ(model.summary.faces, expected.faces);
        EXPECT_EQ(model.summary.animation_count, expected.clips);
        // Either form of a texture will do. With an expected count of 0 the list is empty and Each
        // holds trivially.
        EXPECT_THAT(model.scene.textures,
                    AllOf(SizeIs(expected.images), Each(AnyOf(Field(&ImportedTexture::image, NotNull()),
                                                              Field(&ImportedTexture::encoded, NotNull())))));
    }
}

}  // namespace
}  // namespace kestrune
