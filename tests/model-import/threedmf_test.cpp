#include <libdeflate.h>

#include "base/function.hpp"
#include "imported.hpp"
#include "model-import/threedmf/model_part.hpp"

namespace kestrune {
namespace {

using namespace test;
using namespace testing;

struct Entry {
    std::string name;
    std::string content;
    std::optional<std::uint32_t> claimed_size;
};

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
        std::string common;
        append_binary(common, U16{20}, U16{0}, U16{8}, U32{0},
                      libdeflate_crc32(0, entry.content.data(), entry.content.size()), U32(packed.size()),
                      entry.claimed_size.value_or(entry.content.size()), U16(entry.name.size()), U16{0});
        append_binary(directory, U32{0x02014B50}, U16{20});
        append_binary(directory += common, U16{0}, U32{0}, U32{0}, U32(file.size()));
        directory += entry.name;
        file += "PK\3\4" + common + entry.name + packed;
    }
    std::string end = "PK\5\6";
    append_binary(end, U32{0}, U16(entries.size()), U16(entries.size()), U32(directory.size()), U32(file.size()),
                  U16{0});
    return file + directory + end;
}

const std::string corners =
    R"(<vertex x="0" y="0" z="0"/><vertex x=' 0 ' y="2" z="0"></vertex><vertex z="3" y="0" x="0"/>)";
const std::string one_triangle = R"(<triangle v1="0" v2="1" v3="2"/>)";

std::string object(std::string_view attributes, std::string_view triangles = one_triangle,
                   std::string_view vertices = corners) {
    return fmt::format("<object {}><mesh><vertices>{}</vertices><triangles>{}</triangles></mesh></object>", attributes,
                       vertices, triangles);
}

std::string part(std::string_view resources) {
    return fmt::format("<model><resources>{}</resources></model>", resources);
}

std::string repeated(std::string_view text, std::size_t count) {
    std::string all;
    while (count-- > 0) all += text;
    return all;
}

TEST(ThreeMf, EachUsableObjectOfEachPartIsAMesh) {
    const std::string outside = R"(<triangle v1="0" v2="1" v3="4294967296"/>)";
    const auto first =
        R"(<model unit="inch"><metadata name="Title">basematerials &amp; co</metadata><metadata name="Blank"> </metadata>
        <resources><m:basematerials id="4"><m:base name="none"/><m:base displaycolor="#FF000080"/></m:basematerials>)" +
        object(R"(name="gear" pid="4" pindex="1")", outside + one_triangle) + object("", outside) +
        object(R"(pid="4" pindex="0")") + "</resources></model>";
    const auto model = must(import_file(
        "a.3mf", zip({{"3D/a.model", first}, {"notes.txt", "<"}, {"3D/b.model", part(object(R"(name=" ")"))}})));

    const auto named = [](const char* name) { return Field(&HierarchyNode::name, name); };
    EXPECT_THAT(model.summary.hierarchy, ElementsAre(named("gear"), named("3MF Object 2"), named("3MF Object 3")));
    EXPECT_EQ(primitive_of(model).material, std::nullopt);
    EXPECT_EQ(primitive_of(model).normals[0], Vec3(1, 0, 0));
    const auto& material = model.scene.materials.at(primitive_of(model, 1).material.value());
    EXPECT_EQ(material.name, "3MF Material 1");
    EXPECT_EQ(material.base_color_factor, Vec4(1, 0, 0, 1));
    EXPECT_THAT(listed(model.diagnostic_mesh().indices), ElementsAre(0, 1, 2, 3, 4, 5, 6, 7, 8));

    const auto& info = model.summary.three_mf_models.at(0);
    EXPECT_EQ(info.unit, "inch");
    EXPECT_THAT(info.metadata, ElementsAre(FieldsAre("Title", "basematerials & co")));
    EXPECT_EQ(info.dimensions, Vec3(0, 2, 3));
    EXPECT_EQ(model.summary.three_mf_models.at(1).unit, "millimeter");
}

TEST(ThreeMf, LongListsKeepTheirOrderWhereverTheyAreCut) {
    constexpr int count = 40'000;
    std::string vertices;
    for (int i = 0; i < count; ++i) vertices += fmt::format(R"(<vertex x="{}" y="0" z="0"/>)", i);
    for (const auto& list : {vertices, "<!--" + vertices + "-->" + vertices}) {
        const auto mesh = must(threedmf::parse_model_part(part(object("", one_triangle, list)))).objects.at(0).mesh;
        ASSERT_EQ(mesh.vertices.size(), std::size_t{count});
        for (int i = 0; i < count; ++i) ASSERT_EQ(mesh.vertices[i].x, i);
        EXPECT_THAT(mesh.indices, ElementsAre(0, 1, 2));
    }
}

TEST(ThreeMf, DisplayColoursAreMadeLinear) {
    const std::pair<std::string_view, Vec3> cases[] = {
        {" #808080 ", Vec3(0.21586f)}, {"##00ff00", {0, 1, 0}}, {"#GG0000", {0.60383f, 0, 0}}, {"#12", Vec3(0.8f)}};
    for (const auto& [text, color] : cases) EXPECT_THAT(threedmf::parse_display_color(text), IsNear(color)) << text;
}

TEST(ThreeMf, EntriesMayNotShareTheirBytes) {
    auto package = zip({{"a.model", part(object(""))}});
    const auto directory = package.rfind("PK\1\2"), end = package.rfind("PK\5\6");
    const auto entries = repeated(package.substr(directory, end - directory), 20);
    package.replace(directory, package.npos, entries + "PK\5\6");
    append_binary(package, 0, std::uint16_t{20}, std::uint16_t{20}, int(entries.size()), int(directory),
                  std::uint16_t{0});
    EXPECT_EQ(refusal("a.3mf", package), "3MF part a.model is damaged");
}

TEST(ThreeMf, RefusesWhatItCannotRead) {
    const auto good = part(object(""));
    const std::pair<Entry, std::string_view> cases[] = {
        {{"a.MODEL", good}, "3MF file does not contain a supported triangle mesh"},
        {{"a.model", good.substr(0, 90)}, "3MF part a.model: invalid XML"},
        {{"a.model", "<html/>"}, "3MF part a.model: the root element is not a model"},
        {{"a.model", part(object("", one_triangle, R"(<vertex x="1,5" y="0" z="0"/>)"))},
         "3MF part a.model: a vertex has an invalid"},
        {{"a.model", part(repeated("<a>", 300))}, "3MF part a.model: elements are nested too deeply"},
        {{"a.model", part(repeated("<object/>", 1'000'002))}, "3MF part a.model: it has too many objects"},
        {{"a.model", R"(<!DOCTYPE model [<!ATTLIST object name CDATA "a">]>)" + good}, "3MF part a.model: it declares"},
        {{"a.model", good, 20}, "3MF part a.model is damaged"},
        {{"a.model", good, 1u << 30}, "3MF part a.model is damaged"},
        {{"a.model", good, 3u << 30}, "3MF part a.model is too large"}};
    for (const auto& [entry, message] : cases) EXPECT_THAT(refusal("a.3mf", zip({entry})), StartsWith(message));
    EXPECT_THAT(refusal("a.3mf", good), StartsWith("Invalid 3MF package"));
}

}  // namespace
}  // namespace kestrune
