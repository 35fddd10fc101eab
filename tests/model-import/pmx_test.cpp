/*
 * Builds PMX models and VMD motions byte by byte and checks what importing makes of them.
 * `PmxFile` is a valid model by default; a refusal case changes one field to spoil one thing, and
 * `bytes` writes the sections in file order. The same bytes, cut at each shorter length, show that
 * running out of data is reported. `vmd` makes the motion files that the import looks for beside
 * the model.
 */
#include <unistd.h>

#include "base/file.hpp"
#include "base/function.hpp"
#include "imported.hpp"
#include "model-import/pmx/parser.hpp"

namespace kestrune {
namespace {

using namespace test;
using namespace testing;

using Byte = std::uint8_t;
using Index = std::int16_t;

/// A UTF-8 model with two-byte indices that has something in every section.
struct PmxFile {
    float version = 2.1f;
    Byte bone_index_size = 2;
    Byte deform = 3;
    Byte morph_type = 8;
    // These add up to the seven indices that `bytes` writes; any other sum is refused.
    std::vector<std::int32_t> index_counts{4, 3};

    std::string bytes() const {
        std::string out = "PMX ";
        const auto put = [&](const auto&... values) { append_binary(out, values...); };
        const auto pad = [&](std::size_t size) { out.append(size, '\0'); };
        const auto text = [&](std::string_view value) { put(std::int32_t(value.size())), out += value; };
        const auto name = [&](std::string_view value) { text(value), text("english"); };

        // Nine settings follow, one more than the format defines, so a reader must use the count
        // to step over the final 99.
        put(version, Byte{9}, std::array<Byte, 9>{1, 1, 2, 2, 2, bone_index_size, 2, 2, 99});
        name("doll"), name("comment");
        put(2);
        // The second bone is -1, meaning none, and the weight 1.5 is above one. The vertex ends up
        // with joint 1 at weight 1 and nothing else.
        put(Vec3(1, 2, 3), Vec3(0, 1, 0), Vec2(0.5f), Vec4(9), deform, Index{1}, Index{-1}, 1.5f), pad(36 + 4);
        // The model has three bones, so index 3 names none and becomes joint 0. The four weights
        // of 0.5 are kept without being normalised.
        put(Vec3(4), Vec3(0), Vec2(0), Vec4(9), Byte{2}, std::array<Index, 4>{2, 1, 0, 3}, Vec4(0.5f)), pad(4);
        put(7, std::array<std::uint16_t, 7>{0, 1, 2, 3, 4, 5, 0xFFFF});
        put(1), text("tex\\skin.png");
        put(std::int32_t(index_counts.size()));
        for (const auto count : index_counts)
            name("cloth"), put(Vec4(1)), pad(16 + 33), put(Index{0}), pad(3 + 3), text(""), put(count);
        put(3);
        // The flags announce optional blocks, which are padded here in order, ending with one IK
        // link and its 24 bytes of limits. If sizes and flags disagree, everything after this bone
        // shifts.
        name("hand"), put(Vec3(0), Index{1}, 0, std::uint16_t{0x2D21}), pad(2 + 6 + 12 + 24 + 4 + 10),
            put(1, Index{0}, Byte{1}), pad(24);
        name("センター"), put(Vec3(0, 5, 0), Index{-1}, 0, std::uint16_t{0}), pad(12);
        name("stray"), put(Vec3(0), Index{7}, 0, std::uint16_t{0}), pad(12);
        put(1), name("morph"), put(Byte{0}, morph_type, 1), pad(2 + 113);
        put(1), name("frame"), put(Byte{0}, 1), pad(3);
        put(1), name("body"), pad(2 + 61);
        put(1), name("joint"), pad(5 + 96);
        return out;
    }
};

std::string vmd(std::string bone, std::vector<std::uint32_t> frames) {
    std::string out = "Vocaloid Motion Data 0002";
    // Fills up the 25-character signature with zeros to the 50 bytes that precede the key count.
    out.resize(50);
    append_binary(out, std::uint32_t(frames.size()));
    bone.resize(15);
    for (const auto frame : frames)
        append_binary(out += bone, frame, Vec3(1, 2, 3), Vec4(0, 1, 0, 0), std::array<Byte, 64>{});
    return out;
}

TEST(Pmx, MaterialsBecomePrimitivesOverSharedVertices) {
    const TempDir folder;
    folder.write("tex/skin.png", grey_png({7}));
    const auto model = must(import_model(folder.write("doll.pmx", PmxFile().bytes())));

    const auto& primitives = model.scene.meshes.at(0).primitives;
    // The second and third corners are swapped. The first material has four indices, so its last
    // completes no triangle, and the second material still starts at offset 4.
    EXPECT_THAT(indices_of(primitives.at(0)), ElementsAre(0, 2, 1));
    EXPECT_THAT(indices_of(primitives.at(1)), ElementsAre(4, 0xFFFF, 5));
    EXPECT_EQ(primitives[0].positions.data(), primitives[1].positions.data());
    EXPECT_THAT(listed(primitives[0].joints), ElementsAre(UVec4(1, 0, 0, 0), UVec4(2, 1, 0, 0)));
    EXPECT_THAT(listed(primitives[0].weights), ElementsAre(Vec4(1, 0, 0, 0), Vec4(0.5f)));
    EXPECT_THAT(model.scene.textures, ElementsAre(FieldsAre("tex\\skin.png", NotNull(), IsNull())));
    EXPECT_THAT(model.scene.root_nodes, ElementsAre(0, 2));
    EXPECT_EQ(model.summary.notice, "PMX v2.1 | 1 morphs | 1 rigid bodies");
    EXPECT_EQ(model.summary.uv_sets, 2u);
    EXPECT_EQ(model.diagnostic_mesh().indices[1], 1u);

    const auto& tree = model.summary.hierarchy.at(0);
    EXPECT_THAT(tree.meshes, ElementsAre(0, 1));
    ASSERT_EQ(tree.children.size(), 1u);
    EXPECT_EQ(tree.children[0].children.at(0).name, "hand");
}

TEST(Pmx, FindsItsMotionsEvenWhenNamedWithoutAFolder) {
    const TempDir folder;
    folder.write("doll.pmx", PmxFile().bytes());
    folder.write("walk.vmd", vmd("\x83\x5A\x83\x93\x83\x5E\x81\x5B", {90, 0}));
    folder.write("Idle.VMD", vmd("tail", {0}));
    // A file with one key has 50 + 4 + 111 = 165 bytes, so this one lacks its last byte and is
    // left out.
    folder.write("cut.vmd", vmd("hand", {0}).substr(0, 164));
    for (const auto* name : {".vmd", "a.vmdx", "folder.vmd/a.vmd"}) folder.write(name, vmd("hand", {0}));
    // Declared after `folder`, so it leaves the directory before that is deleted. The old path is
    // captured here, before `chdir` changes what "." means.
    const ScopeExit go_back([before = must(canonical_path("."))] { EXPECT_EQ(chdir(before.c_str()), 0); });
    ASSERT_EQ(chdir(folder.path().c_str()), 0);

    const auto model = must(import_model("doll.pmx"));
    // `Idle` moves only a bone the model lacks, so it is among the motions but not the clips.
    // Frame 90 is 3 seconds at 30 frames a second.
    EXPECT_THAT(model.summary.clips, ElementsAre(FieldsAre("walk", 0, 2, 1, 3.0f)));
    const auto& motions = std::get<std::shared_ptr<const PmxModel>>(*model.source_document)->motions;
    ASSERT_EQ(motions.size(), 2u);
    EXPECT_EQ(motions[0].name, "Idle");
    EXPECT_THAT(motions[1].bone_keys.at(0), FieldsAre("センター", Quat(0, 0, 1, 0), 90, Vec3(1, 2, 3)));
}

TEST(Pmx, RefusesWhatItCannotRead) {
    // 10 and -3 add up to the right total of 7, so a check of the sum alone would miss the
    // negative count.
    const std::pair<PmxFile, std::string_view> cases[] = {
        {{.version = 2.2f}, "Unsupported PMX version: 2.2"},
        {{.bone_index_size = 3}, "Invalid PMX index size: 3"},
        {{.deform = 5}, "Unknown PMX weight deform type: 5"},
        {{.morph_type = 11}, "Unknown PMX morph type: 11"},
        {{.index_counts = {10, -3}}, "PMX material has a negative face index count"},
        {{.index_counts = {6, 6}}, "PMX face index mismatch: materials reference 12 indices but file contains 7"}};
    for (const auto& [file, message] : cases) EXPECT_EQ(refusal("a.pmx", file.bytes()), message);
    EXPECT_EQ(refusal("a.pmx", "Pmd...."), "Invalid PMX magic bytes");

    const auto whole = PmxFile().bytes();
    // The last section ends on the last byte, so no shorter prefix is a whole model.
    for (std::size_t size = 0; size < whole.size(); ++size) {
        const auto cut = parse_pmx(as_bytes(whole).first(size));
        ASSERT_TRUE(!cut && cut.error().message == "Unexpected end of PMX data") << size;
    }
}

}  // namespace
}  // namespace kestrune
