/*
 * Builds small binary USD values and packages in memory and checks what the crate and package
 * readers make of them. The value tests join bytes with `binary`, wrap them in a `CrateFile`
 * through `decode` and compare the result. The damage test instead starts from a real fixture, and
 * the package test writes handmade ZIP files to a temporary folder and opens them as stages.
 */
#include "scene.hpp"
#include "usd/layer/crate_layer.hpp"
#include "usd/layer/crate_value.hpp"

namespace kestrune::usd {
namespace {

using testing::ElementsAre;

// A value is one 64-bit word: flags in the top bits, the type number from bit 48, and below that
// an offset or the inlined data itself.
constexpr std::uint64_t array_bit = 1ull << 63;
constexpr std::uint64_t inlined_bit = 1ull << 62;
constexpr std::uint64_t compressed_bit = 1ull << 61;

template <class... T>
std::string binary(const T&... values) {
    std::string bytes;
    test::append_binary(bytes, values...);
    return bytes;
}

/// Sixteen coded integers, as one LZ4 block of literals: 5, 305, 306, 307 and so on.
std::string coded_ints() {
    // The common difference is 1, and each integer has a two-bit code, lowest bits first: 01 reads
    // an 8-bit difference, 10 a 16-bit one, and 00 takes the common one. So 0 + 5 = 5, 5 + 300 =
    // 305, then 306 up to 319.
    const auto plain = binary(1, std::uint32_t{0b1001}, std::int8_t{5}, std::int16_t{300});
    // The 0 means a single chunk. The LZ4 token after it holds the literal count, here 11, in its
    // high four bits, which is enough only up to 14.
    return binary(std::uint64_t{plain.size() + 2}, std::uint8_t{0}, static_cast<std::uint8_t>(plain.size() << 4)) +
           plain;
}

/// Decodes a value of type number `type` that is inlined in, or stored as, `data`.
Result<Value> decode(std::uint64_t flags, std::uint64_t type, std::string data, int minor_version = 8) {
    // Stored data then starts at offset 1, the payload used below. Inlined data needs at least
    // four bytes, since that many are loaded.
    data.insert(0, 1, '\0');
    const std::uint64_t payload = flags & inlined_bit ? load_le<std::uint32_t>(as_bytes(data).data() + 1) : 1;
    // String 0 is token 1, so "b" for index 0 shows that a lookup went through `strings`, and "a"
    // that it did not.
    const CrateFile file{
        .source = {nullptr, as_bytes(data)}, .minor_version = minor_version, .tokens = {"a", "b"}, .strings = {1, 0}};
    return read_crate_value(file, {flags | type << 48 | payload});
}

TEST(UsdCrate, DecodesInlinedValues) {
    const auto inlined = [](int type, std::string data) { return test::must(decode(inlined_bit, type, data)); };
    const std::string small_numbers = "\x01\xFE\x03\x04";
    EXPECT_THAT(inlined(9, binary(0.5f)).doubles, ElementsAre(0.5));
    EXPECT_THAT(inlined(7, binary(0x0001)).floats, ElementsAre(0x1p-24f));
    // The lower 16 bits come first: 0x3C00 is 1 and 0xC000 is -2.
    EXPECT_THAT(inlined(21, binary(0xC000'3C00)).floats, ElementsAre(1, -2));
    EXPECT_THAT(inlined(25, small_numbers).floats, ElementsAre(1, -2, 3));
    EXPECT_THAT(inlined(30, small_numbers).ints, ElementsAre(1, -2, 3, 4));
    // An inlined matrix stores only its diagonal, one signed byte per entry.
    EXPECT_THAT(inlined(13, small_numbers).doubles, ElementsAre(1, 0, 0, -2));
    EXPECT_THAT(inlined(10, binary(0)).texts, ElementsAre("b"));
    EXPECT_THAT(inlined(12, binary(0)).texts, ElementsAre("a"));
    EXPECT_TRUE(inlined(51, binary(0)).is_block());
    EXPECT_EQ(inlined(200, binary(0)).type.scalar, Scalar::Other);
}

TEST(UsdCrate, DecodesArraysOfEveryVersion) {
    // Version 4 has an extra 32-bit number before the count, version 6 only a 32-bit count, and
    // version 7 a 64-bit count.
    EXPECT_THAT(decode(array_bit, 8, binary(1, 2, 1.5f, 2.5f), 4)->floats, ElementsAre(1.5, 2.5));
    EXPECT_THAT(decode(array_bit, 8, binary(2, 1.5f, 2.5f), 6)->floats, ElementsAre(1.5, 2.5));
    EXPECT_THAT(decode(array_bit, 8, binary(2ull, 1.5f, 2.5f), 7)->floats, ElementsAre(1.5, 2.5));
    EXPECT_THAT(decode(array_bit, 12, binary(1ull, 0))->texts, ElementsAre("b"));

    constexpr auto compressed = array_bit | compressed_bit;
    // Two elements are stored plainly despite the flag; the 16 below are coded.
    EXPECT_THAT(decode(compressed, 3, binary(2ull, 7, 8))->ints, ElementsAre(7, 8));
    const auto ints = test::must(decode(compressed, 3, binary(16ull) + coded_ints())).ints;
    EXPECT_THAT(std::vector({ints.at(0), ints.at(1), ints.at(15)}), ElementsAre(5, 305, 319));
    EXPECT_EQ(decode(compressed, 9, binary(16ull, 'i') + coded_ints())->doubles.at(15), 319.0);

    // The coded integers are indices into this table. Element 1 has index 305, and 305 * 0.5 =
    // 152.5; the greatest index, 319, needs 320 entries.
    std::string table = binary(16ull, 't', 320);
    for (int i = 0; i < 320; ++i) table += binary(0.5f * static_cast<float>(i));
    EXPECT_EQ(decode(compressed, 8, table + coded_ints())->floats.at(1), 152.5f);
}

TEST(UsdCrate, RefusesArraysThatTheFileDoesNotHold) {
    constexpr auto compressed = array_bit | compressed_bit;
    // 2^60 matrices of 128 bytes make 2^67 bytes, which wraps to 0 in 64 bits, so a plain product
    // would slip through a size check.
    EXPECT_FALSE(decode(array_bit, 15, binary(1ull << 60)));
    EXPECT_FALSE(decode(array_bit, 11, binary(1ull, 2)));
    EXPECT_FALSE(decode(compressed, 3, binary(100'000'000ull) + coded_ints()));
    EXPECT_FALSE(decode(compressed, 8, binary(16ull, 't', 1, 0.5f) + coded_ints()));
}

TEST(UsdCrate, SurvivesDamageAnywhere) {
    const auto sound = test::file_text(test::project_path("tests/usd/fixtures/floor.usdc"));
    PathTable paths;
    const auto read = [&](std::string_view file) -> Result<> {
        const auto layer = TRY(read_crate_layer({nullptr, as_bytes(file)}, paths.root()));
        for (const auto& [path, prim] : layer.prims) {
            for (const auto& [name, property] : prim.properties) {
                EXPECT_TRUE(!property.default_value || layer.values->value(*property.default_value));
            }
        }
        return {};
    };
    for (std::size_t i = 0; i < sound.size(); ++i) {
        auto damaged = sound;
        damaged[i] = static_cast<char>(~damaged[i]);
        // A file with one flipped byte may still be readable, so the result is ignored. Reading
        // must merely end, and the defaults of a layer that does load must decode.
        std::ignore = read(damaged);
        EXPECT_FALSE(read(sound.substr(0, i))) << i;
    }
    EXPECT_TRUE(read(sound));
    // Byte 9 is the minor version, after eight bytes of signature and the major version.
    EXPECT_EQ(read(std::string(sound).replace(9, 1, "\x02")).error().message, "crate version 0.2.0 is not supported");
}

std::string package_of(std::initializer_list<std::pair<std::string, std::string>> members, std::uint16_t method = 0) {
    std::string zip;
    for (const auto& [name, data] : members) {
        const auto size = static_cast<std::uint32_t>(data.size());
        // A local header takes 30 bytes before the name. The 32-bit name size also fills the
        // 16-bit length of the extra field with zero.
        zip +=
            "PK\x03\x04" + binary(0, method, 0ull, size, size, static_cast<std::uint32_t>(name.size())) + name + data;
    }
    return zip;
}

TEST(UsdPackage, ResolvesInsideNestedPackages) {
    const auto inner =
        package_of({{"in.usda", "#usda 1.0\ndef \"P\" { asset nested = @./t.png@ }"}, {"t.png", "inner"}});
    const auto part = R"(#usda 1.0
        def "P" (references = @../inner.usdz@</P>) {
            asset beside = @t.png@; asset at_root = @r.png@; asset strict = @./r.png@; asset outside = @o.png@
        })";
    const test::TempDir folder;
    folder.write("[x]/o.png", "outside");
    // The first member of a package is its root layer, so `top/root.usda` must stay first.
    const auto stage = test::must(Stage::open(
        folder.write("[x]/a.usdz", package_of({{"top/root.usda", "#usda 1.0\n(subLayers = [@../parts/part.usda@])"},
                                               {"parts/part.usda", part},
                                               {"parts/t.png", "beside"},
                                               {"top/r.png", "root"},
                                               {"inner.usdz", inner}}))));
    const auto content = [&](const char* name) {
        const auto asset = stage->resolver().open(default_asset(*stage, *stage->prim_at("/P"), name)->resolved);
        return std::string(asset ? as_text(asset->bytes) : "none");
    };
    // `r.png` is not beside `part.usda` but is found beside the root layer, while `./r.png` is
    // looked for only beside `part.usda`. `o.png` is found outside, next to the package.
    EXPECT_THAT(
        std::vector({content("beside"), content("at_root"), content("strict"), content("outside"), content("nested")}),
        ElementsAre("beside", "root", "none", "outside", "inner"));

    const auto deflated = Stage::open(folder.write("b.usdz", package_of({{"a.usda", "#usda 1.0"}}, 8)));
    EXPECT_THAT(deflated.error().message, testing::HasSubstr("compressed"));
}

}  // namespace
}  // namespace kestrune::usd
