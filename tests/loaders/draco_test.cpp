#include "loaders/gltf/draco.hpp"
#include "support/files.hpp"

namespace kestrune {
namespace {

using namespace test;

TEST(GltfDraco, TheStreamsOfAFileShareTheirTime) {
    // Draco spends seconds on the false count in the first stream; the second is sound.
    const auto crafted = file_text(project_path("fuzz/cases/draco/false-orientation-count"));
    const auto sound = file_text(project_path("fuzz/cases/draco/edgebreaker"));
    const auto data = crafted + sound;
    const GltfSource source{.document = {.views = {{0, 0, crafted.size()}, {0, crafted.size(), sound.size()}}},
                            .buffers = {as_bytes(data)}};
    const auto primitive = [](std::size_t view) {
        return gltf::Primitive{.draco = gltf::DracoGeometry{view, {.position = 0}}};
    };

    gltf::DracoBudget budget{1500};
    EXPECT_FALSE(decode_draco_primitive(source, primitive(0), budget));
    EXPECT_EQ(budget.extra_ms, 500u);
    EXPECT_FALSE(decode_draco_primitive(source, primitive(0), budget));
    EXPECT_EQ(budget.extra_ms, 0u);

    const auto decoded = decode_draco_primitive(source, primitive(1), budget);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->positions.size(), 24u);
    EXPECT_EQ(decoded->indices->size(), 18u * 3);
}

}  // namespace
}  // namespace kestrune
