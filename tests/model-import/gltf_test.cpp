/*
 * Builds small glTF files in memory, imports them through the same entry points as a file on disk,
 * and checks the resulting scene, its summary or the message of a refusal. The Glb builder gathers
 * binary data, views and accessors as values are added, then wraps them with the JSON members of a
 * test into one binary file. Since a view takes its number from the order of adding, the accessor
 * and view indices written in the JSON strings depend on the order of the add calls, with the
 * built-in square holding number 0. The later tests write their JSON or folder by hand where a
 * file beside the model, a plain .gltf or a malformed header matters.
 */
#include "base/encoding.hpp"
#include "base/text.hpp"
#include "imported.hpp"
#include "model-import/gltf/import_gltf.hpp"
#include "model-import/gltf/source.hpp"

namespace kestrune {
namespace {

using namespace test;
using namespace testing;

using Byte = std::uint8_t;

/// A GLB file in which accessor i reads view i. Accessor 0 is a square in the plane x = 0.
class Glb {
public:
    // Twelve floats, so view 0 is 48 bytes long; the byte offsets used by later cases count from
    // this size. The corner order 0, 1, 2 gives the first triangle a normal along +x.
    Glb() {
        add(R"("componentType":5126,"type":"VEC3","count":4)", Vec3(0), Vec3(0, 1, 0), Vec3(0, 0, 1), Vec3(0, 1, 1));
    }

    // The accessor text is spliced in after the generated bufferView. A text that names bufferView
    // again, as null or as another number, produces a duplicate key, and the tests rely on the
    // later one winning.
    template <class... T>
    Glb& add(std::string_view accessor, const T&... values) {
        // Taken before the append, so that the difference in size afterwards is the byte length of
        // this view alone. With no values the view is empty but still uses up a number.
        const auto offset = data_.size();
        append_binary(data_, values...);
        accessors_.push_back(fmt::format(R"({{"bufferView":{},{}}})", views_.size(), accessor));
        views_.push_back(
            fmt::format(R"({{"buffer":0,"byteOffset":{},"byteLength":{}}})", offset, data_.size() - offset));
        return *this;
    }

    // The members go in last and without a trailing comma, so they must be non-empty and must not
    // end in a comma themselves.
    std::string with(std::string_view members) const {
        const auto json = fmt::format(
            R"({{"asset":{{"version":"2.0"}},"buffers":[{{"byteLength":{}}}],"bufferViews":[{}],"accessors":[{}],{}}})",
            data_.size(), join(views_, ","), join(accessors_, ","), members);
        std::string file = "glTF";
        // The 28 bytes are the 12-byte file header (magic, version, total length) and two 8-byte
        // chunk headers (length, type). The casts keep the lengths at the 32 bits that the format
        // gives them.
        append_binary(file, 2, std::uint32_t(28 + json.size() + data_.size()), std::uint32_t(json.size()));
        // The literal "BIN" counts with its terminating zero, which makes up the four bytes of the
        // chunk type.
        append_binary(file += "JSON" + json, std::uint32_t(data_.size()), "BIN");
        return file + data_;
    }

    ImportedModel import(std::string_view members) const { return must(import_file("a.glb", with(members))); }

    /// Imports one node with these primitives.
    ImportedModel draw(std::string_view primitives) const {
        // The node is needed because meshes are reached by walking the nodes. Several primitives
        // can be passed, separated by commas.
        return import(fmt::format(R"("nodes":[{{"mesh":0}}],"meshes":[{{"primitives":[{}]}}])", primitives));
    }

private:
    std::string data_;
    std::vector<std::string> views_, accessors_;
};

const std::string square = R"({"attributes":{"POSITION":0}})";
// Ends in a comma, so another member has to follow it.
const std::string one_mesh = R"("meshes":[{"primitives":[)" + square + "]}],";

// One vertex covers the conversions. Normalized shorts divide by 65535, so 32768 becomes
// 0.50000763; normalized signed bytes divide by 127 and clamp, so -128 gives -1 and not -1.008.
// Texture coordinates and colours are scaled even without the normalized flag (51 / 255 = 0.2),
// while joints stay whole numbers.
TEST(GltfAccessors, IntegerAttributesAreWidenedAndScaled) {
    const auto model =
        Glb()
            .add(R"("componentType":5123,"type":"VEC3","count":1,"normalized":true)",
                 std::array<std::uint16_t, 3>{65535, 0, 32768})
            .add(R"("componentType":5120,"type":"VEC3","count":1,"normalized":true)",
                 std::array<std::int8_t, 3>{-128, 127, 0})
            .add(R"("componentType":5121,"type":"VEC2","count":1)", Byte{255}, Byte{51})
            .add(R"("componentType":5121,"type":"VEC3","count":1)", Byte{0}, Byte{255}, Byte{0})
            .add(R"("componentType":5121,"type":"VEC4","count":1)", std::array<Byte, 4>{1, 2, 3, 255})
            .draw(
                R"({"indices":0,"attributes":{"POSITION":1,"NORMAL":2,"TEXCOORD_0":3,"TEXCOORD_2":3,"COLOR_0":4,"JOINTS_0":5,"WEIGHTS_0":3}})");
    const auto& primitive = primitive_of(model);
    EXPECT_EQ(primitive.positions[0], Vec3(1, 0, 0.50000763f));
    EXPECT_EQ(primitive.normals[0], Vec3(-1, 1, 0));
    // TEXCOORD_2 has no TEXCOORD_1 before it, so just the first set arrives.
    ASSERT_EQ(primitive.uv_sets.size(), 1u);
    EXPECT_EQ(primitive.uv_sets[0][0], Vec2(1, 0.2f));
    // A three-component colour is given an alpha of 1.
    EXPECT_EQ(primitive.colors[0], Vec4(0, 1, 0, 1));
    EXPECT_EQ(primitive.joints[0], UVec4(1, 2, 3, 255));
    // Both attributes point at accessors of the wrong shape, two-component weights and VEC3 float
    // indices. They are left out without losing the primitive.
    EXPECT_TRUE(primitive.weights.empty() && !primitive.indices);
    EXPECT_THAT(model.summary.material_vertex_colors, ElementsAre(true));
}

// With KHR_mesh_quantization in use, unnormalized shorts are meant to be scaled by a texture
// transform, so dividing them here would shrink them twice. Without the extension the same shorts
// are divided by 65535.
TEST(GltfAccessors, QuantizedTextureCoordinatesStayWholeForTheirTransform) {
    const auto glb =
        Glb().add(R"("componentType":5123,"type":"VEC2","count":1)", std::array<std::uint16_t, 2>{4095, 2048});
    const auto uv = [&](std::string_view members) {
        return primitive_of(glb.import(std::string(members) + R"("nodes":[{"mesh":0}],
            "meshes":[{"primitives":[{"attributes":{"POSITION":0,"TEXCOORD_0":1}}]}])"))
            .uv_sets.at(0)[0];
    };
    EXPECT_EQ(uv(R"("extensionsUsed":["KHR_mesh_quantization"],)"), Vec2(4095, 2048));
    EXPECT_EQ(uv(""), Vec2(4095, 2048) / 65535.0f);
}

// View 1 holds four bytes: 0, 9 and the short 5. Accessors that ask for more than their data
// either end in no vertices or, for quantized and sparse data of modest size, are filled up with
// zeros.
TEST(GltfAccessors, ReadOnlyWhatTheDataCanHold) {
    const std::string floats = R"("componentType":5126,"type":"VEC3",)",
                      shorts = R"("componentType":5122,"type":"VEC3",)";
    // Takes its two indices, 0 and 9, from the bytes of view 1 and its values from the second and
    // third corner of the square. Index 9 lies past a count of 2 and is ignored, which leaves (0,
    // 1, 0) followed by zeros.
    const std::string sparse =
        R"(,"sparse":{"count":2,"indices":{"bufferView":1,"componentType":5121},"values":{"bufferView":0,"byteOffset":12}})";
    // Offset 36 is the last corner of the square, so one element fits and two would need 60 of the
    // 48 bytes. The huge numbers aim at overflow: 1537228672809129302 * 12 is 2^64 + 8, which
    // wraps to a harmless looking 8 bytes. For the shorts, bytes 0 and 9 read as 0x900 in
    // little-endian order, 5 follows, and the remaining components become 0.
    const std::pair<std::string, std::vector<Vec3>> cases[] = {
        {floats + R"("bufferView":0,"count":1,"byteOffset":36)", {{0, 1, 1}}},
        {floats + R"("bufferView":0,"count":2,"byteOffset":36)", {}},
        {floats + R"("bufferView":0,"count":1,"byteOffset":18446744073709551615)", {}},
        {floats + R"("bufferView":0,"count":1537228672809129302)", {}},
        {floats + R"("bufferView":9,"count":1)", {}},
        {shorts + R"("count":2)", {{0x900, 5, 0}, {0, 0, 0}}},
        {shorts + R"("count":4000000000)", {}},
        {floats + R"("bufferView":null,"count":2)" + sparse, {{0, 1, 0}, {0, 0, 0}}},
        {floats + R"("bufferView":null,"count":4000000000)" + sparse, {}}};
    for (const auto& [accessor, expected] : cases) {
        const auto model = Glb().add(accessor, Byte{0}, Byte{9}, short{5}).draw(R"({"attributes":{"POSITION":1}})");
        const auto& primitives = model.scene.meshes.at(0).primitives;
        // An unreadable POSITION may drop the whole primitive, so a missing primitive counts as an
        // empty list.
        EXPECT_EQ(primitives.empty() ? std::vector<Vec3>() : listed(primitives[0].positions), expected) << accessor;
        EXPECT_EQ(model.summary.vertices, expected.size()) << accessor;
    }
}

// The accessor under test claims two elements where its view holds one. The second has to come out
// as zero, and not as the 7, 8, 9 that lie directly behind it in the buffer.
TEST(GltfAccessors, QuantizedReadsTakeSparseValuesAndStayInTheirView) {
    using Shorts = std::array<std::int16_t, 3>;
    // One element in the view of accessor 1, the next view's bytes just behind it.
    const auto glb = [](std::string_view accessor) {
        return Glb()
            .add(accessor, Shorts{1, 2, 3})
            .add(R"("componentType":5122,"type":"VEC3","count":1)", Shorts{7, 8, 9})
            .add(R"("componentType":5121,"type":"SCALAR","count":1)", Byte{0});
    };
    const std::string shorts = R"("componentType":5122,"type":"VEC3","count":2)";
    // Replaces element 0, the index stored in view 3, with the value in view 2. These numbers hold
    // for both files built below, as each adds its views in the same order.
    const std::string sparse =
        R"(,"sparse":{"count":1,"indices":{"bufferView":3,"componentType":5121},"values":{"bufferView":2}})";
    const std::pair<std::string, std::vector<Vec3>> positions[] = {
        {shorts, {{1, 2, 3}, {0, 0, 0}}},
        {shorts + sparse, {{7, 8, 9}, {0, 0, 0}}},
        {R"("bufferView":null,)" + shorts + sparse, {{7, 8, 9}, {0, 0, 0}}}};
    for (const auto& [accessor, expected] : positions) {
        const auto model = glb(accessor).draw(R"({"attributes":{"POSITION":1}})");
        EXPECT_EQ(listed(primitive_of(model).positions), expected) << accessor;
    }

    // The sparse morph target is read the same way: with weight 2, (7, 8, 9) moves vertex 0 to
    // (14, 16, 18). The target has two elements for four vertices, and those past its end stay
    // where they are.
    const auto morphed = glb(shorts + sparse).import(R"("nodes":[{"mesh":0}],"meshes":[{"weights":[2],
        "primitives":[{"attributes":{"POSITION":0},"targets":[{"POSITION":1}]}]}])");
    EXPECT_THAT(listed(primitive_of(morphed).positions),
                ElementsAre(Vec3(14, 16, 18), Vec3(0, 1, 0), Vec3(0, 0, 1), Vec3(0, 1, 1)));

    // The stored value is (0, 0), so (1, -1) proves both that the sparse value was taken and that
    // it was normalized afterwards, 32767 being the divisor.
    const auto textured =
        Glb()
            .add(R"("componentType":5122,"type":"VEC2","normalized":true,"count":1)" + sparse,
                 std::array<std::int16_t, 2>{0, 0})
            .add(R"("componentType":5122,"type":"VEC2","count":1)", std::array<std::int16_t, 2>{32767, -32767})
            .add(R"("componentType":5121,"type":"SCALAR","count":1)", Byte{0})
            .draw(R"({"attributes":{"POSITION":0,"TEXCOORD_0":1}})");
    EXPECT_THAT(listed(primitive_of(textured).uv_sets.at(0)), ElementsAre(Vec2(1, -1)));
}

// Modes 5, 3, 6 and 0 are a triangle strip, a line strip, a triangle fan and points. The lines
// vanish, which leaves three primitives and moves the fan to position 1.
TEST(GltfPrimitives, StripsAndFansBecomeShadedTrianglesAndLinesAreSkipped) {
    const auto model = Glb()
                           .add(R"("componentType":5121,"type":"SCALAR","count":4)", std::array<Byte, 4>{0, 1, 3, 2})
                           .draw(R"({"attributes":{"POSITION":0},"mode":5},{"attributes":{"POSITION":0},"mode":3},
                                    {"attributes":{"POSITION":0},"mode":6,"indices":1},{"attributes":{"POSITION":0},"mode":0})");
    const auto& primitives = model.scene.meshes.at(0).primitives;
    ASSERT_EQ(primitives.size(), 3u);
    // The second triangle of a strip swaps two corners, 1, 3, 2 instead of 1, 2, 3, so that both
    // face the same way.
    EXPECT_THAT(indices_of(primitives[0]), ElementsAre(0, 1, 2, 1, 3, 2));
    // The fan runs through its index list 0, 1, 3, 2 and not through the vertices in order: each
    // triangle starts at 0 and takes the next pair.
    EXPECT_THAT(indices_of(primitives[1]), ElementsAre(0, 1, 3, 0, 3, 2));
    EXPECT_THAT(listed(primitives[0].normals), Each(Vec3(1, 0, 0)));
    EXPECT_TRUE(primitives[2].is_points);
    EXPECT_EQ(model.summary.faces, 4u);
}

// Node 0 has both a matrix and a translation, and the matrix wins. Child 99, skin 3 and the link
// from node 1 to itself lead nowhere and are dropped. The mesh is drawn by two nodes and so
// counted twice, for 8 vertices.
TEST(Gltf, TheWalkPlacesNumbersAndMergesPrimitives) {
    const auto model = Glb().import(one_mesh + R"("nodes":[
        {"children":[1,2,99],"matrix":[1,0,0,0, 0,1,0,0, 0,0,1,0, 5,0,0,1],"translation":[9,9,9]},
        {"name":"turned","mesh":0,"rotation":[0,0,0.7071068,0.7071068],"children":[1]},
        {"mesh":0,"scale":[-1,1,1],"skin":3}])");
    EXPECT_EQ(model.summary.format, "GLB");
    EXPECT_EQ(model.summary.winding_order, "CCW (mirrored nodes corrected)");
    EXPECT_EQ(model.summary.vertices, 8u);
    // The fields are name, children and meshes. Meshes are numbered as the walk reaches them, here
    // the last child first, while the children keep the order of the file.
    EXPECT_THAT(model.summary.hierarchy,
                ElementsAre(FieldsAre("Node 0",
                                      ElementsAre(FieldsAre("turned", IsEmpty(), ElementsAre(1)),
                                                  FieldsAre("Node 2", IsEmpty(), ElementsAre(0))),
                                      IsEmpty())));
    const auto merged = model.diagnostic_mesh();
    // Without indices, the four vertices give one triangle and leave one over. The mirrored node
    // comes first with its winding flipped to 0, 2, 1; the turned one follows, offset by 4.
    EXPECT_THAT(listed(merged.indices), ElementsAre(0, 2, 1, 4, 5, 6));
    // Vertex 1 of the turned node: (0, 1, 0) rotated a quarter turn about z is (-1, 0, 0), and the
    // parent moves it by 5 to (4, 0, 0).
    EXPECT_THAT(merged.positions[5], IsNear(Vec3(4, 0, 0)));
    EXPECT_THAT(merged.normals[0], IsNear(Vec3(-1, 0, 0)));
    EXPECT_TRUE(merged.normals_generated);
}

// Once a file has animations, the import fills in just the summary and keeps the source document;
// the scene has no meshes. Scene 1 is the chosen one, so node 0 does not count and 4 vertices are
// reported, not 8.
TEST(Gltf, AnAnimatedFileIsSummarisedAndLeftToItsLoader) {
    const TempDir folder;
    const auto path = folder.write(
        "a.GLB", Glb().add(R"("componentType":5126,"type":"SCALAR","count":2)", 0.0f, 2.5f).with(one_mesh + R"(
        "scenes":[{"nodes":[0,1]},{"nodes":[1]}],"scene":1,"nodes":[{"mesh":0},{"mesh":0}],"skins":[{"joints":[1,7,0]}],
        "animations":[{"samplers":[{"input":1}],"channels":[{"sampler":0,"target":{"node":1}},{"sampler":4,"target":{"node":1}}]}])"));
    const auto model = must(import_model(path));
    EXPECT_EQ(model.summary.format, "GLTF");
    // The last field, 2.5, is the final key time, read from the accessor's data since the file
    // states no maximum.
    EXPECT_THAT(model.summary.clips, ElementsAre(FieldsAre("Unnamed", 0, 2, 1, 2.5f)));
    EXPECT_EQ(model.summary.vertices, 4u);
    EXPECT_TRUE(model.scene.meshes.empty() && !model.diagnostic_mesh && model.source_document);

    // Strict mode does build the scene for the same file. Of the joints 1, 7 and 0, node 7 does
    // not exist and node 0 is outside the chosen scene.
    const auto skin = must(import_gltf(path, GltfMode::Strict)).scene.skins.at(0);
    EXPECT_THAT(skin.joints, ElementsAre(1));
    EXPECT_FALSE(skin.inverse_bind_matrices);
}

// The summary needs no decoded data: 30 vertices without indices make 10 faces. Strict mode has to
// deliver the geometry and therefore refuses the same file.
TEST(Gltf, CompressedPrimitivesAreCountedFromTheirAccessors) {
    const TempDir folder;
    const auto path =
        folder.write("a.glb", Glb().add(R"("bufferView":null,"componentType":5126,"type":"VEC3","count":30)").with(R"(
        "extensionsRequired":["KHR_draco_mesh_compression"],"nodes":[{"mesh":0}],"meshes":[{"primitives":[{"attributes":{"POSITION":1},
        "extensions":{"KHR_draco_mesh_compression":{"bufferView":0,"attributes":{"POSITION":0}}}}]}])"));
    const auto summary = must(import_model(path)).summary;
    EXPECT_EQ(summary.faces, 10u);
    EXPECT_THAT(summary.hierarchy.at(0).meshes, ElementsAre(0));
    EXPECT_EQ(import_gltf(path, GltfMode::Strict).error().kind, ImportErrorKind::UnsupportedExtension);
}

// The buffer here has neither a URI nor binary data, which would be an error of its own. The
// extension has to be checked before buffers are loaded for its message to be the one reported.
TEST(Gltf, OnlyACompressionThatIsNotReadRefusesAFile) {
    // A compressed file's buffer may be a fallback that no data stands behind.
    const auto model = import_file(
        "a.gltf", R"({"asset":{},"extensionsRequired":["EXT_meshopt_compression"],"buffers":[{"byteLength":4}]})");
    ASSERT_FALSE(model);
    EXPECT_EQ(model.error().kind, ImportErrorKind::UnsupportedExtension);
    EXPECT_EQ(
        model.error().message,
        "glTF geometry requires the unsupported extension EXT_meshopt_compression; re-export without compression");

    // Whatever else a file requires, read or not, it opens, and what is not read is named once.
    const auto opened = Glb().import(one_mesh + R"("nodes":[{"mesh":0}],
        "extensionsUsed":["KHR_materials_sheen","KHR_materials_unlit","KHR_texture_basisu","EXT_meshopt_compression"],
        "extensionsRequired":["KHR_texture_basisu","KHR_materials_iridescence","KHR_mesh_quantization",
                              "EXT_texture_webp"])");
    EXPECT_EQ(opened.summary.vertices, 4u);
    const auto& document = source_document_of<GltfSource>(opened)->document;
    // Used extensions come first, then required ones not yet named, so KHR_texture_basisu appears
    // once. Unlit materials, quantization and WebP textures are read and therefore absent.
    EXPECT_THAT(unread_gltf_extensions(document), ElementsAre("KHR_materials_sheen", "KHR_texture_basisu",
                                                              "EXT_meshopt_compression", "KHR_materials_iridescence"));
}

// What decides is minVersion, as the asset version is 2.0 throughout. Text that is not a version
// number does not stop the import.
TEST(Gltf, AFileForALaterVersionIsRefused) {
    const std::pair<std::string_view, std::string_view> cases[] = {{"2.1", "glTF file requires version 2.1"},
                                                                   {"3.0", "glTF file requires version 3.0"},
                                                                   {"2.0", "(imported)"},
                                                                   {"1.5", "(imported)"},
                                                                   {"two", "(imported)"}};
    for (const auto& [version, message] : cases) {
        const auto json = fmt::format(R"({{"asset":{{"version":"2.0","minVersion":"{}"}}}})", version);
        EXPECT_EQ(refusal("a.gltf", json), message) << version;
    }
}

// Image 0 is a file whose escaped name has to be decoded, image 1 a PNG labelled as JPEG, image 2
// the vertex data of view 0, which is no picture, and image 3 a device that would never end. A
// texture whose image cannot be loaded keeps its place with a key and no image, so that the
// texture indices of materials stay valid.
TEST(Gltf, TexturesComeFromFilesAndDataAndMayBeMissing) {
    const TempDir folder;
    folder.write("a b.png", grey_png({1}));
    const auto data_uri = "data:image/jpeg;base64," + encode_base64(as_bytes(grey_png({2})));
    const auto model = must(import_model(folder.write("a.glb", Glb().with(R"(
        "images":[{"uri":"a%20b.png"},{"uri":")" + data_uri + R"("},{"bufferView":0},{"uri":"/dev/zero"}],
        "textures":[{"source":0},{"source":2,"extensions":{"EXT_texture_webp":{"source":1}}},{"source":3},
                    {"extensions":{"KHR_texture_basisu":{"source":9}}},{"extensions":{"EXT_texture_webp":{"source":-1}}},
                    {"source":0,"extensions":{"KHR_texture_basisu":{"source":3}}}],
        "materials":[{"alphaMode":"MASK","normalTexture":{"index":6},"emissiveTexture":{"index":1},"extensions":{"KHR_materials_unlit":{}},
                      "pbrMetallicRoughness":{"metallicRoughnessTexture":{"index":0},"roughnessFactor":0.25}}],
        "nodes":[{"mesh":0}],"meshes":[{"primitives":[{"material":0}]}])"))));

    // Only their headers are read: the pixels are decoded where they are needed.
    const auto grey = [](int level) {
        return Pointee(ResultOf([](const EncodedImage& image) { return image.decode(); },
                                Pointee(Field(&Image::pixels, ElementsAre(level, level, level, 255)))));
    };
    const auto none = [](std::string_view key) { return FieldsAre(key, IsNull(), IsNull()); };
    // Texture 1 is keyed by its plain source, image 2, but takes its pixels from the WebP source,
    // image 1. Texture 5 uses its plain source because the Basis Universal one is not read. An
    // image index that does not exist still shows in the key, and a negative one gives "unbound".
    EXPECT_THAT(
        model.scene.textures,
        ElementsAre(FieldsAre("a%20b.png", IsNull(), grey(1)), FieldsAre("buffer_view:0", IsNull(), grey(2)),
                    none("/dev/zero"), none("image:9"), none("unbound"), FieldsAre("a%20b.png", IsNull(), grey(1))));
    const auto& material = model.scene.materials.at(0);
    // There are six textures, so index 6 is one past the end and the material goes without a
    // normal map.
    EXPECT_TRUE(material.alpha_mode == AlphaMode::Mask && material.unlit && !material.normal_texture);
    EXPECT_EQ(Vec2(material.metallic_factor, material.roughness_factor), Vec2(1, 0.25f));
    EXPECT_EQ(model.summary.texture_count, 3u);
}

// The colours have no data behind them, yet expand to 4,000,000 * 16 bytes = 64 MB. A hundred
// primitives sharing the accessor would take 6.4 GB, so the limit has to hold for their sum.
TEST(Gltf, ASmallFileCannotAskForGigabytes) {
    const auto zeros = Glb().add(R"("bufferView":null,"componentType":5126,"type":"VEC4","count":4000000,"sparse":{})");
    const std::vector<std::string> primitives(100, R"({"attributes":{"POSITION":0,"COLOR_0":1}})");
    EXPECT_EQ(refusal("a.glb", zeros.with(R"("meshes":[{"primitives":[)" + join(primitives, ",") + "]}]")),
              "the file repeats its data too often");
}

TEST(Gltf, RefusesWhatItCannotRead) {
    const auto buffer = [](std::string_view members) {
        return fmt::format(R"({{"asset":{{}},"buffers":[{{{}}}]}})", members);
    };
    std::string doubling;
    // Node i - 1 names node i twice as its child, so 41 nodes without any cycle unfold into 2^40
    // paths. Cutting cycles alone would not end such a walk.
    for (int i = 1; i <= 40; ++i) doubling += fmt::format(R"({{"children":[{0},{0}]}},)", i);
    // Some entries are GLB files although all are written as a.gltf, so the content tells the two
    // apart. Byte 4 is the first of the version field, and a file cut at 60 bytes is shorter than
    // its header claims. The Base64 text AAAA decodes to 3 bytes, one fewer than declared.
    const std::pair<std::string, std::string_view> cases[] = {
        {std::string(100'000, '['), "parse error"},
        {"[]", "not a glTF document"},
        {Glb().with(R"("a":0)").replace(4, 1, "\1"), "unsupported version"},
        {Glb().with(R"("a":0)").substr(0, 60), "GLB length exceeds file size"},
        {buffer(""), "missing binary portion of binary glTF"},
        {buffer(R"("uri":"https://example.com/a.bin")"), "unsupported URI scheme"},
        {buffer(R"("uri":"/dev/zero")"), "/dev/zero: Not a regular file"},
        {buffer(R"("uri":"data:;base64,AAAA","byteLength":4)"), "buffer 0: expected 4 bytes but received 3 bytes"},
        {R"({"asset":{},"nodes":[)" + doubling + "{}]}", "the node graph is too large"}};
    for (const auto& [file, message] : cases) EXPECT_THAT(refusal("a.gltf", file), StartsWith(message));
}

}  // namespace
}  // namespace kestrune
