/*
 * Imports OBJ and MTL text and checks the scene, summary and raw document that come back.
 * `import_file` takes the text directly, while tests that need companion files write them to a
 * `TempDir` and call `import_model` or `obj::read_document` on the path. Expectations cover how
 * corners become vertices, where objects split, how absent normals and colours are filled in, and
 * which errors stop an import and which cost only the materials.
 */
#include <sys/stat.h>

#include "imported.hpp"
#include "model-import/obj/document.hpp"
#include "support/two_sided_sheet.hpp"

namespace kestrune {
namespace {

using namespace test;
using namespace testing;

// Counter-clockwise seen from +z. Tests append to it, so the next `v` line they add is vertex 5.
const std::string square = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n";

TEST(Obj, EveryCornerBecomesAVertexOfAFan) {
    // The backslash that ends the comment must not join the next line to it, or the quad would
    // vanish. The one inside the last face does join, across a CRLF. That face's -5 to -1 name
    // vertices 1 to 5.
    const auto model =
        must(import_file("a.obj", "\xEF\xBB\xBF" + square +
                                      "v 0 2 0 1 0 0 # red\r\nvt 0.25 0.75\nvn 2 0 0\n# C:\\\n"
                                      "f 1/1/1 2//1 3/7/7 4 # quad\nl 1 2 3\nf -5 -4 -3 \\\r\n -2 -1\n"));
    const auto& primitive = primitive_of(model);
    EXPECT_EQ(model.scene.meshes[0].name, "unnamed_object");
    EXPECT_THAT(indices_of(primitive), ElementsAre(0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7, 4, 7, 8));
    EXPECT_EQ(primitive.positions[8], Vec3(0, 2, 0));
    // The second coordinate is flipped: 1 - 0.75 = 0.25. Corner 3/7/7 names a texcoord and a
    // normal that do not exist, so it gets 0, 0 flipped to 0, 1, and a normal worked out from the
    // face.
    EXPECT_EQ(primitive.uv_sets.at(0)[0], Vec2(0.25f, 0.25f));
    EXPECT_EQ(primitive.uv_sets.at(0)[2], Vec2(0, 1));
    EXPECT_EQ(primitive.normals[1], Vec3(2, 0, 0));
    EXPECT_EQ(primitive.normals[2], Vec3(0, 0, 1));
    EXPECT_EQ(primitive.colors[0], Vec4(0.8f, 0.8f, 0.8f, 1));
    EXPECT_EQ(primitive.colors[8], Vec4(1, 0, 0, 1));

    const auto& summary = model.summary;
    // Vertices are counted as the five `v` lines of the file, not as the nine corners made from
    // them.
    EXPECT_THAT((std::array{summary.vertices, summary.faces, summary.quad_faces, summary.ngon_faces}),
                ElementsAre(5, 2, 1, 1));
    EXPECT_THAT(summary.material_vertex_colors, ElementsAre(true));
    const auto polygons = model.polygon_meshes().at(0);
    EXPECT_THAT(polygons.polygons, ElementsAre(ElementsAre(0, 1, 2, 3), ElementsAre(0, 1, 2, 3, 4)));
    EXPECT_THAT(polygons.normal_lengths, ElementsAre(2));
}

TEST(Obj, ObjectsHaveTheirOwnListsNumberedByFirstUse) {
    const TempDir folder;
    folder.write("my lib.mtl", "newmtl red\nnewmtl blue one\n");
    // `unused` holds no elements and makes no object, and repeating `usemtl red` starts none. The
    // change to `blue one` does split `last`, so there are four: the wire, the unnamed one and two
    // called `last`.
    const auto path = folder.write("a.obj", square +
                                                "mtllib my lib.mtl # comment\nvn 0 0 1\no unused\ng wire\nl 1 2\n"
                                                "o\nusemtl red\nf 4//1 2//1 3//1\nusemtl red\nf 3//1 2//1 1//1\n"
                                                "g last\nf 1 2 3\nusemtl blue one\nf 2 3 4\n");
    const auto objects = must(obj::read_document(path)).objects;
    ASSERT_EQ(objects.size(), 4u);
    EXPECT_THAT(objects[0].face_arities, ElementsAre(2));
    // File vertices 4, 2, 3 and then 1 become 0 to 3 in order of first use, so the second face, 3
    // 2 1, reads 2, 1, 3.
    EXPECT_THAT(objects[1].indices, ElementsAre(0, 1, 2, 2, 1, 3));
    EXPECT_EQ(objects[1].positions[0], Vec3(0, 1, 0));
    EXPECT_THAT(objects[1].face_arities, IsEmpty());
    EXPECT_THAT(objects[2].normal_indices, IsEmpty());

    const auto model = must(import_model(path));
    const auto named = [](const char* name) { return Field(&ImportedMesh::name, name); };
    // The wire has no triangles and gives no mesh, but it still counts in the numbering, hence 2
    // for the unnamed object.
    EXPECT_THAT(model.scene.meshes, ElementsAre(named("OBJ Object 2"), named("last"), named("last")));
    EXPECT_EQ(primitive_of(model, 1).material, 0u);
    EXPECT_EQ(primitive_of(model, 2).material, 1u);
    EXPECT_EQ(model.summary.vertices, 2u + 4 + 3 + 3);
    EXPECT_TRUE(model.diagnostic_mesh().normals_generated);
    EXPECT_EQ(model.diagnostic_mesh().indices[11], 11u);
}

TEST(Obj, OnlyObjectsWhoseLinesGiveColoursAreColoured) {
    const auto model = must(import_file("a.obj",
                                        "o plain\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n"
                                        "o painted\nv 0 0 1 1 0 0\nv 1 0 1\nv 0 1 1 0 0 1\nf 4 5 6\n"));
    EXPECT_FALSE(primitive_of(model, 0).uses_vertex_colors);
    EXPECT_THAT(listed(primitive_of(model, 1).colors),
                ElementsAre(Vec4(1, 0, 0, 1), Vec4(0.8f, 0.8f, 0.8f, 1), Vec4(0, 0, 1, 1)));
    EXPECT_THAT(model.summary.material_vertex_colors, ElementsAre(true));
}

TEST(Obj, MissingNormalsAreWeightedByAngle) {
    // The fans give the first corner two triangles of one face and one of each other face.
    const auto model = must(import_file("a.obj", square + "v 0 0 1\nv 1 0 1\nv 0 1 1\nf 1 4 3 2\nf 2 6 5 1\nf 5 7 4 1\n"
                                                          "o sheet\nf 1 2 5\nf 5 2 1\n"));
    // Each of the three faces spans 90 degrees at this corner, the first as 45 + 45. Counting
    // triangles alone would weigh that face twice and tilt the normal towards -z.
    EXPECT_THAT(primitive_of(model).normals[0], IsNear(glm::normalize(Vec3(-1))));
    // The sheet's two triangles share their places but face opposite ways. Averaging them together
    // would cancel the normals to zero.
    EXPECT_EQ(primitive_of(model, 1).normals[0], Vec3(0, -1, 0));
    EXPECT_EQ(primitive_of(model, 1).normals[3], Vec3(0, 1, 0));
}

TEST(Obj, ASheetDrawnFromBothSidesIsSmoothOnEach) {
    const TwoSidedSheet sheet;
    std::string text;
    for (const auto point : sheet.points) text += fmt::format("v {} {} {}\n", point.x, point.y, point.z);
    for (const auto [a, b, c, d] : sheet.quads) text += fmt::format("f {} {} {} {}\n", a + 1, b + 1, c + 1, d + 1);
    const auto model = must(import_file("sheet.obj", text));
    // Every corner is a vertex of its own, those of the front first.
    const auto& primitive = primitive_of(model);
    const auto count = primitive.positions.size();
    for (std::size_t i = 0; i < count; ++i) {
        EXPECT_TRUE(sheet.faces(primitive.normals[i], primitive.positions[i], i < count / 2 ? 1 : -1)) << i;
    }
}

TEST(Obj, IndicesAndNamesCarryAcrossTheChunksOfALongFile) {
    constexpr int faces = 50'000;
    std::string text;
    // -3 and -2 count back from the latest vertex and 1 counts from the start of the file, so a
    // chunk can resolve them only by knowing how many vertices came before it. Only the last face
    // falls under `last`.
    for (int i = 0; i < faces; ++i)
        text += fmt::format("{1}v {0} 0 0\nv {0} 1 0\nv {0} 0 1\nf -3 -2 1\n", i, i == faces - 1 ? "g last\n" : "");

    const auto model = must(import_file("a.obj", text));
    ASSERT_EQ(primitive_of(model).positions.size(), 3u * (faces - 1));
    for (int i = 0; i < faces - 1; ++i) ASSERT_EQ(primitive_of(model).positions[3 * i + 1], Vec3(i, 1, 0));
    EXPECT_THAT(listed(primitive_of(model, 1).positions),
                ElementsAre(Vec3(faces - 1, 0, 0), Vec3(faces - 1, 1, 0), Vec3(0)));
}

TEST(Obj, NumbersMayCarryAPlusSign) {
    const auto model = must(import_file(
        "a.obj", "v +1 0 0\nv 0 +1.5e+0 0\nv 0 0 +.5\nvt +0.25 +1\nvn 0 0 +2\nf +1/+1/+1 +2/1/1 -1/1/+1\n"));
    const auto& primitive = primitive_of(model);
    EXPECT_THAT(listed(primitive.positions), ElementsAre(Vec3(1, 0, 0), Vec3(0, 1.5f, 0), Vec3(0, 0, 0.5f)));
    EXPECT_EQ(primitive.uv_sets.at(0)[0], Vec2(0.25f, 0));
    EXPECT_EQ(primitive.normals[2], Vec3(0, 0, 2));
}

TEST(Obj, RefusesWhatItCannotRead) {
    // The square has four vertices, so 5 is the first index too far. 4294967299 is 2^32 + 3 and
    // would pass as 3 if cut to 32 bits.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"l 1 2 3 4\np 1 2 3", "OBJ file does not contain a supported triangle mesh"},
        {"v 1 two 3", "position parse error"},
        {"vn 1 2", "normal parse error"},
        {"vt 1 x", "texcoord parse error"},
        {"f 1 2 3x", "face parse error"},
        {"f 1 2 3/1/1/1", "face parse error"},
        {"f 1 2 +-3", "face parse error"},
        {"f 1 2 +", "face parse error"},
        {"f 1 2 5", "face vertex index out of bounds"},
        {"f 1 2 0", "face vertex index out of bounds"},
        {"f 1 2 4294967299", "face vertex index out of bounds"},
        {"f 1 2 3//-1", "face normal index out of bounds"}};
    for (const auto& [lines, message] : cases)
        EXPECT_EQ(refusal("a.obj", square + std::string(lines)), message) << lines;
}

TEST(Mtl, OptionsAreDroppedFromTextureReferences) {
    // An option may have fewer numbers than it allows: `-o` takes at most three, so the 4 is the
    // name, while `-s` stops at `wood.png` after two. Spaces inside a name stay.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {" -bm 0.5 -o 0.1 0.2 0.3 wood grain.png ", "wood grain.png"},
        {"-s 2 2 wood.png", "wood.png"},
        {"-t 1 -mm 0 1 -clamp on 1.png", "1.png"},
        {"-o 1 2 3 4", "4"},
        {"-bm 1", ""}};
    for (const auto& [reference, name] : cases) EXPECT_EQ(obj::clean_texture_reference(reference), name);
}

TEST(Mtl, MaterialsFindTheirMapsAndCompanions) {
    const TempDir folder;
    folder.write("tex/wood.png", grey_png({1}));
    folder.write("tex/wood_n.png", grey_png({2}));
    folder.write("tex/wood_rough.png", grey_png({10, 20, 30, 40}));
    folder.write("metal.png", grey_png({100, 200}));
    // `bump` names a missing file, so the normal map is `wood_n.png`, found beside the colour map,
    // as is `wood_rough.png`. `MAP_PM` shows that the case of a keyword does not matter.
    folder.write("a.mtl",
                 "newmtl wood\nKd 1 0.5 0\nd 0.5\nmap_Kd -s 2 tex\\wood.png\nbump gone.png\nMAP_PM metal.png\n");
    folder.write("b.mtl",
                 "newmtl steel\nd 0.9995\nmap_Kd gone.png\nmap_Pm metal.png\nnewmtl oak\nmap_Kd D:\\art\\oak.png\n");
    folder.write("textures/oak.png", grey_png({3}));

    const auto model = must(import_model(folder.write("a.obj", "mtllib a.mtl b.mtl\n" + square + "f 1 2 3\n")));
    const auto texture = [&](std::optional<std::size_t> index) { return model.scene.textures.at(index.value()); };
    const auto &wood = model.scene.materials.at(0), &steel = model.scene.materials.at(1);
    EXPECT_EQ(wood.base_color_factor, Vec4(1, 0.5f, 0, 0.5f));
    EXPECT_EQ(wood.alpha_mode, AlphaMode::Blend);
    EXPECT_EQ(texture(wood.base_color_texture).key, "tex\\wood.png");
    EXPECT_EQ(texture(wood.normal_texture).key, folder / "tex/wood_n.png");
    // Roughness goes into green and metalness into blue. The two metal pixels are stretched over
    // four: 100, 100, 200, 200. Steel has no roughness map, so its green stays 255.
    EXPECT_THAT(texture(wood.metallic_roughness_texture).image->pixels,
                ElementsAre(255, 10, 100, 255, 255, 20, 100, 255, 255, 30, 200, 255, 255, 40, 200, 255));
    // A dissolve of 0.9995 is near enough to one to count as opaque.
    EXPECT_EQ(steel.alpha_mode, AlphaMode::Opaque);
    EXPECT_EQ(texture(steel.base_color_texture).image, nullptr);
    EXPECT_THAT(texture(steel.metallic_roughness_texture).image->pixels,
                ElementsAre(255, 255, 100, 255, 255, 255, 200, 255));
    EXPECT_EQ(texture(model.scene.materials.at(2).base_color_texture).image->pixels.at(0), 3)
        << "a map named by another machine's path is found beside the model";
    EXPECT_EQ(model.summary.texture_count, 4u);
}

TEST(Mtl, ABadLibraryCostsOnlyTheMaterials) {
    const TempDir folder;
    // Opening a pipe that nobody writes to can block, and `/dev/zero` never ends, so both must be
    // refused rather than read.
    ASSERT_EQ(mkfifo((folder / "pipe.mtl").c_str(), 0600), 0);
    folder.write("bad.mtl", "newmtl a\nNs high\n");
    for (const auto& [library, message] : {std::pair{"pipe.mtl", "open file failed"},
                                           {"/dev/zero", "open file failed"},
                                           {"bad.mtl", "material parse error"}}) {
        const auto path = folder.write("a.obj", fmt::format("mtllib {}\n{}usemtl a\nf 1 2 3\n", library, square));
        EXPECT_EQ(must(obj::read_document(path)).materials.error().message, message);
        EXPECT_EQ(must(import_model(path)).summary.material_count, 1u);
    }
}

}  // namespace
}  // namespace kestrune
