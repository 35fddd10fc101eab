#include "loaders/weld.hpp"

#include <gmock/gmock.h>

#include "loaders/finish_model.hpp"

#include <unordered_map>
#include <vector>

namespace kestrune {
namespace {

using namespace testing;

Weld weld_values(const std::vector<int>& values, bool colliding = false) {
    return weld_items(
        values.size(), [&](std::size_t i) { return colliding ? 0 : WordHash().add(values[i]).value(); },
        [&](std::size_t a, std::size_t b) { return values[a] == values[b]; });
}

TEST(Weld, KeepsTheFirstOfEachKindInOrderWhateverTheThreads) {
    std::vector<int> values(300'000);
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = static_cast<int>(i * 7919 % 1000);

    std::unordered_map<int, std::uint32_t> position_of;
    std::vector<std::uint32_t> kept;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (position_of.try_emplace(values[i], kept.size()).second) kept.push_back(static_cast<std::uint32_t>(i));
    }

    const auto weld = weld_values(values);
    EXPECT_THAT(weld.kept, ElementsAreArray(kept));
    ASSERT_EQ(weld.kept_index.size(), values.size());
    for (std::size_t i = 0; i < values.size(); ++i) ASSERT_EQ(weld.kept_index[i], position_of[values[i]]) << i;
}

TEST(Weld, ItemsThatOnlyShareAHashStayApart) {
    const auto weld = weld_values({3, 1, 3, 2, 1, 4}, true);
    EXPECT_THAT(weld.kept, ElementsAre(0, 1, 3, 5));
    EXPECT_THAT(weld.kept_index, ElementsAre(0, 1, 0, 2, 1, 3));
    EXPECT_TRUE(weld_values({}).kept.empty());
}

SkinnedVertex skinned(Vec3 position) {
    return {position, {0, 0, 1}, default_vertex_color, Vec2(0), default_tangent, UVec4(0), rigid_weights};
}

TEST(Weld, VerticesThatALoaderMadeItselfShareWhereTheyAreTheSameBytes) {
    const StaticVertex corner{{1, 0, 0}, {0, 0, 1}, default_vertex_color, Vec2(0), default_tangent};
    RuntimeModel model{
        .vertices = Bulk<StaticVertex>{{{0, 0, 0}, corner.normal, corner.color, Vec2(0), default_tangent},
                                       corner,
                                       corner,
                                       {{0, 1, 0}, corner.normal, corner.color, Vec2(0), default_tangent}},
        .indices = {0, 1, 3, 3, 2, 0},
        .sub_meshes = {{.count = 6}},
        .materials = {{}}};
    finish_static_model(model, {.normalize = false});
    EXPECT_EQ(model.vertex_count(), 3u);
    EXPECT_THAT(model.indices, ElementsAre(0, 1, 2, 2, 1, 0));
    EXPECT_EQ(model.placed_vertices(), 4u);

    // The same joint number names a joint of each skin.
    const RuntimeSceneGraph graph{.nodes = {{.name = "joint", .is_joint = true}}, .skins = {{.joints = {0}}}};
    RuntimeModel characters{
        .vertices = Bulk<SkinnedVertex>{skinned({0, 0, 0}), skinned({1, 0, 0}), skinned({0, 0, 0}), skinned({1, 0, 0})},
        .indices = {0, 1, 1, 2, 3, 3},
        .sub_meshes = {{.count = 3, .skin = SkinRef{0, 0}}, {.first = 3, .count = 3, .skin = SkinRef{1, 0}}},
        .materials = {{}},
        .scene_graphs = {graph, graph}};
    finish_skinned_model(characters, Mat4(1.0f), {.normalize = false});
    EXPECT_EQ(characters.vertex_count(), 4u);
    EXPECT_THAT(characters.indices, ElementsAre(0, 1, 1, 2, 3, 3));
}

}  // namespace
}  // namespace kestrune
