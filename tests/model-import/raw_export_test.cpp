/*
 * Exports the raw JSON of imported GLB and OBJ files and compares it with exact text once
 * `without_layout` has been applied. GLB cases wrap a JSON string in a minimal container; OBJ
 * cases write the model and its library to a temporary folder. Expected strings fix key order,
 * number formatting and the handling of unreadable values, so a change in any of these shows up
 * here.
 */
#include "imported.hpp"
#include "support/json_text.hpp"

namespace kestrune {
namespace {

using namespace test;
using namespace testing;

const std::string asset = R"("asset":{"version":"2.0"})";

std::string glb_of(const std::string& json) {
    std::string file = "glTF";
    // The 20 is 12 bytes of file header and 8 of chunk header; `json` is not padded.
    append_binary(file, 2, std::uint32_t(20 + json.size()), std::uint32_t(json.size()));
    return file + "JSON" + json;
}

Result<std::string> raw_json_of_glb(const std::string& json) {
    // Only the import has to succeed. The export's own result is handed back, so tests can expect
    // it to fail.
    return must(import_file("a.GLB", glb_of(json))).raw_json().map(without_layout);
}

std::string raw_json_of_obj(std::string_view obj, std::string_view mtl = "") {
    const TempDir folder;
    folder.write("a.mtl", mtl);
    return without_layout(must(must(import_model(folder.write("a.obj", obj))).raw_json()));
}

TEST(GlbRawJson, IsTheSortedChunkWithItsSkinningMarked) {
    // Keys come out sorted, and the later of the two `Z` wins. Node 0 has skin 0 and mesh 1, so
    // mesh 1 is marked as skinned. Joints 1 and 2 mark those nodes as bones, replacing the 0 in
    // `isBone`. 2^64 - 1 stays an integer, while 2^64 becomes a double.
    EXPECT_EQ(must(raw_json_of_glb(R"({"skins":[{"joints":[1]},{"joints":[2]}],"meshes":[{},{}],
        "nodes":[{"skin":0,"mesh":1},{"isBone":0,"mesh":0},{}],"Z":1,"Z":[1e2,1.0,-3,18446744073709551615,
        18446744073709551616,0.1,null,false,"\u00e9\/\u0001"],)" +
                                   asset + "}  ")),
              R"({"Z":[100.0,1.0,-3,18446744073709551615,1.8446744073709552e+19,0.1,null,false,"é/\u0001"],)" + asset +
                  R"(,"meshes":[{},{"isSkinnedMesh":true}],)"
                  R"("nodes":[{"mesh":1,"skin":0},{"isBone":true,"mesh":0},{"isBone":true}],)"
                  R"("skins":[{"joints":[1]},{"joints":[2]}]})");
}

TEST(GlbRawJson, NeedsAGlbFileWithStrictJson) {
    const auto with_extras = [](const std::string& extras) { return "{" + asset + R"(,"extras":)" + extras + "}"; };
    const auto nested = [&](std::size_t depth) {
        // The outer object is a level of its own, so `depth - 1` arrays reach `depth`: 127 levels
        // pass and 128 fail.
        return with_extras(std::string(depth - 1, '[') + std::string(depth - 1, ']'));
    };
    EXPECT_TRUE(raw_json_of_glb(nested(127)));
    for (const auto& json : {nested(128), nested(200'000), with_extras("1") + '\0', with_extras("\"\xFF\"")})
        EXPECT_FALSE(raw_json_of_glb(json));

    // The `.glb` name and GLB content are both needed; with only one of them the import works but
    // offers no raw JSON.
    EXPECT_FALSE(must(import_file("a.gltf", glb_of(with_extras("1")))).raw_json);
    EXPECT_FALSE(must(import_file("a.glb", with_extras("1"))).raw_json);
}

const std::string vertices = "v 0 0 0\nv 0.1 0 0\nv 0 1e13 0\n";

TEST(ObjRawJson, ListsObjectsAndMaterials) {
    // The quad keeps its four corners instead of being fanned, and `map_Kd` keeps its options.
    // `Ke` skips the unreadable x and takes 1, 0.5 and 0. The NaN roughness becomes null, while
    // the unreadable `Pm` leaves no key.
    EXPECT_EQ(raw_json_of_obj(vertices + "mtllib a.mtl\nvt 0.5 1\no lid\nusemtl tin\nf 1/1 2/1 3/1 1/1\n",
                              "newmtl tin\nKe 1 x 0.5 0\nTf 1 1 1\nKa 0.2 0.2 0.2\nPr nan\nPm rough\nNs 8\nillum 2\n"
                              "map_Kd -s 2 a.png\nmap_Pr r.png\nKm 1\n"),
              R"({"format":"obj","models":[{"name":"lid","mesh":{"positions":[0.0,0.0,0.0,0.1,0.0,0.0,0.0,1e+13,0.0],)"
              R"("vertex_color":[],"normals":[],"texcoords":[0.5,1.0],"indices":[0,1,2,0],"face_arities":[4],)"
              R"("texcoord_indices":[0,0,0,0],"normal_indices":[],"material_id":0}}],)"
              R"("materials":[{"name":"tin","ambient":[0.2,0.2,0.2],"diffuse":null,"specular":null,"shininess":8.0,)"
              R"("dissolve":null,"optical_density":null,"ambient_texture":null,"diffuse_texture":"-s 2 a.png",)"
              R"("specular_texture":null,"normal_texture":null,"shininess_texture":null,"dissolve_texture":null,)"
              R"("illumination_model":2,"pbr_roughness":null,"pbr_roughness_texture":"r.png",)"
              R"("emissive":[1.0,0.5,0.0],"unknown_param":{"Km":"1","Tf":"1 1 1"}}],"material_load_error":null})");
    // Two numbers are too few for `Ke`, which then appears neither as `emissive` nor among the
    // unknown parameters.
    EXPECT_THAT(raw_json_of_obj(vertices + "mtllib a.mtl\nf 1 2 3\n", "newmtl tin\nKe 1 0.5\n"),
                HasSubstr(R"("illumination_model":null,"unknown_param":{})"));
}

TEST(ObjRawJson, SaysWhyThereAreNoMaterials) {
    const std::pair<std::string, std::string> cases[] = {
        {"", "null"}, {"mtllib gone.mtl\n", R"("open file failed")"}, {"mtllib a.mtl\n", R"("material parse error")"}};
    // The bad `a.mtl` is written in each case but matters only when `mtllib` names it.
    for (const auto& [statement, error] : cases) {
        EXPECT_THAT(raw_json_of_obj(vertices + statement + "f 1 2 3\n", "newmtl tin\nNs high\n"),
                    EndsWith(R"("material_id":null}}],"materials":[],"material_load_error":)" + error + "}"));
    }
}

}  // namespace
}  // namespace kestrune
