/*
 * Checks the USDA text reader through whole stages: the values it gives for literals, the syntax
 * it skips without losing its place, and the errors it reports. Tests on valid text go through
 * `UsdScene` and look up prims, attributes and metadata. The error test writes its own files,
 * since `UsdScene` unwraps the opened stage and so cannot hand back a failure.
 */
#include "scene.hpp"

namespace kestrune::usd {
namespace {

using test::UsdScene;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsNan;

TEST(UsdText, ReadsEveryKindOfLiteral) {
    const UsdScene scene(R"usd(
        def "P" {
            double[] numbers = [1., .5, -1e-3, 2E2, inf, -inf, nan, "-inf",]
            custom uniform bool[] flags = [true, false, 1, 0]; int[] empty = []
            half rounded = 0.707
            quatf turn = (4, 1, 2, 3)
            matrix2d matrix = ((1, 2), /* rows */ (3, 4))  // of a matrix
            string[] texts = ["a\"#b", 'it\'s', """two
"lines\"""", "\x41\101\n\q", ""]
            asset[] assets = [@a\b #1.png@, @@, @@@x@y\@@@z@@@@]
            token größe:def = "t"
            PointFloat[] old = [(1, 2, 3)]
            float blocked = None
            float declared
        })usd");
    const auto value = [&](const char* name) { return *default_value(scene["/P"], name); };
    EXPECT_THAT(value("numbers").doubles, ElementsAre(1, .5, -1e-3, 200, INFINITY, -INFINITY, IsNan(), -INFINITY));
    EXPECT_THAT(value("flags").ints, ElementsAre(1, 0, 1, 0));
    EXPECT_EQ(value("empty").size(), 0u);
    // Between 0.5 and 1 a half has steps of 2^-11, and 0.707 is nearest to 1448 of them.
    EXPECT_THAT(value("rounded").floats, ElementsAre(0.70703125f));
    // The text puts the real part first; the value keeps it last.
    EXPECT_THAT(value("turn").floats, ElementsAre(1, 2, 3, 4));
    EXPECT_THAT(value("matrix").doubles, ElementsAre(1, 2, 3, 4));
    // `\x41` and the octal `\101` are both A, and the unknown escape `\q` loses just its
    // backslash.
    EXPECT_THAT(value("texts").texts, ElementsAre("a\"#b", "it's", "two\n\"lines\"", "AA\nq", ""));
    // Between triple @ signs a single one is text, and `\@@@` stands for three. Of the four at the
    // end, the first is text and the others close the path.
    EXPECT_THAT(value("assets").texts, ElementsAre("a\\b #1.png", "", "x@y@@@z@"));
    EXPECT_EQ(default_token(scene["/P"], "größe:def"), "t");
    EXPECT_EQ(value("old").type, types::float3.array());
    EXPECT_FALSE(has_value(scene["/P"], "blocked") || has_value(scene["/P"], "declared"));
    EXPECT_TRUE(find_attribute(scene["/P"], "declared"));
}

TEST(UsdText, PassesOverWhatNoSchemaReads) {
    const UsdScene scene(R"usd((
            "a comment"
            customLayerData = { dictionary "a:b" = { string[] c = [")}", '@'] ; asset d = @}@ } }
            relocates = { </A/B>: </A/C>, }
            upAxis = "Z"; framesPerSecond = 30; startFrame = 5
        )
        reorder rootPrims = ["B", "A"]
        def Vendor.Thing "A"
        (
            permission = private
            symmetryFunction =
            prepend unknownList = [1, 2]
            clips = { dictionary default = { double2[] active = [(0, 0)] } }
            references = </B> (offset = 1; customData = { int n = 1 })
        )
        {
            uint64[] wide = [18446744073709551615]
            opaque outputs:group
            futureType shape = (1, [2], "3")
            double curve.spline = { bezier, 1: 5 & 6; pre (0, 0); post held, }
            custom varying rel target = <../B.x> (hidden = true)
            int last = 7
        }
        def "B" {})usd");
    // `reorder rootPrims` puts B first although A is written first.
    EXPECT_EQ(scene.traversal(), "/B /A");
    EXPECT_EQ(scene["/A"].type_name, "Vendor.Thing");
    EXPECT_EQ(targets(scene["/A"], "target").at(0).text(), "/B.x");
    // `last` follows the skipped properties, so it is found only if the reader ended each of them
    // at the right place.
    EXPECT_THAT(default_value(scene["/A"], "last")->ints, ElementsAre(7));
    const auto metadata = scene.stage->metadata();
    EXPECT_TRUE(metadata.up_axis_is_z);
    // The scene gives only `framesPerSecond`, which stands in for the time codes per second.
    EXPECT_EQ(metadata.time_codes_per_second, 30);
    EXPECT_EQ(metadata.start_time_code, 5);
}

TEST(UsdText, NamesTheLineOfAnError) {
    // Nesting this deep must end in an error and not exhaust the stack.
    std::string nested;
    for (int i = 0; i < 100'000; ++i) nested += "def \"A\" {";
    // Long enough that the text of its lines is let go as it is read.
    std::string long_array = "def \"A\" { float[] v = [";
    for (int i = 0; i < 1'000'000; ++i) long_array += "1.5,\n";
    const std::pair<std::string, std::string> cases[] = {
        {"def \"A\" {\n", "line 3: expected a prim, a property or '}' before the end of the file"},
        {"def \"A\" {}\n}", "line 3: expected a prim"},
        {"def \"A\" {}\ndef \"A\" {}", "line 3: the prim \"A\" occurs twice"},
        {"def \"1st\" {}", "name of the prim is not valid"},
        {"def \"A\" { float3 v = (1, 2) }", "expected ','"},
        {"def \"A\" { float[] v = 1 }", "expected '['"},
        {"def \"A\" { float v = info }", "expected a number"},
        {"def \"A\" { int v = 3000000000 }", "out of range"},
        {"def \"A\" { string v = \"open\n\" }", "string is not closed"},
        {"def \"A\" { rel r = </A//B> }", "path is not valid"},
        {"def \"A\" { rel r = <../../B> }", "path is not valid"},
        {"def \"A\" { rel r\n int r }", "both an attribute and a relationship"},
        {"(data = { int[] a = [1 })", "expected ']'"},
        {"(data = " + std::string(100'000, '['), "before the end of the file"},
        {nested, "nested too deeply"},
        {long_array + "]\n int w = x }", "line 1000003: expected a number"},
    };
    const test::TempDir folder;
    for (const auto& [text, message] : cases) {
        const auto stage = Stage::open(folder.write("bad.usda", "#usda 1.0\n" + text));
        // A stage that opened has no error to read, so the test ends here.
        ASSERT_FALSE(stage) << message;
        EXPECT_THAT(stage.error().message, HasSubstr(message));
    }
}

}  // namespace
}  // namespace kestrune::usd
