/*
 * Loads small generated files that are costly to expand, and checks that loading ends in a named
 * refusal or a logged omission instead of using up time or memory. The tests build their text or
 * records in loops, write them to a temporary folder and mostly load them through refusal, which
 * turns the outcome into one string to compare. The instance test loads directly, because it
 * counts the triangles that remain.
 */
#include <gmock/gmock.h>

#include "base/bulk_limit.hpp"
#include "base/function.hpp"
#include "loaders/load_model.hpp"
#include "support/fbx_file.hpp"
#include "support/files.hpp"
#include "support/log.hpp"

// Small files that ask for a great deal of time or memory.

namespace kestrune {
namespace {

using namespace test;
using testing::HasSubstr;

std::string refusal(const std::string& path) {
    const auto model = load_runtime_model(path);
    return model ? "(loaded)" : model.error().message;
}

/// `text` for each number below `count`, with "{0}" as the number and "{1}" as the next.
std::string numbered(int count, std::string_view text) {
    std::string all;
    // The text is a format string, so a literal brace in it must be doubled.
    for (int i = 0; i < count; ++i) all += fmt::format(fmt::runtime(text), i, i + 1);
    return all;
}

TEST(Exhaustion, RunningOutOfMemoryIsAnError) {
    const TempDir dir;
    const auto path = dir.write("a.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\n" + numbered(30'000, "f 1 2 3\n"));
    const auto refusal_within = [&](std::size_t bytes) {
        // The guard puts the former limit back however the load ends, so that no later load runs
        // under this one.
        const ScopeExit restore([usual = exchange_bulk_limit(bytes)] { exchange_bulk_limit(usual); });
        return refusal(path);
    };
    for (const std::size_t bytes : {100'000, 300'000, 900'000}) EXPECT_THAT(refusal_within(bytes), HasSubstr("memory"));
    // Together these take more than the limit, so each must give back what it took.
    for (int i = 0; i < 10; ++i) EXPECT_EQ(refusal_within(20'000'000), "(loaded)");
}

TEST(Exhaustion, SkinsMayNotCopyTheirNodesWithoutEnd) {
    // Nodes 0 to 299 form a chain down to node 300, whose name is 1 MiB long, and each of the 300
    // skins has that node as its joint. One copy of the name per skin would take 300 MiB.
    const auto gltf = R"({"asset": {}, "nodes": [)" + numbered(300, R"({{"children": [{1}]}},)") + R"({"name": ")" +
                      std::string(1 << 20, 'n') + R"("}], "skins": [)" + numbered(300, R"({{"joints": [300]}},)") +
                      "{}]}";
    EXPECT_THAT(refusal(TempDir().write("a.gltf", gltf)), HasSubstr("too large to play"));
}

TEST(Exhaustion, ConnectionsMayNotRepeatALargeObjectWithoutEnd) {
    constexpr int shared = 1, layer = 11, model = 20, curve = 21, texture = 22, skin = 23, count = 4000;

    // The shared object holds 4000 records and is connected 4000 times to one user, so going
    // through it again for each connection would visit 16 million records.
    for (const auto& [kind, user] : {std::pair("Video", texture), {"Deformer", skin}, {"AnimationCurveNode", layer}}) {
        test::fbx::Scene scene;
        scene.add(kind, shared, "", "", test::fbx::Records(count, {"Filler"}));
        scene.add("Texture", texture, "", "");
        scene.add("Deformer", skin, "", "Skin");
        scene.add("Model", model, "", "");
        scene.add_take(layer - 1);
        scene.add_curve(curve, shared, "d|X", {0}, {0});
        scene.connect(shared, model, "Lcl Rotation");
        for (int i = 0; i < count; ++i) scene.connect(shared, user);
        EXPECT_THAT(refusal(TempDir().write("a.fbx", scene.bytes())), HasSubstr("expands to more than")) << kind;
    }
}

TEST(Exhaustion, ReferencesMayNotRepeatALongListWithoutEnd) {
    const auto mesh = R"(#usda 1.0
        def Mesh "m" {
            point3f[] points = [(0, 0, 0), (1, 0, 0), (0, 1, 0)]
            int[] faceVertexCounts = [3]; int[] faceVertexIndices = [0, 1, 2]
            token[] orientation = [)" +
                      numbered(20'000, R"("a",)") + "] }\n";
    // With 20,000 tokens in the list, 100 copies come to 2 million and load, while 1000 copies
    // would come to 20 million.
    const auto with_copies = [&](int count) {
        return refusal(TempDir().write("a.usda", mesh + numbered(count, "def \"c{0}\" (references = </m>) {{}}\n")));
    };
    EXPECT_EQ(with_copies(100), "(loaded)");
    EXPECT_THAT(with_copies(1000), HasSubstr("too much mesh data"));
}

TEST(Exhaustion, InstancesMayNotMultiplyWithoutEnd) {
    const auto mesh = R"(def Mesh "m" {
        point3f[] points = [(0, 0, 0), (1, 0, 0), (0, 1, 0)]; int[] faceVertexCounts = [3]; int[] faceVertexIndices = [0, 1, 2]
    })";
    // Each level holds ten instances of the one below, so two levels give 100 triangles, and the
    // mesh outside the instances adds one.
    const auto with_levels = [&](int levels) {
        std::string text = fmt::format("#usda 1.0\nclass \"L0\" {{ {} }}\n", mesh);
        for (int level = 1; level <= levels; ++level) {
            const auto copies = numbered(
                10, "def \"c{0}\" (instanceable = true; references = </L" + std::to_string(level - 1) + ">) {{}}\n");
            text += fmt::format("class \"L{}\" {{ {} }}\n", level, copies);
        }
        text += fmt::format("def \"Top\" (instanceable = true; references = </L{}>) {{}}\n{}", levels, mesh);
        // Drops earlier messages, so that the check at the end sees those of the last load alone.
        test::take_log();
        return must(load_runtime_model(TempDir().write("a.usda", text))).triangle_count();
    };
    EXPECT_EQ(with_levels(2), 101u);
    EXPECT_EQ(with_levels(7), 1u) << "what is outside the instances is drawn all the same";
    EXPECT_THAT(test::take_log(), HasSubstr("USD: the instances hold too much to draw, leaving them out"));
}

}  // namespace
}  // namespace kestrune
