/*
 * Builds binary FBX files in memory, imports them, and compares the scene, the summary and the
 * errors with values worked out by hand. A Scene gathers objects by id; connect(child, parent)
 * links two of them, and a third argument names the property that the link feeds. Its bytes()
 * gives a whole file, which import_bytes writes to a folder because the importer takes a path.
 * Tests that need bare or damaged records call encode and patch or cut its bytes. The raw JSON
 * tests hand bytes straight to export_fbx_raw_json, and the sample tests read files from disk or
 * are skipped.
 */
#include <gmock/gmock.h>

#include <bit>
#include <numbers>

#include "base/path.hpp"
#include "image/encode.hpp"
#include "model-import/fbx/binary.hpp"
#include "model-import/fbx/curve.hpp"
#include "model-import/fbx/transform.hpp"
#include "model-import/import_model.hpp"
#include "model-import/raw_export/fbx_raw_json.hpp"
#include "support/fbx_file.hpp"
#include "support/near.hpp"

namespace kestrune {
namespace {

using namespace test::fbx;
using enum fbx::KeyFlag;
using test::IsNear;
using test::must;
using testing::ElementsAre;
using testing::HasSubstr;

// The default folder is a temporary that lives only to the end of the caller's full expression. A
// test that puts textures beside the model, or has the file read again later, must pass a folder
// of its own.
Result<ImportedModel, ImportError> import_bytes(const std::string& bytes, const test::TempDir& folder = {}) {
    return import_model(folder.write("model.fbx", bytes));
}

ImportedModel import_scene(const Scene& scene) { return must(import_bytes(scene.bytes())); }

std::string with_object(Record object) { return Scene{.objects = {std::move(object)}}.bytes(); }
// The value under test follows an id, so that the object gets past the check for a missing id and
// the reader fails on the value itself.
std::string with_value(Value value) { return with_object({"Thing", {1, std::move(value)}}); }

// Both arrays are taken as ready-made values, so a caller can also give one of the wrong type,
// such as integers for Vertices.
std::string with_geometry(Value vertices, Value polygons) {
    return with_object({"Geometry", {1, "", "Mesh"}, {{"Vertices", {vertices}}, {"PolygonVertexIndex", {polygons}}}});
}

// The leaf counts as a level: nested(64) is 64 records deep, just within the reader's limit, and
// nested(65) is one too many.
Record nested(int levels) { return levels == 1 ? Record{"Leaf"} : Record{"Level", {}, {nested(levels - 1)}}; }

// The arrays come first and the two descriptions of their layout are added behind them. The
// mapping says what takes a value (polygon, control point, corner); the reference says whether it
// is taken directly or through an index array.
Record layer(const char* name, const char* mapping, const char* reference, Records arrays) {
    arrays.push_back({"MappingInformationType", {mapping}});
    arrays.push_back({"ReferenceInformationType", {reference}});
    return {name, {}, std::move(arrays)};
}

// One opaque pixel. Equal values of red give equal bytes and different values different bytes,
// which is how the texture tests make pictures that are the same or distinct.
std::string png(std::uint8_t red) { return std::string(as_text(must(encode_png(Image{1, 1, {red, 0, 0, 255}})))); }

TEST(Fbx, SaysWhyAFileIsRefused) {
    using enum ImportErrorKind;
    // A well-formed file to damage. The header takes 27 bytes: the byte order is told at offset 22
    // and the version fills offsets 23 to 26, so 26 bytes cut the version short, while 60 bytes
    // keep the header and break off in the records.
    const auto empty = Scene().bytes();
    const auto triangle = doubles({0, 0, 0, 1, 0, 0, 0, 1, 0});
    // In the patched files record A starts at offset 27 with its end offset; its property count is
    // at 31, its one property at 41, and it ends at 46. Writing 0x29 at 27 claims an end of 41,
    // hence "expected 41, got 46". Writing 0x7FFFFFFF at 31 claims two thousand million properties
    // in a file cut after the first. The 64 nested levels pass the depth check and fail only on
    // the missing Objects. INT32_MIN ends its polygon properly but decodes as ~INT32_MIN, control
    // point 2147483647.
    const std::tuple<std::string, ImportErrorKind, std::string> cases[] = {
        {"", UnsupportedFormat, "ASCII FBX files are not supported; re-export as binary FBX"},
        {"; FBX 7.5.0 project file\r\n", UnsupportedFormat, "ASCII FBX"},
        {std::string(empty).replace(22, 1, "\1"), UnsupportedFormat, "Big-endian FBX files are not supported"},
        {encode({}, 7000), UnsupportedFormat, "FBX version 7000 is not supported; expected 7100 or newer"},
        {"\xFF", ParseFailed, "Invalid FBX header"},
        {empty.substr(0, 26), ParseFailed, "FBX file is truncated"},
        {empty.substr(0, 60), ParseFailed, "Unexpected end of FBX data"},
        {encode({{"A", {1}}}).replace(31, 4, "\xFF\xFF\xFF\x7F").substr(0, 46), ParseFailed, "Unexpected end of FBX"},
        {encode({{"A", {1}}}).replace(27, 1, "\x29"), ParseFailed, "for element 'A' (expected 41, got 46)"},
        {encode({nested(65)}), ParseFailed, "FBX node nesting exceeds the supported depth of 64"},
        {encode({nested(64)}, 7500), ParseFailed, "FBX missing Objects section"},
        {encode({{"Objects"}}), ParseFailed, "FBX missing Connections section"},
        {with_object({"Model", {"name"}}), ParseFailed, "FBX object missing int64 id"},
        {with_value({'\xE9', ""}), ParseFailed, "Unsupported FBX property type 'é'"},
        {with_value(array('f', 1, 2, "")), ParseFailed, "Unsupported FBX array encoding 2"},
        {with_value(array('f', 100, 1, zlib_stream(std::string(99, 'x')))), ParseFailed, "fewer bytes than expected"},
        {with_value(array('d', UINT32_MAX, 1, zlib_stream("x"))), ParseFailed, "fewer bytes than expected"},
        {with_value(array('f', 1, 1, "not zlib")), ParseFailed, "corrupt deflate stream"},
        {with_geometry(ints({0}), ints({~0})), ParseFailed, "FBX Geometry Vertices has unsupported data type"},
        {with_geometry(triangle, triangle), ParseFailed, "FBX PolygonVertexIndex has unsupported data type"},
        {with_geometry(triangle, ints({0, 1, 2})), ParseFailed, "missing its terminating negative index"},
        {with_geometry(triangle, ints({0, 1, INT32_MIN})), ParseFailed, "FBX polygon references missing control point"},
    };
    // The message doubles as the label of a failed case. The assertion on the result ends the test
    // if an import succeeds, since there is then no error to look at.
    for (const auto& [bytes, kind, message] : cases) {
        const auto model = import_bytes(bytes);
        ASSERT_FALSE(model) << message;
        EXPECT_EQ(model.error().kind, kind) << message;
        EXPECT_THAT(model.error().message, HasSubstr(message));
    }
}

TEST(Fbx, InflatesAnArrayNoFurtherThanItsCount) {
    // Six indexes, two whole triangles, are compressed, but the array below declares a count of 3.
    // Only the first triangle may come out, so the summary has one face and not two.
    const auto two_triangles = zlib_stream(binary(0, 1, ~2, 2, 1, ~0));
    const auto bytes = with_geometry(doubles({0, 0, 0, 1, 0, 0, 0, 1, 0}), array('i', 3, 1, two_triangles));
    EXPECT_EQ(must(import_bytes(bytes)).summary.faces, 1u);
}

TEST(Fbx, ReadsAFileWhoseArraysLetTheirBytesGoAsTheyAreDecoded) {
    // Lists many pages long, stored and compressed, between texts that share their first and last pages; the two
    // smaller ones decode beside the large one.
    std::vector<double> reals(20'000), large(2'200'000);
    std::vector<std::int32_t> integers(12'000);
    for (std::size_t i = 0; i < reals.size(); ++i) reals[i] = 0.1 * double(i);
    for (std::size_t i = 0; i < integers.size(); ++i) integers[i] = std::int32_t(i) * 7;
    for (std::size_t i = 0; i < large.size(); ++i) large[i] = 1e-3 * double(i % 977) + double(i);
    const auto compressed = [](const auto& values) { return zlib_stream(std::string(as_text(bytes_of(values)))); };
    // Edges holds data that cannot be inflated. Reading the document for an import must pass over
    // it and give an empty list; decoding it would fail the whole read.
    auto file = encode({{"Before", {"first text"}},
                        {"Reals", {doubles(reals), "between"}},
                        {"Integers", {array('i', integers.size(), 1, compressed(integers)), "after"}},
                        {"Large", {array('d', large.size(), 1, compressed(large))}},
                        {"Edges", {array('i', 4, 1, "not zlib")}}});
    const auto version = fbx::read_fbx_version(as_bytes(file));
    ASSERT_TRUE(version);

    fbx::ExpansionBudget budget(file.size());
    auto document = must(fbx::read_fbx_document(as_bytes(file), *version, budget, fbx::DocumentForm::ForImport));
    // From here on the document must not lean on the buffer it was read from. Filling that buffer
    // with zeros at its old size keeps the memory valid, so a text still pointing into it would
    // show up as a wrong value.
    fbx::keep_own_bytes(document);
    file.assign(file.size(), '\0');
    EXPECT_EQ(fbx::child_text(document.root, "Before"), "first text");
    const auto* between = fbx::find_child(document.root, "Reals");
    const auto* after = fbx::find_child(document.root, "Integers");
    ASSERT_TRUE(between && after);
    EXPECT_EQ(fbx::property_as_str(*between, 1), "between");
    EXPECT_EQ(fbx::property_as_str(*after, 1), "after");

    const auto read_reals = fbx::child_real_array(document.root, "Reals");
    ASSERT_TRUE(read_reals);
    ASSERT_EQ(read_reals->size(), reals.size());
    // Every 997th value is compared, up to index 19,940; the last one, 19,999, is not on that
    // stride and gets a check of its own.
    for (std::size_t i = 0; i < reals.size(); i += 997) EXPECT_EQ((*read_reals)[i], float(reals[i])) << i;
    EXPECT_EQ((*read_reals)[reals.size() - 1], float(reals.back()));
    EXPECT_THAT(fbx::child_i32_array(document.root, "Integers").value(), testing::ElementsAreArray(integers));
    const auto read_large = fbx::child_real_array(document.root, "Large").value();
    ASSERT_EQ(read_large.size(), large.size());
    // Matches are counted and compared once, so a broken decoder reports one wrong number rather
    // than up to 2.2 million failures.
    std::size_t narrowed = 0;
    for (std::size_t i = 0; i < large.size(); ++i) narrowed += read_large[i] == float(large[i]);
    EXPECT_EQ(narrowed, large.size());
    EXPECT_TRUE(fbx::child_i32_array(document.root, "Edges").value().empty()) << "an import reads no edges";
}

TEST(Fbx, RefusesFilesThatUnfoldWithoutBound) {
    Scene layers;
    // One polygon of 20,000 corners, the last written as ~1 to close it. Under 2,000 UV layers
    // mapped AllSame, each with an empty array, that asks for 40 million corner values from a
    // small file.
    std::vector<std::int32_t> polygon(20'000, 0);
    polygon.back() = ~1;
    layers.add_mesh(1, polygon, Records(2'000, layer("LayerElementUV", "AllSame", "Direct", {{"UV", {floats({})}}})));
    EXPECT_THAT(import_bytes(layers.bytes()).error().message, HasSubstr("expands to more than"));

    Scene shared_children;
    // Each Model is linked twice below the one before it, so the number of paths doubles at every
    // level. A tree with a node for each path would hold 2^40 - 1 nodes, about a million million,
    // out of 40 objects.
    for (int id = 1; id <= 40; ++id) {
        shared_children.add("Model", id, "", "Null");
        for (int copy = 0; copy < 2; ++copy) shared_children.connect(id + 1, id);
    }
    EXPECT_THAT(import_bytes(shared_children.bytes()).error().message, HasSubstr("too large"));
}

TEST(Fbx, ExpandsEveryLayerOverTheTrianglesOfEachMaterialSlot) {
    Scene scene;
    // A line, which still takes its polygon and corner numbers, then a quad and a triangle.
    scene.add_mesh(
        7, {0, ~9, 0, 1, 2, ~3, 2, 1, ~0},
        {layer("LayerElementMaterial", "ByPolygon", "IndexToDirect", {{"Materials", {ints({0, 1, 0})}}}),
         layer("LayerElementNormal", "ByPolygon", "IndexToDirect",
               {{"Normals", {doubles({3, 3, 0})}}, {"NormalIndex", {ints({0, -1, 5})}}}),
         layer("LayerElementColor", "ByVertice", "Direct", {{"Colors", {floats({1, 0, 0, 0, 1, 0, 7})}}}),
         layer("LayerElementUV", "ByVertice", "IndexToDirect",
               {{"UV", {floats({0.5f, 0, 1, 1})}}, {"UVIndex", {ints({1, 1, 0, 1})}}}),
         layer("LayerElementUV", "ByPolygonVertex", "Direct", {{"UV", {floats({9, 9, 9, 9, 0.5f, 0.25f})}}})});
    // The geometric transform is applied to the mesh itself: control point (1, 0, 0) ends up at
    // (2, 0, 10).
    scene.add("Model", 1, "", "Mesh",
              {properties({property("GeometricScaling", {2, 1, 1}), property("GeometricTranslation", {0, 0, 10})})});
    scene.add("Material", 3, "", "");
    scene.add("Material", 2, "", "");
    for (const int child : {7, 3}) scene.connect(child, 1);
    // The polygons are read from the file again when they are asked for.
    const test::TempDir folder;
    const auto model = must(import_bytes(scene.bytes(), folder));

    // Primitives stand in the order of their slots, not of the polygons: slot 0 with the triangle
    // comes first although the quad precedes it in the file.
    ASSERT_EQ(model.scene.meshes.at(0).primitives.size(), 2u);
    EXPECT_EQ(model.scene.meshes[0].name, "FBX Geometry 7");
    const auto& triangle = model.scene.meshes[0].primitives[0];
    const auto& quad = model.scene.meshes[0].primitives[1];
    EXPECT_EQ(quad.material, 1u);
    EXPECT_THAT(quad.positions, ElementsAre(Vec3(0, 0, 10), Vec3(2, 0, 10), Vec3(2, 1, 10), Vec3(0, 0, 10),
                                            Vec3(2, 1, 10), Vec3(0, 1, 10)));
    EXPECT_FALSE(quad.indices) << "every corner is its own vertex";
    // Bit i marks the edge opposite corner i of a triangle as an edge of the polygon. The quad is
    // cut into (0, 1, 2) and (0, 2, 3). In the first the diagonal lies opposite corner 1, leaving
    // bits 0 and 2, which is 5; in the second it lies opposite corner 2, leaving bits 0 and 1,
    // which is 3. A whole triangle has all three, 7.
    EXPECT_THAT(quad.polygon_edge_flags, ElementsAre(5, 3));
    EXPECT_THAT(triangle.polygon_edge_flags, ElementsAre(7));
    // A normal goes through the inverse of the scale: (3, 3, 0) under a scale of (2, 1, 1) becomes
    // (1.5, 3, 0), in the direction (1, 2, 0). The quad's index of -1 still takes the first
    // normal.
    EXPECT_THAT(quad.normals[0], IsNear(glm::normalize(Vec3(1, 2, 0))));
    // Index 5 is past the only normal, so the normal comes from the winding: corners 2, 1, 0 run
    // clockwise seen from +Z and face -Z.
    EXPECT_EQ(triangle.normals[0], Vec3(0, 0, -1));
    // The seven floats are read in threes with an alpha of 1. Control points 0 and 1 get whole
    // colours, and control point 2, left with the lone 7, falls back to the grey of 0.8.
    EXPECT_THAT(triangle.colors, ElementsAre(Vec4(0.8f, 0.8f, 0.8f, 1), Vec4(0, 1, 0, 1), Vec4(1, 0, 0, 1)));
    // Laid out by control point, the first set gives the quad's corners 0, 1, 2 and 0, 2, 3 its values 1, 1, 0 and 1.
    ASSERT_EQ(quad.uv_sets.size(), 2u);
    EXPECT_THAT(quad.uv_sets[0],
                ElementsAre(Vec2(1, 0), Vec2(1, 0), Vec2(0.5f, 1), Vec2(1, 0), Vec2(0.5f, 1), Vec2(1, 0)));
    // V is flipped on import: corner 2 of the file holds (0.5, 0.25) and becomes (0.5, 0.75). The
    // next corner has no stored value and gets plain zero, without the flip.
    EXPECT_EQ(quad.uv_sets[1][0], Vec2(0.5f, 0.75f));
    EXPECT_EQ(quad.uv_sets[1][1], Vec2(0.0f));

    const auto& summary = model.summary;
    // Faces are counted after cutting: two triangles from the quad and one from the triangle make
    // 3, with 9 corners. The line adds nothing, and the quad is also counted as a quad.
    EXPECT_EQ(std::tuple(summary.vertices, summary.faces, summary.tri_faces, summary.quad_faces, summary.uv_sets),
              std::tuple(9u, 3u, 3u, 1u, 2u));
    // The triangle's slot 0 is Material 3, the only one linked to the Model. It stands at index 1,
    // behind Material 2, though it was added first; no polygon uses Material 2, so index 0 has no
    // vertex colours.
    EXPECT_THAT(summary.material_vertex_colors, ElementsAre(false, true));
    EXPECT_EQ(model.diagnostic_mesh().indices.size(), 9u);
    const auto polygons = model.polygon_meshes().at(0);
    // These are the polygons before cutting, in file order and by control point, with the closing
    // index decoded from its ~ form. The line is left out here too.
    EXPECT_THAT(polygons.polygons, ElementsAre(ElementsAre(0, 1, 2, 3), ElementsAre(2, 1, 0)));
    EXPECT_EQ(polygons.normals_mapping, "ByPolygon");
    // The length is that of the normal as stored, before scaling or normalizing: the root of 9 +
    // 9.
    EXPECT_THAT(polygons.normal_lengths, ElementsAre(std::sqrt(18.0f)));

    // The import does not keep the file, and reads no other file in its place.
    EXPECT_THAT(must(model.raw_json()), HasSubstr("PolygonVertexIndex"));
    folder.write("model.fbx", scene.bytes() + "more");
    EXPECT_THAT(model.raw_json().error().message, HasSubstr("has changed since it was read"));
    EXPECT_TRUE(model.polygon_meshes().empty());
}

TEST(Fbx, CutsManyPolygonsIntoTheirSlotsInTheirOrder) {
    // Enough polygons of two to five corners to be cut in parts, each on control points of its own round a circle at
    // the height of its number, in rows of slots of different lengths.
    constexpr int polygon_count = 30'000;
    const auto arity = [](int polygon) { return 2 + polygon % 4; };
    // The slot changes every 7 polygons and the pattern shifts at every 1,000, so runs are cut
    // short there. For instance polygon 999 has (142 + 0) % 3 = 1 and polygon 1000 has (142 + 1) %
    // 3 = 2.
    const auto slot = [](int polygon) { return (polygon / 7 + polygon / 1000) % 3; };
    // The height is the polygon's number and the angle tells the corner, so a position alone shows
    // which corner of which polygon was drawn.
    const auto point = [&](int polygon, int corner) {
        const double angle = 2 * std::numbers::pi * corner / arity(polygon);
        return std::array{std::cos(angle), std::sin(angle), double(polygon)};
    };
    std::vector<double> points, normals;
    std::vector<std::int32_t> polygons, slots;
    for (int polygon = 0; polygon < polygon_count; ++polygon) {
        for (int corner = 0; corner < arity(polygon); ++corner) {
            const auto at = std::int32_t(polygons.size());
            // A corner's control point has the same number as the corner, so no two corners share
            // one. The last corner of each polygon is stored as ~at, which is negative even for 0
            // and so closes the polygon.
            polygons.push_back(corner + 1 == arity(polygon) ? ~at : at);
            const auto at_corner = point(polygon, corner);
            points.insert(points.end(), at_corner.begin(), at_corner.end());
            normals.insert(normals.end(), {0, 0, 1});
        }
        slots.push_back(slot(polygon));
    }
    Scene scene;
    scene.add("Geometry", 7, "", "Mesh",
              {{"Vertices", {doubles(points)}},
               {"PolygonVertexIndex", {ints(polygons)}},
               layer("LayerElementNormal", "ByPolygonVertex", "Direct", {{"Normals", {doubles(normals)}}}),
               layer("LayerElementMaterial", "ByPolygon", "IndexToDirect", {{"Materials", {ints(slots)}}})});
    scene.add("Model", 1, "", "Mesh");
    scene.add("Material", 2, "", "");
    // Only one Material is linked, yet the slots run from 0 to 2. The checks below expect three
    // primitives, each bearing the number of its slot as its material.
    for (const int child : {7, 2}) scene.connect(child, 1);
    const auto model = import_scene(scene);

    const auto& primitives = model.scene.meshes.at(0).primitives;
    ASSERT_EQ(primitives.size(), 3u);
    for (const auto& primitive : primitives) {
        SCOPED_TRACE(primitive.material.value());
        std::vector<Vec3> fans;
        // Rebuilds what the slot should draw: its polygons in file order, each as a fan from its
        // corner 0. A pentagon gives (0, 1, 2), (0, 2, 3) and (0, 3, 4); a line never enters the
        // corner loop and gives nothing.
        for (int polygon = 0; polygon < polygon_count; ++polygon) {
            if (std::size_t(slot(polygon)) != primitive.material) continue;
            for (int corner = 2; corner < arity(polygon); ++corner) {
                for (const int fan_corner : {0, corner - 1, corner}) {
                    const auto [x, y, z] = point(polygon, fan_corner);
                    fans.emplace_back(float(x), float(y), float(z));
                }
            }
        }
        ASSERT_TRUE(primitive.indices);
        std::vector<Vec3> drawn;
        // Positions are looked up through the indices, so the comparison covers the triangles in
        // their drawn order and does not depend on how vertices are stored or shared.
        for (const auto index : *primitive.indices) drawn.push_back(primitive.positions[index]);
        // Comparing inside EXPECT_TRUE keeps a failure from printing both long lists.
        EXPECT_TRUE(drawn == fans);
    }
    const auto& summary = model.summary;
    // Each run of four polygons has 2, 3, 4 and 5 corners and gives 0 + 1 + 2 + 3 = 6 triangles,
    // so 7,500 runs give 45,000 faces.
    EXPECT_EQ(std::tuple(summary.quad_faces, summary.ngon_faces, summary.faces),
              std::tuple(polygon_count / 4u, polygon_count / 4u, polygon_count / 4u * 6));
}

TEST(Fbx, PlacesASharedMeshByTheGeometricTransformOfEachModel) {
    Scene scene;
    scene.add_mesh(5);
    // Models 2 and 4 have the same height, and Model 3 has none. The four placements therefore
    // need three versions of the Geometry: moved by 2, moved by 3 and unmoved.
    for (const auto& [id, height] : {std::pair(1, 2), {2, 3}, {3, 0}, {4, 3}}) {
        scene.add("Model", id, "", "Mesh", {properties({property("GeometricTranslation", Vec3(0, 0, height))})});
        scene.connect(5, id);
    }
    const auto model = import_scene(scene);

    std::vector<float> heights;
    for (const auto& node : model.scene.nodes) {
        heights.push_back(model.scene.meshes.at(node.meshes.at(0)).primitives.at(0).positions[0].z);
    }
    EXPECT_THAT(heights, ElementsAre(2, 3, 0, 3));
    EXPECT_EQ(model.scene.meshes.size(), 3u) << "the two Models that place it alike share it";
    // The summary counts the Geometry once, not once for each of the three meshes made from it.
    EXPECT_EQ(model.summary.vertices, 3u);
}

TEST(Fbx, TakesAxesAndUnitFromTheGlobalSettings) {
    // Each case gives the settings, the text that names the axes, where the point (1, 2, 3) lands,
    // and the up axis. Without settings Y is up and the unit is a hundredth: the point's y of 2
    // becomes a z of 0.02. With Z up and a unit factor of 100 the two agree with the target and
    // the point stays put. A negative up sign turns that z to -0.02. CoordAxis 5 names no axis, so
    // the text shows a question mark.
    const std::tuple<Records, std::string, Vec3, Vec3> cases[] = {
        {{}, "Up: +Y | Front: -Z | Coord: +X", {0.01f, -0.03f, 0.02f}, {0, 1, 0}},
        {{property("UpAxis", 2), property("FrontAxis", 1), property("UnitScaleFactor", 100)},
         "Up: +Z | Front: -Y | Coord: +X",
         {1, 2, 3},
         {0, 0, 1}},
        {{property("UpAxisSign", -1), property("FrontAxisSign", 1), property("CoordAxis", 5)},
         "Up: -Y | Front: +Z | Coord: +?",
         {0.01f, -0.03f, -0.02f},
         {0, -1, 0}},
    };
    for (const auto& [settings, text, placed, up] : cases) {
        const auto model = import_scene({settings});
        EXPECT_EQ(model.summary.axis_system, text);
        EXPECT_THAT(transform_point(model.scene.source_axis, {1, 2, 3}), IsNear(placed)) << text;
        EXPECT_EQ(model.up_axis, up) << text;
    }
}

TEST(Fbx, ComposesRotationsInTheirOrder) {
    const auto turn = property("Lcl Rotation", {0, 90, 90});
    const auto active = property("RotationActive", 1);
    // The X axis tells the orders apart. Under (0, 90, 90), turning about Y first takes it to -Z,
    // where the turn about Z leaves it; turning about Z first takes it to Y, where the turn about
    // Y leaves it. PreRotation keeps the order X, Y, Z even when RotationOrder is 5. PostRotation
    // acts as its inverse, so 90 degrees about Z sends X to -Y.
    const std::pair<Records, Vec3> x_axis_goes_to[] = {
        {{turn}, {0, 0, -1}},
        {{turn, active, property("RotationOrder", 6)}, {0, 1, 0}},
        {{active, property("PreRotation", {0, 90, 90}), property("RotationOrder", 5)}, {0, 0, -1}},
        {{active, property("PostRotation", {0, 0, 90})}, {0, -1, 0}},
        // An inactive rotation turns by Lcl Rotation alone, in the order X, Y, Z.
        {{turn, property("RotationOrder", 5), property("PreRotation", {0, 0, 90})}, {0, 0, -1}},
        {{turn, active, property("RotationSpaceForLimitOnly", 1), property("RotationOrder", 5)}, {0, 0, -1}},
        {{property("RotationActive", 0), property("PostRotation", {0, 0, 90})}, {1, 0, 0}},
        // A part is hidden by a scale of zero, which stays zero; the later of two entries counts.
        {{property("Lcl Scaling", {5, 5, 5}), property("Lcl Scaling", {1e-9, 2, 2})}, {1e-9, 0, 0}},
    };
    for (const auto& [entries, expected] : x_axis_goes_to) {
        Scene scene;
        scene.add("Model", 1, "", "Null", {properties(entries)});
        // The first column of the local matrix is the image of the X axis, including its scale.
        EXPECT_THAT(Vec3(import_scene(scene).scene.nodes.at(0).local_matrix[0]), IsNear(expected));
    }
}

TEST(Fbx, OrdersNodesByIdAndCutsCyclesOutOfTheTree) {
    Scene scene;
    scene.add("Model", 300, "B", "LimbNode");
    scene.add("Model", -5, "R", "Null");
    scene.add("Model", 12, "A", "Mesh");
    scene.add_mesh(20);
    // The links make a cycle between 12 and 300, hang 12 below -5 as well, link Geometry 20 to 12
    // twice, and name an object 99 that does not exist.
    for (const auto& [child, parent] : {std::pair(12, 300), {300, 12}, {12, -5}, {20, 12}, {20, 12}, {99, 12}}) {
        scene.connect(child, parent);
    }
    const auto model = import_scene(scene);
    // Nodes are sorted by id, so R (-5) is 0, A (12) is 1 and B (300) is 2. Only R is a root.
    EXPECT_THAT(model.scene.root_nodes, ElementsAre(0));
    EXPECT_THAT(model.scene.nodes[1].meshes, ElementsAre(0, 0));
    EXPECT_TRUE(model.scene.nodes[2].is_joint);
    EXPECT_EQ(model.scene.meshes[0].primitives[0].material, std::nullopt);
    const auto& a = model.summary.hierarchy.at(0).children.at(0);
    // The scene keeps both links to the Geometry, while the summary's tree names a mesh once per
    // node.
    EXPECT_THAT(a.meshes, ElementsAre(0));
    EXPECT_EQ(a.children.at(0).name, "B");
    // The tree runs from R to A to B and stops: A is already above B, and listing it again would
    // go on without end.
    EXPECT_TRUE(a.children[0].children.empty());

    Scene without_models;
    without_models.add_mesh(1);
    // A Geometry without a Model still gets a node, as it would otherwise not appear in the scene.
    EXPECT_THAT(import_scene(without_models).scene.nodes.at(0).meshes, ElementsAre(0));
}

TEST(Fbx, MapsMaterialPropertiesOntoPbrFactors) {
    // Each case gives the entries, the base colour with its alpha, and the metallic and roughness
    // factors. A BaseColor that is a single number is passed over for DiffuseColor.
    // TransparencyFactor 0.25 gives alpha 0.75, but Opacity goes before it and is held to at most
    // 1. The Shininess results fit 1 - sqrt(s) / 10: 25 gives 0.5, and 400 would give -1 and ends
    // at 0. A stored roughness goes before Shininess.
    const std::tuple<Records, Vec4, Vec2> cases[] = {
        {{}, Vec4(1), {0, 1}},
        {{property("BaseColor", 1), property("DiffuseColor", {1, 0, 0}), property("TransparencyFactor", 0.25)},
         {1, 0, 0, 0.75f},
         {0, 1}},
        {{property("Opacity", 1.7), property("TransparencyFactor", 0.9), property("Shininess", 25)},
         Vec4(1),
         {0, 0.5f}},
        {{property("Maya|metalness", 1), property("Maya|specularRoughness", 0.25), property("Shininess", 64)},
         Vec4(1),
         {1, 0.25f}},
        {{property("ReflectionFactor", Vec3(1)), property("Maya|metalness", 1), property("Shininess", 400)},
         Vec4(1),
         {0, 0}},
    };
    for (const auto& [entries, color, metallic_roughness] : cases) {
        Scene scene;
        scene.add("Material", 1, "", "", {properties(entries)});
        const auto material = import_scene(scene).scene.materials.at(0);
        EXPECT_EQ(material.base_color_factor, color);
        EXPECT_EQ(Vec2(material.metallic_factor, material.roughness_factor), metallic_roughness);
        EXPECT_EQ(material.alpha_mode, color.a < 1 ? AlphaMode::Blend : AlphaMode::Opaque);
    }
}

TEST(Fbx, FindsTexturesInVideosAndFilesAndKeepsEqualOnesOnce) {
    const test::TempDir folder;
    const auto wood = folder.write("tex/wood.png", png(1));
    Scene scene;
    scene.add("Material", 1, "", "");
    const auto add_texture = [&](int id, const char* role, Records children) {
        scene.add("Texture", id, "", "", std::move(children));
        scene.connect(id, 1, role);
    };
    // The content is not a picture, so the file name is used. Its leading backslash does not make
    // it a path from the root: it is found below the model's folder.
    add_texture(10, "DiffuseColor", {{"Content", {"no image"}}, {"RelativeFilename", {"\\tex\\wood.png"}}});
    // These bytes equal those of wood.png, so no second texture is made and both roles point to
    // texture 0.
    add_texture(11, "Roughness", {{"Content", {png(1)}}});
    add_texture(12, "NormalMap", {{"FileName", {"./Maps/Bump.PNG"}}});
    // The Video is not linked to Texture 12; they are matched by file name, with slashes and
    // letter case set aside. The embedded picture then takes its key from the Video's id, 20.
    scene.add("Video", 20, "", "Clip", {{"Filename", {".\\maps\\bump.png"}}, {"Content", {png(2)}}});
    add_texture(13, "TransparencyFactor", {{"FileName", {"/" + wood}}});
    const auto leaf = folder.write("Textures/leaf.png", png(3));
    add_texture(14, "EmissiveColor",
                {{"RelativeFilename", {"..\\art\\leaf.png"}}, {"FileName", {"C:\\art\\leaf.png"}}});
    const auto model = must(import_bytes(scene.bytes(), folder));

    ASSERT_EQ(model.scene.textures.size(), 3u);
    EXPECT_EQ(model.scene.textures[0].key, wood);
    EXPECT_EQ(model.scene.textures[1].key, "fbx_embedded_20");
    const auto& material = model.scene.materials[0];
    EXPECT_EQ(material.base_color_texture, 0u);
    EXPECT_EQ(material.metallic_roughness_texture, 0u);
    EXPECT_EQ(material.normal_texture, 1u);
    EXPECT_EQ(material.opacity_texture, std::nullopt) << "a path that starts with // is on the network";
    // The link itself is recorded even though no picture was loaded for it, and it is enough to
    // make the material blend.
    EXPECT_TRUE(material.texture_connected.opacity);
    EXPECT_EQ(material.alpha_mode, AlphaMode::Blend);
    EXPECT_EQ(model.scene.textures[2].key, leaf) << "found beside the model that names another machine's folder";
    EXPECT_EQ(material.emissive_texture, 2u);
    // This counts the five Texture objects, not the three pictures that were kept.
    EXPECT_EQ(model.summary.texture_count, 5u);
    EXPECT_EQ(model.summary.has_embedded_media, true);
}

TEST(Fbx, DrawsALayeredTextureAsItsFirstLayer) {
    const test::TempDir folder;
    const auto checker = folder.write("textures/checkerboard_diffuse.png", png(1));
    // The second layer's picture exists as well, so taking the wrong layer would give another
    // texture rather than none.
    folder.write("dirt.png", png(2));
    Scene scene;
    scene.add("Material", 1, "", "");
    scene.add("LayeredTexture", 30, "", "");
    scene.connect(30, 1, "DiffuseColor");
    scene.add("Texture", 31, "", "", {{"FileName", {"D:\\art\\sausage\\textures\\checkerboard_diffuse.png"}}});
    scene.add("Texture", 32, "", "", {{"FileName", {"D:\\art\\dirt.png"}}});
    scene.add("Texture", 33, "", "", {{"FileName", {"missing.png"}}});
    for (const int layer : {31, 32}) scene.connect(layer, 30);
    scene.add("LayeredTexture", 40, "", "");
    scene.connect(40, 1, "NormalMap");
    // The only layer names a file that is not there. The material must report that a normal map is
    // connected, yet have no texture for it.
    scene.connect(33, 40);
    const auto model = must(import_bytes(scene.bytes(), folder));

    const auto& material = model.scene.materials.at(0);
    ASSERT_TRUE(material.base_color_texture);
    EXPECT_EQ(model.scene.textures.at(*material.base_color_texture).key, checker);
    EXPECT_EQ(material.normal_texture, std::nullopt);
    EXPECT_TRUE(material.texture_connected.normal);
}

TEST(Fbx, OrdersJointsByDepthAndKeepsTheFourStrongest) {
    Scene scene;
    scene.add_mesh(1);
    scene.add("Deformer", 2, "", "Skin");
    scene.connect(2, 1);
    // A chain from 16 down to 10, in which 13 is no joint.
    const double weights[] = {1, 2, 4, 0, -1, 1, 0.5};
    for (int i = 0; i < 7; ++i) {
        scene.add("Model", 10 + i, "", "LimbNode");
        scene.connect(10 + i, 11 + i);
        if (i == 3) continue;
        // There are three indexes but two weights: control point 0 gets the Model's weight, 99 is
        // not in the mesh, and 1 is left without a weight. TransformLink is a plain move by 3
        // along X, held in the last four numbers.
        scene.add_cluster(20 + i, 2, 10 + i,
                          {{"Indexes", {ints({0, 99, 1})}},
                           {"Weights", {doubles({weights[i], 1})}},
                           {"TransformLink", {doubles({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 3, 0, 0, 1})}}});
    }
    const auto model = import_scene(scene);

    const auto& skin = model.scene.skins.at(0);
    EXPECT_EQ(skin.name, "Skin 0");
    // Nodes follow the ids, so Model 10 is node 0 and the root, Model 16, is node 6. Parents come
    // before their children, and node 3 is missing.
    EXPECT_THAT(skin.joints, ElementsAre(6, 5, 4, 2, 1, 0));
    EXPECT_EQ(skin.joint_transforms[0].parent_joint, std::nullopt);
    // Joint 3 is node 2, whose parent, node 3, is no joint. The search goes on upwards to node 4,
    // which is joint 2.
    EXPECT_EQ(skin.joint_transforms[3].parent_joint, 2u);
    EXPECT_EQ(skin.inverse_bind_matrices->at(0), translation_matrix({-3, 0, 0}));
    const auto& primitive = model.scene.meshes[0].primitives[0];
    // In joint order the weights are 0.5, 1, -1, 4, 2, 1. The four largest are 4, 2, 1 and 1, at
    // joints 3, 4, 1 and 5, the equal ones in joint order. Their sum is 8, which gives 0.5, 0.25,
    // 0.125 and 0.125.
    EXPECT_EQ(primitive.joints[0], UVec4(3, 4, 1, 5));
    EXPECT_EQ(primitive.weights[0], Vec4(0.5f, 0.25f, 0.125f, 0.125f));
    EXPECT_EQ(primitive.weights[1], Vec4(0.0f));
}

TEST(Fbx, AnAxisWithoutACurveKeepsTheCurveNodesValueOrTheModels) {
    Scene scene;
    scene.add("Model", 1, "", "Null", {properties({property("Lcl Translation", {1, 2, 3})})});
    scene.add_take(10);
    scene.add_curve_node(20, 11, 1, "Lcl Translation", {property("d|Y", 7)});
    // Three times but only two values: the key at 9 has no value and is dropped, which also keeps
    // it out of the duration.
    scene.add_curve(21, 20, "d|X", {-1, 2, 9}, {4, 5});
    scene.add_curve_node(30, 11, 1, "Lcl Scaling");
    scene.add_curve(31, 30, "d|Z", {0}, {2});
    const auto model = import_scene(scene);

    const auto& channels = model.scene.animations.at(0).channels;
    // X comes from the curve, Y from the curve node's own d|Y of 7, and Z from the Model's
    // translation of 3.
    EXPECT_THAT(channels.at(0).values, ElementsAre(Vec4(4, 7, 3, 0), Vec4(5, 7, 3, 0)));
    // The Model has no Lcl Scaling, so the axes without a curve take a scale of 1, not 0.
    EXPECT_THAT(channels.at(1).values, ElementsAre(Vec4(1, 1, 2, 0)));
    const auto& clip = model.summary.clips.at(0);
    // Without a start of its own the take begins at its first key, at -1 s.
    EXPECT_EQ(std::tuple(clip.name, clip.channel_count, clip.target_node_count, clip.duration),
              std::tuple("Animation 0", 2u, 1u, 3.0f));
}

TEST(Fbx, EvaluatesACurveAtTheKeysOfTheOtherAxes) {
    // Two 16-bit numbers of 10000 are packed into the bits of one float. bit_cast keeps those
    // bits, where a numeric conversion would change them.
    const auto weighted = std::bit_cast<float>(10000 << 16 | 10000);
    // Each case gives the flags of the third key, its attribute data and the value at a quarter of
    // the way from 0 to 8. For the automatic curve the slopes are (0 + 8) / 2 = 4 and 8, so the
    // value is 4 * 0.140625 + 8 * 0.15625 - 8 * 0.046875 = 1.4375.
    const std::tuple<int, std::vector<float>, float> value_a_quarter_from_0_to_8[] = {
        {IsLinear, {}, 2},
        {IsConstant, {}, 0},
        {IsConstant | TakesNextValue, {}, 8},
        // Automatic: the mean of the secants at the inner key, and the secant at the last.
        {IsCubic, {}, 1.4375f},
        // User slopes as stored: the right one of this key and the left one of the next.
        {IsCubic | HasUserTangents, {0, 9}, 0.828125f},
        {IsCubic | HasUserTangents | HasBrokenTangents, {0, 16}, 0.5f},
        {IsCubic | HasUserTangents | HasRightWeight | HasNextWeight, {0, 0, weighted}, 0.2380f},
    };
    for (const auto& [flags, data, expected] : value_a_quarter_from_0_to_8) {
        Scene scene;
        scene.add("Model", 1, "", "Null");
        scene.add_take(10);
        scene.add_curve_node(20, 11, 1, "Lcl Translation");
        // The first two keys share a constant attribute.
        auto all_data = data;
        // Each attribute owns four floats, so four zeros stand in for the first one and the data
        // under test starts at the second. The counts of 2 and 2 give the flags under test to the
        // last two keys.
        all_data.insert(all_data.begin(), 4, 0.0f);
        scene.add_curve(21, 20, "d|X", {-2, -1, 0, 1}, {0, 0, 0, 8},
                        {{"KeyAttrFlags", {ints({IsConstant, flags})}},
                         {"KeyAttrRefCount", {ints({2, 2})}},
                         {"KeyAttrDataFloat", {floats(all_data)}}});
        scene.add_curve(22, 20, "d|Y", {0.25, 1.0000005}, {0, 0});
        const auto channel = import_scene(scene).scene.animations.at(0).channels.at(0);
        // The take starts at the first key, -2, which becomes 0. The Y curve adds a time at 2.25,
        // while its key at 1.0000005 falls together with the X key at 1 instead of adding a sixth
        // time.
        ASSERT_THAT(channel.key_times, ElementsAre(0, 1, 2, 2.25f, 3));
        EXPECT_NEAR(channel.values[3].x, expected, 1e-3f) << flags;
    }
}

/// A take whose one layer moves a Model along X by a curve with keys at 0, 1 and 3 seconds, with one attribute for all
/// keys or one to a key. Its value at the time.
float curve_value(std::vector<float> values, std::vector<int> flags, std::vector<float> data, float seconds) {
    Scene scene;
    scene.add("Model", 1, "", "Null");
    scene.add_take(10);
    scene.add_curve_node(20, 11, 1, "Lcl Translation");
    // Pads the data to four floats for each attribute, so a case need list only the leading values
    // that matter.
    data.resize(4 * flags.size());
    // The run lengths must add up to the three keys: one attribute covers all of them, otherwise
    // there must be three with one key each.
    const auto run_lengths = flags.size() == 1 ? std::vector{3} : std::vector(flags.size(), 1);
    scene.add_curve(21, 20, "d|X", {0, 1, 3}, values,
                    {{"KeyAttrFlags", {ints(flags)}},
                     {"KeyAttrRefCount", {ints(run_lengths)}},
                     {"KeyAttrDataFloat", {floats(data)}}});
    const auto model = import_scene(scene);
    // The track is evaluated rather than the stored keys, as these times lie between the keys.
    return evaluate_track(*model.scene.animations.at(0).channels.at(0).track, seconds).x;
}

TEST(Fbx, SolvesTheSlopesThatACurveLeavesToItsKeys) {
    // Between the first two keys a curve from 0 to 4 is 2.5 - S / 8 halfway, where S is the slope at the middle key
    // and the first key's own slope is the secant, 4.
    struct Case {
        const char* what;
        std::vector<float> values;
        std::vector<int> flags;
        std::vector<float> data;
        float seconds, expected;
    };
    // Keys lie at 0, 1 and 3 s, so values 0, 4, 6 have secants of 4 and 1. Biased: S lies halfway
    // from 2.5 to 1, at 1.75, and 2.5 - 1.75 / 8 = 2.28125. Progressively clamped: the first slope
    // is 0, which leaves 2 - S / 8; a handle of a third of 2 s may rise by 0.5 at most, so S =
    // 0.75 and the value is 1.90625. TCB at 2 s: slopes 2.5 and 1 over 2 s add 0.25 * 1.5 to the
    // middle value 5, giving 5.375.
    const Case cases[] = {
        {"linear", {0, 4, 6}, {IsLinear}, {}, 0.5f, 2},
        {"automatic: the secants' mean weighted by nearness, 2.5", {0, 4, 6}, {IsCubic}, {}, 0.5f, 2.1875f},
        {"time-independent: the secant across the key, 2", {0, 4, 6}, {IsCubic | IsTimeIndependent}, {}, 0.5f, 2.25f},
        {"biased halfway to the next secant", {0, 4, 6}, {IsCubic}, {50, -50}, 0.5f, 2.28125f},
        {"clamped where a neighbour is level", {0, 4, 4}, {IsCubic | IsClamped}, {}, 0.5f, 2.5f},
        {"the middle key's own clamp flattens the side that the key before it shapes",
         {0, 4, 4},
         {IsCubic, IsCubic | IsClamped, IsCubic | IsClamped},
         {},
         0.5f,
         2.5f},
        {"progressively clamped: flat at the first key, no handle past the next value",
         {0, 4, 4.5f},
         {IsCubic | IsProgressivelyClamped},
         {},
         0.5f,
         1.90625f},
        {"TCB: a straight line stays straight", {0, 1, 3}, {IsCubic | HasTcbTangents}, {}, 2.0f, 2.0f},
        {"TCB: the mean of the secants out of the middle key, the secant into the last",
         {0, 4, 6},
         {IsCubic | HasTcbTangents},
         {},
         2.0f,
         5.375f},
        {"TCB: continuity turns the two sides of a key apart",
         {0, 4, 6},
         {IsCubic | HasTcbTangents},
         {0, 0.5f},
         0.5f,
         2.03125f},
        {"a user key after a TCB key starts its left side flat, not at the tension stored there",
         {0, 4, 4},
         {IsCubic | HasTcbTangents, IsCubic | HasUserTangents, IsCubic | HasUserTangents},
         {0, 0.5f},
         0.5f,
         2.25f},
        {"constant", {0, 4, 6}, {IsConstant}, {}, 0.999f, 0},
    };
    for (const auto& [what, values, flags, data, seconds, expected] : cases) {
        EXPECT_NEAR(curve_value(values, flags, data, seconds), expected, 1e-4f) << what;
    }
}

/// A take of two layers on one Model's property: the first sets it to `base`, the second has the settings given, and
/// with the weight curve given, a weight that runs from 0 to 100 in the first second.
Vec4 layered_value(const char* property_name, Vec3 base, Vec3 layer_value, Records settings, bool weight_runs = false) {
    Scene scene;
    // Both layers have curves on all three axes, so the Model's own 9s must not show in any
    // result.
    scene.add("Model", 1, "", "Null", {properties({property("Lcl Translation", {9, 9, 9})})});
    scene.add("AnimationStack", 10, "", "");
    scene.add("AnimationLayer", 11, "", "");
    scene.add("AnimationLayer", 12, "", "", {properties(std::move(settings))});
    scene.connect(11, 10);
    scene.connect(12, 10);
    // Uses four ids, the curve node's and the three after it, so calls must leave room between
    // their ids. Both keys of a curve have the same value: only the weight can change over time.
    const auto add_layer = [&](int id, int layer, Vec3 value) {
        scene.add_curve_node(id, layer, 1, property_name);
        for (int axis = 0; axis < 3; ++axis) {
            scene.add_curve(id + 1 + axis, id, std::array{"d|X", "d|Y", "d|Z"}[axis], {0, 2},
                            {value[axis], value[axis]});
        }
    };
    add_layer(20, 11, base);
    add_layer(30, 12, layer_value);
    if (weight_runs) {
        scene.add("AnimationCurveNode", 40, "", "");
        scene.connect(40, 12, "Weight");
        scene.add_curve(41, 40, "d|Weight", {0, 1}, {0, 100});
    }
    const auto model = import_scene(scene);
    const auto& channels = model.scene.animations.at(0).channels;
    // The two layers must be merged into one channel, not left as one each.
    EXPECT_EQ(channels.size(), 1u);
    // At 0.5 s a running weight has reached 50. For a rotation the four numbers are a quaternion,
    // not angles.
    return evaluate_track(*channels.at(0).track, 0.5f);
}

// The comments below give the sums. Additive at 50: 1 + 0.5 * 4 = 3. A weight curve replaces the
// stored weight, so 10 with a curve at 50 also gives 3. Mode 1 takes the layer's value whole,
// whatever the weight. Mode 2 mixes the two: at 25, 0.75 * 1 + 0.25 * 4 = 1.75.
TEST(Fbx, LayersCombineByTheirWeightAndBlend) {
    const auto weight = [](double percent) { return property("Weight", percent); };
    const auto blend = [](double mode) { return property("BlendMode", mode); };
    const auto translation = [&](Records settings, bool weight_runs = false) {
        return Vec3(layered_value("Lcl Translation", {1, 2, 3}, {4, 0, 0}, std::move(settings), weight_runs));
    };
    EXPECT_THAT(translation({weight(50)}), IsNear(Vec3(3, 2, 3))) << "additive";
    EXPECT_THAT(translation({weight(10), blend(0)}, true), IsNear(Vec3(3, 2, 3))) << "animated weight";
    EXPECT_THAT(translation({weight(25), blend(1)}), IsNear(Vec3(4, 0, 0))) << "override";
    EXPECT_THAT(translation({weight(25), blend(2)}), IsNear(Vec3(1.75f, 1.5f, 2.25f))) << "override-passthrough";
    EXPECT_THAT(translation({weight(100), blend(2)}, true), IsNear(Vec3(2.5f, 1, 1.5f)));

    const auto scale = [&](Records settings) {
        return Vec3(layered_value("Lcl Scaling", {2, 2, 2}, {4, 1, 1}, std::move(settings)));
    };
    // The weight acts as an exponent: 2 * 4^0.5 = 4, and an axis at 1 changes nothing. In
    // accumulation mode 1 the weighted scale is added instead: 2 + 0.5 * 1 = 2.5.
    EXPECT_THAT(scale({weight(50)}), IsNear(Vec3(4, 2, 2))) << "scales multiply";
    EXPECT_THAT(scale({weight(50), property("ScaleAccumulationMode", 1)}), IsNear(Vec3(4, 2.5f, 2.5f)));

    const auto x_axis_after = [&](Vec3 base, Vec3 layer, Records settings) {
        // The result is turned into the image of the X axis, which does not depend on the sign of
        // the quaternion.
        return quat_from_xyzw(layered_value("Lcl Rotation", base, layer, std::move(settings))) * Vec3(1, 0, 0);
    };
    const float diagonal = std::sqrt(0.5f);
    // A quarter turn about Z, then half of another, or halfway to it.
    EXPECT_THAT(x_axis_after({0, 0, 90}, {0, 0, 90}, {weight(50)}), IsNear(Vec3(-diagonal, diagonal, 0)));
    EXPECT_THAT(x_axis_after({0, 0, 90}, {0, 0, 90}, {weight(50), blend(2)}), IsNear(Vec3(0, 1, 0)));
    // A layer turns after the turn below it; by channel its angles join those below.
    EXPECT_THAT(x_axis_after({90, 0, 0}, {0, 90, 0}, {}), IsNear(Vec3(0, 1, 0)));
    // Without the setting the vector meets the layer's turn first: X goes to -Z about Y, then to Y
    // about X. Joined by channel the angles are (90, 90, 0): the turn about X leaves the X axis
    // alone and the one about Y takes it to -Z.
    EXPECT_THAT(x_axis_after({90, 0, 0}, {0, 90, 0}, {property("RotationAccumulationMode", 1)}),
                IsNear(Vec3(0, 0, -1)));
}

TEST(Fbx, TurnsBackIntoAnglesInEveryOrder) {
    for (int order = 0; order < 6; ++order) {
        const auto rotation_order = static_cast<RotationOrder>(order);
        const Quat turn = fbx::fbx_euler_to_quat({30, -50, 70}, rotation_order);
        const Quat again = fbx::fbx_euler_to_quat(fbx::fbx_quat_to_euler(turn, rotation_order), rotation_order);
        // The turns are compared, not the angles, since different angles can describe the same
        // turn. A quaternion and its negative are also the same turn, hence the absolute value.
        EXPECT_NEAR(std::abs(glm::dot(turn, again)), 1.0f, 1e-5f) << order;
    }
}

std::string raw_json_on_one_line(const std::string& file) {
    auto text = must(export_fbx_raw_json(as_bytes(file)));
    // Blanks are removed inside strings too, so expected texts must be written without them: "<raw
    // bytes: 2B>" reads "<rawbytes:2B>".
    std::erase_if(text, [](char c) { return c == ' ' || c == '\n'; });
    return text;
}

TEST(FbxRawJson, WritesEveryKindOfValueAndStopsAtADamagedRecord) {
    // One value of each kind, in the order of the expected list. The byte 0xFF is -1 as Z and 255
    // as C, any nonzero B is true, NaN becomes null, a text that is not UTF-8 gets the replacement
    // character, and the infinity is left out of its array.
    const Record values{"A",
                        {{'Z', "\xFF"},
                         {'C', "\xFF"},
                         {'B', "\2"},
                         {'F', binary(0.1f)},
                         std::nan(""),
                         "\xFF",
                         {'R', binary(2) + "ab"},
                         {'?', ""},
                         doubles({1, INFINITY, 2})},
                        {{"B"}}};
    // One record has an unknown array encoding, the other data that does not inflate. In both
    // cases the output keeps A with its child B and ends there: neither C nor the intact D after
    // it appears.
    for (const auto& damaged : {Record{"C", {array('i', 1, 2, "")}}, Record{"C", {array('i', 1, 1, "junk")}}}) {
        EXPECT_EQ(raw_json_on_one_line(encode({values, damaged, {"D"}}, 7500)),
                  R"({"format":"fbx","nodes":[{"children":[{"id":"B"}],"id":"A","properties":[-1,255,true,)"
                  R"(0.10000000149011612,null,"�","<rawbytes:2B>","<unknowntype'?'>",[1.0,2.0]]}],"version":7500})");
    }
    // 0x1B is 27, the offset at which the record itself starts. Following such an end offset would
    // make no progress, so the list of nodes must come out empty.
    const auto ends_before_it_starts = encode({{"A"}}).replace(27, 1, "\x1B");
    EXPECT_THAT(raw_json_on_one_line(ends_before_it_starts), HasSubstr(R"("nodes":[])"));
    EXPECT_EQ(export_fbx_raw_json({}).error().message, "Not a binary FBX file");
}

TEST(FbxRawJson, InflatesOnlyThePreviewOfALongArray) {
    const auto cut_short = zlib_stream(std::string(1000, '\7')).substr(0, 300);
    // The preview holds 256 of the 1,000 values: the first 7 here and 255 more from the loop. The
    // count and the type still give the full length.
    std::string preview = "[7";
    for (int i = 1; i < 256; ++i) preview += ",7";
    EXPECT_THAT(raw_json_on_one_line(encode({{"A", {array('c', 1000, 1, cut_short)}}})),
                HasSubstr(R"({"count":1000,"preview":)" + preview + R"(],"type":"u8[1000]"})"));
}

TEST(FbxSamples, EmbeddedTexturesReachTheirMaterials) {
    SKIP_WITHOUT_SAMPLES();
    for (const auto* name : {"blender_293_embedded_textures_7400_binary.fbx", "maya_textured_cube_7500_binary.fbx",
                             "zbrush_d20/zbrush_d20_7500_binary.fbx"}) {
        const auto model = must(import_model(join_path(test::sample_path("fbx"), name)));
        EXPECT_TRUE(std::ranges::any_of(model.scene.materials, [](const auto& m) {
            return m.base_color_texture.has_value();
        })) << name;
        // The JSON must hold a note of the size in place of raw data.
        EXPECT_THAT(must(model.raw_json()), HasSubstr("<raw bytes: "));
    }
    const auto sword = must(import_model(test::sample_path("fbx/sword_1handed/sword_1handed.fbx")));
    EXPECT_TRUE(sword.scene.materials.at(0).base_color_texture) << "it names the folder of the machine that made it";
}

TEST(FbxSamples, DamagedAndUnsupportedFilesAreRefused) {
    SKIP_WITHOUT_SAMPLES();
    // The folder decides the error expected of each file in it: damaged files must fail in
    // parsing, while intact ones of a kind the importer does not take must be named unsupported.
    for (const auto& [folder, kind] : {std::pair("malformed", ImportErrorKind::ParseFailed),
                                       std::pair("unsupported", ImportErrorKind::UnsupportedFormat)}) {
        for (const auto& path : test::files_below(test::sample_path(folder), {"fbx"})) {
            const auto model = import_model(path);
            ASSERT_FALSE(model) << path;
            EXPECT_EQ(model.error().kind, kind) << path;
        }
    }
}

}  // namespace
}  // namespace kestrune
