/*
 * Pins the path, text, encoding, number and JSON helpers to exact results, mostly by pairs of
 * input and expected output. The cases sit where a helper changes its answer: a part that is
 * absent or empty, bytes that are cut or invalid, and values past the range of a type. The tests
 * share no state.
 */
#include "base/text.hpp"

#include <gmock/gmock.h>

#include "base/digest.hpp"
#include "base/encoding.hpp"
#include "base/json_writer.hpp"
#include "base/math.hpp"
#include "base/path.hpp"

namespace kestrune {
namespace {

using namespace std::literals;
using testing::ElementsAre;

TEST(Path, SplitsIntoFolderStemAndExtension) {
    // An absent part and an empty one differ: "model" has no extension, "a//model." has an empty
    // one. A leading dot belongs to the stem, and ".." has neither part.
    const struct {
        std::string_view path, parent;
        std::optional<std::string_view> stem, extension;
    } cases[] = {
        {"a/b/model.tar.GLB", "a/b", "model.tar", "GLB"},
        {"model", "", "model", {}},
        {"/.obj", "/", ".obj", {}},
        {"a//model.", "a", "model", ""},
        {"a/scene.obj/./", "a", "scene", "obj"},
        {"a.obj/..", "a.obj", {}, {}},
        {"/", "/", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(parent_path(c.path), c.parent);
        EXPECT_EQ(file_stem(c.path), c.stem);
        EXPECT_EQ(file_extension(c.path), c.extension);
    }
    EXPECT_EQ(lower_extension("x.ÖBJ"), "öbj");
    EXPECT_EQ(join_path("a", "/b"), "/b");
    EXPECT_EQ(join_path("", "b"), "b");
}

TEST(Text, ReplacesWhatCannotBeDecoded) {
    // The cut three-byte sequence becomes one mark, but the overlong pair becomes two and the
    // encoded surrogate three, so five follow the "z".
    EXPECT_EQ(utf8_lossy("a\xE3\x81z\xC0\xAF\xED\xA0\x80é"), "a�z�����é");
    // A surrogate pair, a high surrogate alone, "A", then half a unit. The sv suffix keeps the NUL
    // bytes, at which a plain literal would end.
    EXPECT_EQ(decode_utf16le(as_bytes("\x3D\xD8\x00\xDE\x00\xD8\x41\x00\x41"sv)), "😀�A�");
    EXPECT_EQ(decode_shift_jis(as_bytes("\x83\x5A\x83\x93\x83\x5E\x81\x5B\x83")), "センター�");
    EXPECT_EQ(trim("\u3000 a b\u00A0\n"), "a b");
}

TEST(Text, ParsesOnlyWholeNumbers) {
    EXPECT_EQ(parse_float("+1.5e2"), 150.0f);
    EXPECT_EQ(parse_int<int>("+12"), 12);
    for (const auto bad : {"", "1,5", "1 ", "+-1", "0x10"}) EXPECT_FALSE(parse_float(bad)) << bad;
    EXPECT_FALSE(parse_int<std::uint8_t>("256"));
    // A piece closes at the first line end after at least two bytes, so "bbbb" stays whole and
    // "c", with one byte, runs on into the next line.
    EXPECT_THAT(split_at_line_ends("aa\nbbbb\nc\nd", 2), ElementsAre("aa\n", "bbbb\n", "c\nd"));
}

TEST(Encoding, MatchesKnownValues) {
    for (const auto& [plain, coded] : {std::pair{"f"sv, "Zg=="sv}, {"fo", "Zm8="}, {"foobar", "Zm9vYmFy"}}) {
        EXPECT_EQ(encode_base64(as_bytes(plain)), coded);
        EXPECT_EQ(as_text(decode_base64(coded).value()), plain);
    }
    EXPECT_FALSE(decode_base64("Zm9v!A=="));
    EXPECT_EQ(percent_encode("a b/é", "/"), "a%20b/%C3%A9");
    // "%+1" stays as it is: a sign is not a hex digit, even where a number parser would take it.
    EXPECT_EQ(percent_decode("%zz%+1a%20"), "%zz%+1a ");
    EXPECT_THAT(encode_hex(sha256(as_bytes("abc"))), testing::StartsWith("ba7816bf8f01cfea"));
    EXPECT_EQ(encode_hex(hmac_sha1(as_bytes("Jefe"), as_bytes("what do ya want for nothing?"))),
              "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79");
}

TEST(JsonWriter, ChoosesTheNotationByWidthAndExponent) {
    // Neighbouring cases hold the borders: as floats 1e-6 and 1e12 are still written plainly, 1e-7
    // and 1e13 are not.
    const std::pair<float, std::string_view> floats[] = {
        {-0.0f, "-0.0"}, {0.25f, "0.25"},      {1500.0f, "1500.0"},        {1e-6f, "0.000001"}, {1e-7f, "1e-7"},
        {0.1f, "0.1"},   {1.5e20f, "1.5e+20"}, {1e12f, "1000000000000.0"}, {1e13f, "1e+13"},    {12.5f, "12.5"}};
    for (const auto& [value, text] : floats) EXPECT_EQ(format_json_number(value), text);
    const std::pair<double, std::string_view> doubles[] = {
        {1e-5, "0.00001"}, {1e-6, "1e-6"}, {1e15, "1000000000000000.0"}, {1e16, "1e+16"}};
    for (const auto& [value, text] : doubles) EXPECT_EQ(format_json_number(value), text);
}

TEST(JsonWriter, LaysOutAndEscapes) {
    JsonWriter json;
    json.object([&] {
        json.member("text", "\"/\x01\n");
        json.key("none").array([] {});
        json.key("list").values(std::vector{1.0f, NAN});
    });
    EXPECT_EQ(json.finish(), R"({
  "text": "\"/\u0001\n",
  "none": [],
  "list": [
    1.0,
    null
  ]
})");
}

TEST(Math, ProductActsRightToLeftAndCastsSaturate) {
    // The translation acts first and is then doubled; the other order would leave x at 1.
    EXPECT_EQ(mat4_mul(scale_matrix(Vec3(2)), translation_matrix({1, 0, 0}))[3], Vec4(2, 0, 0, 1));
    EXPECT_EQ(saturating_cast<std::int32_t>(3e9f), INT32_MAX);
    EXPECT_EQ(saturating_cast<std::int64_t>(-1e30), INT64_MIN);
    EXPECT_EQ(saturating_cast<std::uint8_t>(NAN), 0);
}

}  // namespace
}  // namespace kestrune
