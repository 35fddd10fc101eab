/*
 * Writes 3MF packages from scratch, as XML strings deflated into a hand-made zip, and checks what
 * the importer makes of them. The string helpers nest: objects go into a part, parts become zip
 * entries, and a relationships entry names the part to start from. Because the zip writer can
 * state false sizes and checksums, damaged packages come from the same path as good ones. A few
 * tests skip the package and drive the part reader or the colour parser directly.
 */
#include <libdeflate.h>

#include "base/function.hpp"
#include "base/text.hpp"
#include "imported.hpp"
#include "model-import/threedmf/model_part.hpp"

namespace kestrune {
namespace {

using namespace test;
using namespace testing;

// The claimed values replace the true size and checksum in the zip headers, while the content is
// still packed in full. Left unset, the headers are correct.
struct Entry {
    std::string name;
    std::string content;
    std::optional<std::uint32_t> claimed_size;
    std::optional<std::uint32_t> claimed_crc;
};

// Gives raw deflate data, which is what zip method 8 holds. The 1000 spare bytes leave room for
// content that grows when packed, such as an empty string; libdeflate returns 0 if the output
// doesn't fit.
std::string deflated(std::string_view content) {
    const Owned<libdeflate_compressor, libdeflate_free_compressor> compressor(libdeflate_alloc_compressor(1));
    std::string packed(content.size() + 1000, '\0');
    packed.resize(
        libdeflate_deflate_compress(compressor.get(), content.data(), content.size(), packed.data(), packed.size()));
    return packed;
}

std::string zip(const std::vector<Entry>& entries) {
    using U16 = std::uint16_t;
    using U32 = std::uint32_t;
    std::string file, directory;
    for (const auto& entry : entries) {
        const auto packed = deflated(entry.content);
        // These 26 bytes, from the version needed to the length of the extra field, are the same
        // in an entry's local header and in its directory record, so a false claim appears in
        // both.
        std::string common;
        append_binary(common, U16{20}, U16{0}, U16{8}, U32{0},
                      entry.claimed_crc.value_or(libdeflate_crc32(0, entry.content.data(), entry.content.size())),
                      U32(packed.size()), entry.claimed_size.value_or(entry.content.size()), U16(entry.name.size()),
                      U16{0});
        append_binary(directory, U32{0x02014B50}, U16{20});
        // The last value is where the entry's local header starts. It has to be taken before the
        // entry is appended to the file, or it would point past it.
        append_binary(directory += common, U16{0}, U32{0}, U32{0}, U32(file.size()));
        directory += entry.name;
        file += "PK\3\4" + common + entry.name + packed;
    }
    std::string end = "PK\5\6";
    // The first four bytes are two disk numbers. Then come the entry count, twice, the size of the
    // directory and its offset, which equals the length of the entries before it.
    append_binary(end, U32{0}, U16(entries.size()), U16(entries.size()), U32(directory.size()), U32(file.size()),
                  U16{0});
    return file + directory + end;
}

// The corners (0, 0, 0), (0, 2, 0) and (0, 0, 3), written in three ways: with another quote and
// spaces round a number, with a separate end tag, and with the attributes in another order.
const std::string corners =
    R"(<vertex x="0" y="0" z="0"/><vertex x=' 0 ' y="2" z="0"></vertex><vertex z="3" y="0" x="0"/>)";
const std::string one_triangle = R"(<triangle v1="0" v2="1" v3="2"/>)";

// The attributes go in as raw XML, so a caller may leave out the id or the name.
std::string object(std::string_view attributes, std::string_view triangles = one_triangle,
                   std::string_view vertices = corners) {
    return fmt::format("<object {}><mesh><vertices>{}</vertices><triangles>{}</triangles></mesh></object>", attributes,
                       vertices, triangles);
}

// Has no build section, so the objects of such a part are shown where they stand unless another
// part's build places them.
std::string part(std::string_view resources) {
    return fmt::format("<model><resources>{}</resources></model>", resources);
}

/// A package whose relationships name `start` as its model part.
std::string package(std::string_view start, std::vector<Entry> entries) {
    entries.insert(
        entries.begin(),
        {"_rels/.rels", fmt::format(R"(<Relationships><Relationship Target="{}" Id="rel0" )"
                                    R"(Type="http://schemas.microsoft.com/3dmanufacturing/2013/01/3dmodel"/>)"
                                    "</Relationships>",
                                    start)});
    return zip(entries);
}

std::string build(std::string_view resources, std::string_view items) {
    return fmt::format("<model><resources>{}</resources><build>{}</build></model>", resources, items);
}

std::string components(std::string_view attributes, std::string_view list) {
    return fmt::format("<object {}><components>{}</components></object>", attributes, list);
}

std::string repeated(std::string_view text, std::size_t count) {
    std::string all;
    while (count-- > 0) all += text;
    return all;
}

TEST(ThreeMf, EachUsableObjectOfEachPartIsAMesh) {
    // 4294967296 is 2^32. Cut to 32 bits it would become 0 and give a valid-looking triangle, so
    // it has to be refused at full width.
    const std::string outside = R"(<triangle v1="0" v2="1" v3="4294967296"/>)";
    // The second object has nothing but the outside triangle and yields no mesh. The first loses
    // that triangle and keeps its other one.
    const auto first =
        R"(<model unit="inch"><metadata name="Title">basematerials &amp; co</metadata><metadata name="Blank"> </metadata>
        <resources><m:basematerials id="4"><m:base name="none"/><m:base displaycolor="#FF000080"/></m:basematerials>)" +
        object(R"(name="gear" pid="4" pindex="1")", outside + one_triangle) + object("", outside) +
        object(R"(pid="4" pindex="0")") + "</resources></model>";
    // The text file holds broken XML, but it is not a model part, so it must not spoil the import.
    // The object in b.model has a blank name and gets a numbered one instead.
    const auto model = must(import_file(
        "a.3mf", package("/3D/a.model",
                         {{"3D/b.model", part(object(R"(name=" ")"))}, {"notes.txt", "<"}, {"3D/a.model", first}})));

    const auto named = [](const char* name) { return Field(&HierarchyNode::name, name); };
    EXPECT_THAT(model.summary.hierarchy, ElementsAre(named("gear"), named("3MF Object 2"), named("3MF Object 3")));
    EXPECT_EQ(primitive_of(model).material, std::nullopt);
    EXPECT_EQ(primitive_of(model).normals[0], Vec3(1, 0, 0));
    const auto& material = model.scene.materials.at(primitive_of(model, 1).material.value());
    EXPECT_EQ(material.name, "3MF Material 1");
    // The colour's last two digits, 80, are an alpha value. It is not carried over: the factor
    // stays opaque.
    EXPECT_EQ(material.base_color_factor, Vec4(1, 0, 0, 1));
    // Three triangles remain, one per usable object. Each object's own 0, 1, 2 is shifted past the
    // corners before it, which gives 0 to 8.
    EXPECT_THAT(listed(model.diagnostic_mesh().indices), ElementsAre(0, 1, 2, 3, 4, 5, 6, 7, 8));

    const auto& info = model.summary.three_mf_models.at(0);
    EXPECT_EQ(info.unit, "inch");
    // The entity is decoded, and metadata that is only white space is left out.
    EXPECT_THAT(info.metadata, ElementsAre(FieldsAre("Title", "basematerials & co")));
    EXPECT_EQ(info.dimensions, Vec3(0, 2, 3));
    // A part that states no unit is in millimetres, the default of the 3MF format.
    EXPECT_EQ(model.summary.three_mf_models.at(1).unit, "millimeter");
}

TEST(ThreeMf, TheBuildPlacesItemsAndTheirComponentsAcrossParts) {
    // A transform is three rows of three numbers and then the translation. In the first item the
    // corner (0, 2, 0) moves to (10, 2, 0) and is then doubled to (20, 4, 0). In the second, y
    // turns into -x, so the same corner goes to (-2, 0, 0) and lands on (3, 6, 7).
    const auto root =
        build(object(R"(id="1" name="tri")") + object(R"(id="4" name="unplaced")") +
                  components(R"(id="2")", R"(<component objectid="1" transform="1 0 0 0 1 0 0 0 1 10 0 0"/>)"
                                          R"(<component objectid="7" p:path="/3D/Objects/other%20part.model"/>)"),
              R"(<item objectid="2" transform=" 2 0 0 0 2 0 0 0 2 0 0 0 "/>)"
              R"(<item objectid="1" transform="0 1 0 -1 0 0 0 0 1 5 6 7"/><item objectid="1"/>)");
    const auto model = must(import_file(
        "a.3mf", package("/3D/3dmodel.model", {{"3D/3dmodel.model", root},
                                               {"3D/spare.model", part(object(R"(id="1")"))},
                                               {"3D/Objects/other part.model", part(object(R"(id="7")"))}})));

    // The component's own transform acts first, and a transform's last three numbers are its translation.
    EXPECT_THAT(listed(model.diagnostic_mesh().positions),
                ElementsAre(Vec3(20, 0, 0), Vec3(20, 4, 0), Vec3(20, 0, 6), Vec3(0, 0, 0), Vec3(0, 4, 0), Vec3(0, 0, 6),
                            Vec3(5, 6, 7), Vec3(3, 6, 7), Vec3(5, 6, 10), Vec3(0, 0, 0), Vec3(0, 2, 0), Vec3(0, 0, 3)));
    // The triangle is placed three times but stored as one mesh. Object 4 and the spare part are
    // absent, because the build doesn't reach them.
    EXPECT_THAT(model.scene.meshes,
                ElementsAre(Field(&ImportedMesh::name, "tri"), Field(&ImportedMesh::name, "3MF Object 2")));
    const auto named = [](const char* name) { return Field(&HierarchyNode::name, name); };
    EXPECT_THAT(model.summary.hierarchy, ElementsAre(named("3MF Assembly 1"), named("tri"), named("tri")));
    EXPECT_THAT(model.summary.hierarchy[0].children, ElementsAre(named("tri"), named("3MF Object 2")));
    EXPECT_EQ(model.summary.faces, 4u);
    EXPECT_EQ(model.summary.vertices, 12u);
    ASSERT_EQ(model.summary.three_mf_models.size(), 2u);
    // The starting part is measured as built, over the twelve placed corners. The other part keeps
    // the size of its own object, without the doubling.
    EXPECT_EQ(model.summary.three_mf_models[0].dimensions, Vec3(20, 6, 10));
    EXPECT_EQ(model.summary.three_mf_models[1].dimensions, Vec3(0, 2, 3));
}

TEST(ThreeMf, TheRelationshipsNameTheModelPartWhateverItsName) {
    // Without a build every object of every model part is shown where it stands.
    const auto model = must(import_file(
        "a.3mf", package("/3d/main%20model.XML", {{"3D/other.model", part(object(R"(id="1" name="other")"))},
                                                  {"3D/Main Model.xml", part(object(R"(id="1" name="main")"))}})));
    // The name matches after %20 is decoded and case is ignored. The named part comes first
    // although it is the later entry in the zip.
    const auto named = [](const char* name) { return Field(&HierarchyNode::name, name); };
    EXPECT_THAT(model.summary.hierarchy, ElementsAre(named("main"), named("other")));
}

/// Objects 1 to `count` - 1 each hold `width` components of the next, and the last has `triangles` triangles.
std::string nested(int count, int width = 1, int triangles = 1) {
    std::string resources;
    // Each object refers to the next, so the number of copies multiplies at each level: nested(12,
    // 2) places the last object 2^11 = 2048 times from a short text.
    for (int id = 1; id < count; ++id) {
        resources += components(fmt::format(R"(id="{}")", id),
                                repeated(fmt::format(R"(<component objectid="{}"/>)", id + 1), width));
    }
    resources += object(fmt::format(R"(id="{}")", count), repeated(one_triangle, triangles));
    return build(resources, R"(<item objectid="1"/>)");
}

TEST(ThreeMf, RefusesBuildsThatCannotBePlaced) {
    // 33 objects in a chain make 32 steps between them, the deepest that is allowed. The case
    // nested(34) below is one step too many.
    EXPECT_EQ(must(import_file("a.3mf", package("a.model", {{"a.model", nested(33)}}))).summary.faces, 1u);

    const auto mesh = object(R"(id="1")");
    // The size case has 2048 placements of 16,384 triangles, over 33 million, although the file
    // holds each triangle once. So the limit must apply to what is placed and not to what is
    // stored. The transform case has eleven numbers, and the loop goes from object 2 to 3 and
    // back.
    const std::pair<std::string, std::string_view> cases[] = {
        {build(mesh, R"(<item objectid="9"/>)"), "3MF part a.model has no object 9"},
        {build(components(R"(id="2")", R"(<component objectid="1" p:path="/b.model"/>)"), R"(<item objectid="2"/>)"),
         "3MF package has no model part /b.model"},
        {build(components(R"(id="2")", R"(<component objectid="3"/>)") +
                   components(R"(id="3")", R"(<component objectid="2"/>)"),
               R"(<item objectid="2"/>)"),
         "3MF object 2 of part a.model contains itself through its components"},
        {nested(34), "3MF components nest more than 32 deep"},
        {nested(12, 2, 16'384), "3MF build places more than 16 million vertices and triangles"},
        {build(mesh, R"(<item objectid="1" transform="1 0 0 0 1 0 0 0 1 0 0"/>)"),
         "3MF part a.model: a transform is not twelve numbers"},
        {build(mesh, R"(<item transform="1 0 0 0 1 0 0 0 1 0 0 0"/>)"),
         "3MF part a.model: a build item or component names no object"}};
    for (const auto& [xml, message] : cases)
        EXPECT_EQ(refusal("a.3mf", package("a.model", {{"a.model", xml}})), message);

    // A good part alone is not enough: the package must have relationships, they must name a model
    // part, and that part must exist.
    const auto good = part(mesh);
    EXPECT_EQ(refusal("a.3mf", zip({{"a.model", good}})),
              "3MF package has no relationships (_rels/.rels), so no model part");
    EXPECT_EQ(refusal("a.3mf", zip({{"_rels/.rels", "<Relationships/>"}, {"a.model", good}})),
              "3MF package names no model part in _rels/.rels");
    EXPECT_EQ(refusal("a.3mf", package("/3D/3dmodel.model", {{"a.model", good}})),
              "3MF package has no model part /3D/3dmodel.model");
}

// Feeds the reader as a stream would, stopping at the first error. The piece size must not be 0,
// or the loop would never advance. With SIZE_MAX the whole text goes in at once, since substr
// stops at the end of the text.
Result<threedmf::ModelPart> parse_in_pieces(std::string_view xml, std::size_t piece_size) {
    threedmf::ModelPartReader reader;
    for (std::size_t at = 0; at < xml.size(); at += piece_size) TRY(reader.add(xml.substr(at, piece_size)));
    return reader.finish();
}

TEST(ThreeMf, LongListsKeepTheirOrderWhereverTheyAreCut) {
    constexpr int count = 60'000;
    std::string vertices;
    // The x of a vertex is its place in the list, so a lost, doubled or swapped stretch shows up.
    // The list is about 1.8 million bytes, which pieces of 1,100,000 cut in two.
    for (int i = 0; i < count; ++i) vertices += fmt::format(R"(<vertex x="{}" y="0" z="0"/>)", i);
    // Pieces larger than a stretch of the pool and smaller than the list; and so small that tags are cut.
    for (const std::size_t piece_size : {SIZE_MAX, std::size_t{1'100'000}, std::size_t{65'537}}) {
        // The same vertices inside a comment, before or after the real list, must not be counted.
        // A long run of spaces moves the list well away from the start of the text.
        for (const auto& list : {vertices, "<!--" + vertices + "-->" + vertices, vertices + "<!--" + vertices + "-->",
                                 std::string(3'000'000, ' ') + vertices}) {
            const auto xml = part(object("", one_triangle, list));
            const auto mesh = must(parse_in_pieces(xml, piece_size)).objects.at(0).mesh;
            ASSERT_EQ(mesh.vertices.size(), std::size_t{count}) << piece_size;
            for (int i = 0; i < count; ++i) ASSERT_EQ(mesh.vertices[i].x, i) << piece_size;
            EXPECT_THAT(mesh.indices, ElementsAre(0, 1, 2));
        }
    }
}

TEST(ThreeMf, DisplayColoursAreMadeLinear) {
    // 80 is 128 / 255 = 0.502, which is 0.21586 in linear light. A channel that can't be read
    // counts as 0.8 before the conversion, giving 0.60383. Text too short for a colour gives 0.8
    // unconverted.
    const std::pair<std::string_view, Vec3> cases[] = {
        {" #808080 ", Vec3(0.21586f)}, {"##00ff00", {0, 1, 0}}, {"#GG0000", {0.60383f, 0, 0}}, {"#12", Vec3(0.8f)}};
    for (const auto& [text, color] : cases) EXPECT_THAT(threedmf::parse_display_color(text), IsNear(color)) << text;
}

// Makes a package in which twenty directory records point at the bytes of one entry. Such a file
// could unpack to far more than its size suggests, so the importer has to notice the overlap.
TEST(ThreeMf, EntriesMayNotShareTheirBytes) {
    auto file = package("a.model", {{"a.model", part(object(""))}});
    // The relationships entry is written first, so the last directory record is that of a.model.
    const auto directory = file.rfind("PK\1\2"), end = file.rfind("PK\5\6");
    const auto record = file.substr(directory, end - directory);
    // Starts the new directory with the relationships record alone; the twenty copies below take
    // the place of the original a.model record.
    std::string entries = file.substr(file.find("PK\1\2"), directory - file.find("PK\1\2"));
    for (char name = 'a'; name < 'a' + 20; ++name)
        entries += replace_all(record, "a.model", std::string(1, name) + ".model");
    // Replaces the old directory and end record with the new directory and a bare end signature,
    // whose fields are appended next.
    file.replace(file.find("PK\1\2"), file.npos, entries + "PK\5\6");
    // 21 is the relationships record and the twenty copies. The first 0 is an int and fills the
    // four bytes of the two disk numbers.
    append_binary(file, 0, std::uint16_t{21}, std::uint16_t{21}, int(entries.size()), int(file.find("PK\1\2")),
                  std::uint16_t{0});
    // The check doesn't fix which of the twenty names is reported.
    EXPECT_THAT(refusal("a.3mf", file), EndsWith(".model is damaged"));
}

TEST(ThreeMf, RefusesWhatItCannotRead) {
    const auto good = part(object(""));
    // A size that is too small, too large or at odds with the checksum is found on unpacking and
    // called damage. A claim of 3 GiB is refused as too large instead. The million empty objects
    // shrink to little in the zip, so the limit is on their number and not on the file's size.
    const std::pair<Entry, std::string_view> cases[] = {
        {{"a.model", part(object("", ""))}, "3MF file does not contain a supported triangle mesh"},
        {{"a.model", good.substr(0, 90)}, "3MF part a.model: invalid XML"},
        {{"a.model", "<html/>"}, "3MF part a.model: the root element is not a model"},
        {{"a.model", part(object("", one_triangle, R"(<vertex x="1,5" y="0" z="0"/>)"))},
         "3MF part a.model: a vertex has an invalid"},
        {{"a.model", part(repeated("<a>", 300))}, "3MF part a.model: elements are nested too deeply"},
        {{"a.model", part(repeated("<object/>", 1'000'002))}, "3MF part a.model: it has too many objects"},
        {{"a.model", R"(<!DOCTYPE model [<!ATTLIST object name CDATA "a">]>)" + good}, "3MF part a.model: it declares"},
        {{"a.model", good, 20}, "3MF part a.model is damaged"},
        {{"a.model", good, std::nullopt, 1234}, "3MF part a.model is damaged"},
        {{"a.model", good, 1u << 30}, "3MF part a.model is damaged"},
        {{"a.model", good, 3u << 30}, "3MF part a.model is too large"}};
    for (const auto& [entry, message] : cases)
        EXPECT_THAT(refusal("a.3mf", package("/a.model", {entry})), StartsWith(message));
    // Plain XML without a zip around it is refused as a package, before any part is looked for.
    EXPECT_THAT(refusal("a.3mf", good), StartsWith("Invalid 3MF package"));
}

}  // namespace
}  // namespace kestrune
