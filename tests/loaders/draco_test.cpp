#include <gmock/gmock.h>

#include "loaders/gltf/draco.hpp"
#include "support/files.hpp"
#include "support/log.hpp"
#include "support/processes.hpp"

namespace kestrune {
namespace {

using namespace test;
using testing::HasSubstr;

gltf::Primitive compressed(std::size_t view) {
    return gltf::Primitive{.draco = gltf::DracoGeometry{view, {.position = 0}}};
}

TEST(GltfDraco, TheStreamsOfAFileShareTheirTime) {
    // Draco spends seconds on the false count in the first stream; the second is sound.
    const auto crafted = file_text(project_path("fuzz/cases/draco/false-orientation-count"));
    const auto sound = file_text(project_path("fuzz/cases/draco/edgebreaker"));
    const auto data = crafted + sound;
    const GltfSource source{.document = {.views = {{0, 0, crafted.size()}, {0, crafted.size(), sound.size()}}},
                            .buffers = {as_bytes(data)}};
    gltf::DracoBudget budget{1500};
    EXPECT_FALSE(decode_draco_primitive(source, compressed(0), budget));
    EXPECT_EQ(budget.extra_ms, 500u);
    EXPECT_FALSE(decode_draco_primitive(source, compressed(0), budget));
    EXPECT_EQ(budget.extra_ms, 0u);

    const auto decoded = decode_draco_primitive(source, compressed(1), budget);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->positions.size(), 24u);
    EXPECT_EQ(decoded->indices->size(), 18u * 3);
    EXPECT_THAT(take_log(), HasSubstr("is left out: it took longer than it may"));
}

#ifdef __linux__
TEST(GltfDraco, TheStreamsOfAFileAreDecodedInOneProcess) {
    const auto sound = file_text(project_path("fuzz/cases/draco/edgebreaker"));
    const GltfSource source{.document = {.views = {{0, 0, sound.size()}}}, .buffers = {as_bytes(sound)}};
    {
        gltf::DracoBudget budget;
        for (int stream = 0; stream < 3; ++stream) EXPECT_TRUE(decode_draco_primitive(source, compressed(0), budget));
        EXPECT_EQ(live_children().size(), 1u);
    }
    EXPECT_TRUE(live_children().empty());
}
#endif

TEST(GltfDraco, AFileWhoseStreamsKeepFailingIsNotDecodedFurther) {
    // Each stream takes a process of its own, so many damaged ones would hold a load however quickly each fails.
    const auto sound = file_text(project_path("fuzz/cases/draco/edgebreaker"));
    const auto damaged = sound.substr(0, sound.size() / 2);
    const auto data = damaged + sound;
    const GltfSource source{.document = {.views = {{0, 0, damaged.size()}, {0, damaged.size(), sound.size()}}},
                            .buffers = {as_bytes(data)}};

    gltf::DracoBudget budget;
    EXPECT_TRUE(decode_draco_primitive(source, compressed(1), budget));
    for (std::uint32_t failure = budget.failures_left; failure > 0; --failure) {
        EXPECT_FALSE(decode_draco_primitive(source, compressed(0), budget));
    }
    EXPECT_EQ(budget.failures_left, 0u);
    EXPECT_FALSE(decode_draco_primitive(source, compressed(1), budget));
    EXPECT_THAT(take_log(), HasSubstr("the rest of them are left out"));
}

}  // namespace
}  // namespace kestrune
