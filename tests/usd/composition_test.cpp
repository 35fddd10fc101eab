/*
 * Checks how layers and arcs combine into one stage, using small scenes written as text. UsdScene
 * takes the root layer, which other layers can name as root.usda, and a map of further layers by
 * file name. Most opinions carry a token "v" that names their source, so voices() turns the
 * strength order of a prim into one string to compare. Paths in traversal order, mapped targets
 * and sampled values are compared in the same way.
 */
#include "scene.hpp"
#include "usd/animated_value.hpp"

namespace kestrune::usd {
namespace {

using test::UsdScene;
using testing::ElementsAre;
using testing::HasSubstr;

/// What each opinion says in its attribute "v", strongest first.
std::string voices(const Prim& prim) {
    // An opinion without "v" adds nothing, so a bare over stays unnoticed in the expected strings,
    // and a prim where nobody speaks gives "". A "v" must have a default value, as it is
    // dereferenced unchecked; time samples alone would not do.
    std::vector<std::string_view> said;
    for (const auto& opinion : prim.opinions) {
        const auto* spec = opinion.spec->find("v");
        if (spec) said.push_back(opinion.layer->values->value(*spec->default_value)->texts.at(0));
    }
    return join(said, " ");
}

std::string target_texts(const Prim& prim, std::string_view name) {
    // Keeps the composed order and gives "" for an empty list, so a test can tell a cleared
    // relationship from one that still has targets.
    std::vector<std::string> texts;
    for (const auto path : targets(prim, name)) texts.push_back(path.text());
    return join(texts, " ");
}

TEST(UsdComposition, RanksEveryKindOfArc) {
    // The metadata names the arcs in a different order from the expected one, so that the result
    // can only come from the kind of arc, not from where it is written. Only between the two
    // references does the written order count.
    const UsdScene scene(R"((subLayers = [@sub.usda@])
        def "P" (specializes = </S>; payload = @a.usda@</Payload>; references = [@a.usda@</First>, @a.usda@</Second>]
                 variantSets = "s"; variants = { string s = "x" }; inherits = </C>) {
            token v = "local"
            variantSet "s" = { "x" { token v = "variant" } "y" { token v = "unselected" } }
        }
        class "C" { token v = "class" }
        class "S" { token v = "specialized" })",
                         {{"sub.usda", R"(over "P" { token v = "sublayer" })"},
                          {"a.usda", R"(def "First" { token v = "first" } def "Second" { token v = "second" }
                                        def "Payload" { token v = "payload" })"}});
    EXPECT_EQ(voices(scene["/P"]), "local sublayer class variant first second payload specialized");
}

TEST(UsdComposition, RanksOwnArcsAboveThoseOfAncestors) {
    const UsdScene scene(R"(
        def "A" (references = </X>; inherits = </C>) { def "B" (references = </Y/Deep>) {} }
        def "X" { def "B" { token v = "ancestral" } }
        class "C" { def "B" { token v = "ancestral-class" } }
        def "Y" (references = </Z>) { over "Deep" { token v = "own" } }
        def "Z" { def "Deep" { token v = "own-through-ancestor" } })");
    // The kind of arc counts before its depth: the class that /A inherits beats the reference on
    // /A/B itself. Between two references the prim's own wins, together with all that it brings:
    // /Z/Deep, reached through the parent of /Y/Deep, still comes before /X/B.
    EXPECT_EQ(voices(scene["/A/B"]), "ancestral-class own own-through-ancestor ancestral");
}

TEST(UsdComposition, EchoesClassesInEveryOuterStack) {
    const std::map<std::string, std::string> assets{
        {"set.usda", R"(def "Set" (references = @model.usda@</Model>) { token v = "set" }
                        class "Class" { token v = "set-class" })"},
        {"model.usda", R"(
            def "Model" (inherits = </Class>) {
                token v = "model"
                class "Local" { token v = "model-local"; def "Tip" (inherits = </Model/Local/Inner>) { token v = "tip" }
                                class "Inner" { token v = "inner" } }
                def "Arm" (inherits = </Model/Local>) { token v = "model-arm" }
            }
            class "Class" (inherits = </Base>) { token v = "model-class" }
            class "Base" { token v = "model-base" })"}};
    const UsdScene scene(R"(
        def "Shot" (references = @set.usda@</Set>) {
            over "Local" { token v = "shot-local"; over "Inner" { token v = "shot-inner" } }
            over "Arm" { over "Inner" { token v = "shot-arm-inner" } }
        }
        def "Part" (references = @model.usda@</Model/Arm>) {}
        class "Class" { token v = "shot-class"; over "Arm" { token v = "shot-class-arm" } }
        class "Base" { token v = "shot-base" })",
                         assets);
    // A class is looked up again at its place in each layer stack that the references pass
    // through, outermost first. Model inherits /Class, which inherits /Base, so the scene's own
    // /Class and /Base speak before anything in set.usda; that layer has no /Base to add.
    EXPECT_EQ(voices(scene["/Shot"]), "shot-class shot-base set set-class model model-class model-base");
    // Local lies inside the referenced Model, so its path becomes /Shot/Local in the scene. /Class
    // lies outside and keeps its path, which gives /Class/Arm for this child.
    EXPECT_EQ(voices(scene["/Shot/Arm"]), "shot-local shot-class-arm model-arm model-local");
    // Tip comes from Local through the inheritance of Arm, so its class Inner is sought beneath
    // both: at /Shot/Arm/Inner, then at /Shot/Local/Inner.
    EXPECT_EQ(voices(scene["/Shot/Arm/Tip"]), "shot-arm-inner shot-inner tip inner");
    // The reference takes in only Arm. Local lies outside of it and has no counterpart in the
    // scene, so "shot-local" is missing, while the root class still echoes.
    EXPECT_EQ(voices(scene["/Part"]), "shot-class-arm model-arm model-local");
}

TEST(UsdComposition, PutsWhatIsSpecializedBehindEverythingElse) {
    const UsdScene scene(R"(
        def "P" (references = [@a.usda@</Rusty>, @a.usda@</Other>]) { token v = "local" }
        over "Metal" { token v = "scene-metal" }
        over "Matter" { token v = "scene-matter" }
        def "World" (references = @a.usda@</Robot>) { over "Metal" { token v = "world-metal" } })",
                         {{"a.usda", R"(
        def "Rusty" (specializes = </Metal>) { token v = "rusty" }
        def "Other" { token v = "other" }
        def "Metal" (specializes = </Matter>) { token v = "metal" }
        def "Matter" { token v = "matter" }
        def "Robot" { def "Metal" { token v = "metal" } def "Rusty" (specializes = </Robot/Metal>) { token v = "rusty" } })"}});
    // Metal is specialized by the first reference, yet falls behind the second one, "other". Each
    // specialized prim then speaks as a group, the scene's opinion before the asset's, and Metal
    // as a whole before Matter, which it specializes.
    EXPECT_EQ(voices(scene["/P"]), "local rusty other scene-metal metal scene-matter matter");
    // Here the target lies inside the referenced Robot, so /Robot/Metal is overridden at
    // /World/Metal.
    EXPECT_EQ(voices(scene["/World/Rusty"]), "rusty world-metal metal");
}

TEST(UsdComposition, SelectsVariantsFromTheWholeTree) {
    const UsdScene scene(R"(
        def "Chosen" (references = @a.usda@; variants = { string size = "big" }) {}
        def "Default" (references = @a.usda@) {}
        def "Cleared" (references = @a.usda@; variants = { string size = "" }) {}
        def "FromWeaker" (references = @a.usda@; variantSets = "colour") {
            variantSet "colour" = { "red" { token v = "own-red" } "blue" { token v = "own-blue" } }
        }
        def "Part" (references = @a.usda@</A/Source>) {})",
                         {{"a.usda", R"((defaultPrim = "A")
        def "A" (variantSets = ["colour", "size"]; variants = { string size = "small" }) {
            variantSet "colour" = { "red" { token v = "red" } "blue" { token v = "blue" } }
            variantSet "size" = {
                "small" (variants = { string colour = "red" }) { token v = "small"; def "Source" { token v = "small" } }
                "big" (variantSets = "trim"; variants = { string trim = "gold" }) {
                    token v = "big"
                    variantSet "trim" = { "gold" { token v = "gold" } }
                    def "Source" { token v = "big" }
                    def "Heir" (inherits = </A/Source>) {}
                }
            }
            def "Copy" (references = </A/Source>) {}
        })"}});
    // "big" replaces the asset's "small", and with it goes the choice of a colour, which only the
    // small variant makes. The big variant chooses its own trim instead.
    EXPECT_EQ(voices(scene["/Chosen"]), "big gold");
    // The small variant chooses red, though red is the stronger of the two: "colour" stands first
    // in variantSets.
    EXPECT_EQ(voices(scene["/Default"]), "red small");
    // An empty selection is still an opinion: it hides the weaker "small" and picks no variant.
    EXPECT_EQ(voices(scene["/Cleared"]), "");
    // The prim has a colour set of its own but no selection for it, so the choice found in the
    // asset's small variant settles both sets.
    EXPECT_EQ(voices(scene["/FromWeaker"]), "own-red red small");
    // Source exists only within variants, so the reference has to apply the selection of its
    // parent A, "small", to reach it. Under /Chosen, the same path leads to the big one.
    EXPECT_EQ(voices(scene["/Part"]), "small");
    EXPECT_EQ(voices(scene["/Chosen/Copy"]), "big");
    EXPECT_EQ(voices(scene["/Chosen/Heir"]), "big");
}

TEST(UsdComposition, EditsListsAcrossLayers) {
    const UsdScene scene(
        R"((subLayers = [@deep/sub.usda@])
        def "P" (delete references = @./a.usda@</A>; prepend references = @./a.usda@</C>) {
            reorder nameChildren = ["Z", "Y"]
            delete rel r = </a>
            add rel r = [</b>, </e>]
            prepend rel r = </d>
            append rel r = </c>
            reorder rel order = [</c>, </a>]
            rel cleared = None
            def "X" {} def "Z" {}
        })",
        {{"deep/sub.usda", R"(over "P" (references = [@../a.usda@</A>, @../a.usda@</B>]) {
                                rel r = [</a>, </c>, </b>, </d>]; rel order = [</x>, </a>, </b>, </c>]; rel cleared = </a>
                                def "W" {} def "Y" {} })"},
         {"a.usda", R"(def "A" { token v = "a" } def "B" { token v = "b" } def "C" { token v = "c" })"}});
    // The sublayer lists A and B; the root deletes A and prepends C. This works only if "./a.usda"
    // and "../a.usda", each taken from its own layer's folder, are recognised as the same file.
    EXPECT_EQ(voices(scene["/P"]), "c b");
    // The weaker list is a c b d. Deleting a leaves c b d; adding b and e leaves b in place and
    // gives c b d e; prepending d gives d c b e; appending c gives d b e c.
    EXPECT_EQ(target_texts(scene["/P"], "r"), "/d /b /e /c");
    // An item that the reorder does not name moves along with the named one before it: b follows
    // a, and x, with nothing before it, stays in front.
    EXPECT_EQ(target_texts(scene["/P"], "order"), "/x /c /a /b");
    EXPECT_EQ(target_texts(scene["/P"], "cleared"), "");
    // Children of the weaker layer come first, so the list before reordering is W Y X Z. Z then
    // moves ahead of Y, and X stays behind Y.
    EXPECT_EQ(scene.traversal(), "/P /P/W /P/Z /P/Y /P/X");
}

TEST(UsdComposition, MapsTargetsThroughArcs) {
    const std::string source = R"(def "Source" { rel r = [</Source/In>, <In.x>, </Outside>] })";
    const UsdScene scene(source + R"(
        def "External" (references = @a.usda@</Source>) {}
        def "Internal" (references = </Source>) {}
        def "Heir" (inherits = </Source>) {})",
                         {{"a.usda", source}});
    // The relative target is anchored at Source before mapping. /Outside has no counterpart across
    // a reference to another file and is dropped, whereas the two arcs within the same file below
    // keep it.
    EXPECT_EQ(target_texts(scene["/External"], "r"), "/External/In /External/In.x");
    EXPECT_EQ(target_texts(scene["/Internal"], "r"), "/Internal/In /Internal/In.x /Outside");
    EXPECT_EQ(target_texts(scene["/Heir"], "r"), "/Heir/In /Heir/In.x /Outside");
}

TEST(UsdComposition, TraversesOnlyWhatIsDefinedActiveAndOutsideInstances) {
    const UsdScene scene(R"(
        class "Class" { def "Child" { token v = "shared" } }
        def "Defined" {}
        over "Over" { def "Child" {} }
        over "OnlyHeir" (inherits = </Class>) {}
        over "DefinedHeir" (inherits = </Class>; references = </Defined>) {}
        def "Off" (active = false) { def "Child" {} }
        def "Instance" (instanceable = true; references = </Class>) { over "Child" { token v = "local" } def "Extra" {} }
        def "NoArcs" (instanceable = true) { def "Child" {} })");
    // A class spec does not define its heir, so /OnlyHeir is left out, while the reference to a
    // def brings /DefinedHeir in. /Instance is listed without its children. /NoArcs has no arc
    // whose contents could be shared, so it is treated as an ordinary prim in spite of its flag.
    EXPECT_EQ(scene.traversal(), "/Defined /DefinedHeir /DefinedHeir/Child /Instance /NoArcs /NoArcs/Child");
    // Local opinions beneath an instance are ignored, and a child that only they define does not
    // exist.
    EXPECT_EQ(voices(scene["/Instance/Child"]), "shared");
    // Being left out of the traversal is not being absent: a prim that is merely not defined can
    // still be looked up, unlike a child of an inactive one.
    EXPECT_TRUE(scene.stage->prim_at("/Over/Child"));
    EXPECT_FALSE(scene.stage->prim_at("/Instance/Extra") || scene.stage->prim_at("/Off/Child"));
}

TEST(UsdComposition, LeavesOutCyclesAndUnreadableLayers) {
    const UsdScene scene(
        R"((subLayers = [@root.usda@, @absent.usda@])
        def "A" (references = [@bad.usda@, @b.usda@, @b.usda@</B>]) { token v = "a"; def "Down" (inherits = </A>) {} }
        def "C" (references = </D/X>) { def "Y" { token v = "y" } }
        def "D" (references = </C/Y>) { def "X" { token v = "x" } })",
        {{"bad.usda", "def"}, {"b.usda", R"(def "B" (references = @root.usda@</A>) { token v = "b" })"}});
    // /A/Down inherits its own parent, which would nest Down without end, and /C and /D each refer
    // to a child of the other. The arc that would close a circle is dropped and the rest of the
    // prim stays.
    EXPECT_EQ(scene.traversal(), "/A /A/Down /C /C/Y /D /D/X");
    EXPECT_EQ(voices(scene["/A"]), "a b");
    EXPECT_EQ(voices(scene["/C"]), "x");
    // Only layers that cannot be loaded are listed. Neither the root naming itself as a sublayer
    // nor the reference to b.usda without a prim path, for which that file has no default prim,
    // counts as one.
    EXPECT_THAT(scene.stage->left_out_layers(), ElementsAre(HasSubstr("absent.usda"), HasSubstr("bad.usda")));
}

TEST(UsdComposition, RefusesArcsThatMultiply) {
    // Each level leads to the next one twice, so 40 levels would make 2^40 arcs or prims, and 20
    // doublings already pass a million. The offset in the first case makes its two references
    // differ, so that they are not one arc named twice.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {R"((references = [<NEXT>, <NEXT> (offset = 1)]) {})", "a prim has too many arcs"},
        {R"({ def "A" (references = <NEXT>) {} def "B" (references = <NEXT>) {} })",
         "the stage has more than 1000000 prims"},
        {R"({ def "A" (inherits = <NEXT>) {} def "B" { def "C" (payload = <NEXT>) {} } })",
         "the stage has more than 1000000 prims"},
    };
    const test::TempDir folder;
    for (const auto& [level, message] : cases) {
        std::string text = "#usda 1.0\n";
        for (int i = 0; i < 40; ++i) {
            // The level goes in as an argument, so its own braces are not read as placeholders.
            text += fmt::format("def \"P{}\" {}\n", i, replace_all(level, "NEXT", fmt::format("/P{}", i + 1)));
        }
        EXPECT_EQ(Stage::open(folder.write("many.usda", text)).error().message, message);
    }
}

TEST(UsdComposition, StacksASharedSublayerWhereverItIsNamed) {
    const UsdScene diamond("(subLayers = [@a.usda@, @b.usda@])",
                           {{"a.usda", R"((subLayers = [@shared.usda@]) def "A" {})"},
                            {"b.usda", R"((subLayers = [@shared.usda@]) def "B" {})"},
                            {"shared.usda", R"((subLayers = [@root.usda@]) def "Shared" {})"}});
    // Children of weaker layers come first. shared.usda stands beneath both a.usda and b.usda, so
    // its prim leads; were it stacked beneath a.usda only, /B would come before it. Its own
    // sublayer, the root, closes a circle and is skipped.
    EXPECT_EQ(diamond.traversal(), "/Shared /B /A");

    std::map<std::string, std::string> doubling{{"40", R"(def "Last" {})"}};
    for (int i = 0; i < 40; ++i) doubling[std::to_string(i)] = fmt::format("(subLayers = [@{0}@, @{0}@])", i + 1);
    // There are 2^40 ways down to the last layer, so this finishes only if a layer already dealt
    // with is not walked again for each of them.
    EXPECT_EQ(UsdScene("(subLayers = [@0@])", doubling).traversal(), "/Last");
}

TEST(UsdComposition, CombinesArcsAsProductionAssetsDo) {
    // In every case the prim looked at is /P/Q, and the asset is the text of a.usda.
    const struct {
        std::string_view what, root, asset, voices;
    } cases[] = {
        {"a selection reaches the variant of a payload behind a reference",
         R"(def "P" (references = @a.usda@</A>; variants = { string s = "y" }) { def "Q" {} })",
         R"(def "A" (payload = </Load>; variants = { string s = "x" }) {}
            def "Load" (variantSets = "s") {
                variantSet "s" = { "x" { def "Q" { token v = "x" } } "y" { def "Q" { token v = "y" } } } })",
         "y"},
        {"a variant selects the variant of a child",
         R"(def "P" (references = @a.usda@</A>; variants = { string s = "x" }) {})",
         R"(def "A" (variantSets = "s") {
                variantSet "s" = { "x" { over "Q" (variants = { string t = "b" }) {} } }
                def "Q" (variantSets = "t") { variantSet "t" = { "a" { token v = "a" } "b" { token v = "b" } } } })",
         "b"},
        {"a class of the scene selects the variant of an asset",
         R"(class "C" (variants = { string s = "y" }) {} def "P" { def "Q" (references = @a.usda@</A>) {} })",
         R"(def "A" (inherits = </C>; variantSets = "s"; variants = { string s = "x" }) {
                variantSet "s" = { "x" { token v = "x" } "y" { token v = "y" } } })",
         "y"},
        {"a class is echoed through a reference inside a variant",
         R"(class "C" { token v = "scene-class" }
            def "P" (variantSets = "s"; variants = { string s = "x" }) {
                variantSet "s" = { "x" { def "Q" (references = @a.usda@</A>) { token v = "variant" } } } })",
         R"(def "A" (inherits = </C>) { token v = "asset" } class "C" { token v = "class" })",
         "variant scene-class asset class"},
        {"a reference inside a variant names a sibling that an ancestor's payload brings",
         R"(def "P" (payload = @a.usda@</A>; variantSets = "s"; variants = { string s = "x" }) {
                variantSet "s" = { "x" { def "Q" (references = </P/R>) {} over "R" { token v = "variant" } } } })",
         R"(def "A" { def "R" { token v = "payload" } })", "variant payload"},
        {"a sub-root reference reaches into an instance", R"(def "P" { def "Q" (references = @a.usda@</A/R>) {} })",
         R"(def "A" (instanceable = true; references = </B>) { over "R" { token v = "ignored" } }
            def "B" { def "R" { token v = "prototype" } })",
         "prototype"},
        {"an internal reference in a sublayer sees the whole stack",
         R"((subLayers = [@a.usda@]) over "R" { token v = "root" })",
         R"(def "P" { def "Q" (references = </R>) {} } def "R" { token v = "sublayer" })", "root sublayer"},
        {"an ancestor's specializes is weaker than its payload",
         R"(def "P" (references = @a.usda@</A>; payload = @a.usda@</B>) {})",
         R"(def "A" (specializes = </S>) {} def "B" { def "Q" { token v = "payload" } }
            def "S" { def "Q" { token v = "specialized" } })",
         "payload specialized"},
        {"the scene overrides the class of an instance, but not its contents",
         R"(def "P" (instanceable = true; references = @a.usda@</A>) { over "Q" { token v = "ignored" } }
            class "C" { over "Q" { token v = "class" } })",
         R"(def "A" (inherits = </C>) { def "Q" { token v = "asset" } })", "class asset"},
    };
    for (const auto& [what, root, asset, expected] : cases) {
        // In the two instance cases the ignored opinions are written on the instance's own
        // children. The scene's class is heard all the same, because it arrives through an arc of
        // the instance and so belongs to the contents that instances share. The description tells
        // a failing case from the others.
        EXPECT_EQ(voices(UsdScene(root, {{"a.usda", std::string(asset)}})["/P/Q"]), expected) << what;
    }
}

TEST(UsdComposition, CarriesTimeThroughOffsetsAndRates) {
    const UsdScene scene(R"((timeCodesPerSecond = 48; subLayers = [@sub.usda@ (offset = 100)])
                            over "P" { float hidden = 7 })",
                         {{"sub.usda", R"(def "P" (references = @a.usda@</A> (offset = 5; scale = 3)) {})"},
                          {"a.usda", R"((framesPerSecond = 12) def "A" {
                               float x.timeSamples = { 2: 30, 0: 10, 3: None, 4: 50, 2: 20 }
                               float hidden.timeSamples = { 0: 1 }
                               quatf q.timeSamples = { 0: (1, 0, 0, 0), 2: (-0.6, 0, 0, -0.8) } })"}});
    const AnimatedValue x(scene["/P"], "x", types::float1);
    // a.usda runs at 12 codes per second, its frame rate standing in for the rate it does not
    // state, and sub.usda at the default of 24. Time t becomes 3 * 2t + 5 in the sublayer, and 2 *
    // (6t + 5) + 100 = 12t + 110 in the root at 48. So 0 lands at 110 and 2 at 134.
    EXPECT_EQ(x.samples().at(0).time, 110);
    EXPECT_EQ(x.samples().at(1).time, 134);
    // Samples are sorted, and the later of two at the same time wins, so 2 holds 20. Before the
    // first sample its value holds; 122 is halfway from 10 to 20; 140 holds 20, as the next
    // sample, at 146, is a block and cannot be blended with; after the last, 50 stays.
    EXPECT_THAT(std::vector({x.at(0)->floats[0], x.at(122)->floats[0], x.at(140)->floats[0], x.at(999)->floats[0]}),
                ElementsAre(10, 15, 20, 50));
    // From 146 until the sample at 158 the block leaves no value.
    EXPECT_FALSE(x.at(150));
    EXPECT_FALSE(default_value(scene["/P"], "x"));
    // The root's plain default is stronger than the time samples of the asset and hides them at
    // each time.
    EXPECT_EQ(AnimatedValue(scene["/P"], "hidden", types::float1).at(110)->floats[0], 7);
    // The second rotation is negated first to take the shorter way, giving (0.6, 0, 0, 0.8).
    // Halfway, z is the sine of half the angle whose cosine is 0.6: sqrt((1 - 0.6) / 2) =
    // sqrt(0.2). Without the negation z would be negative.
    EXPECT_NEAR(AnimatedValue(scene["/P"], "q", types::quatf).at(122)->floats[2], std::sqrt(0.2), 1e-6);
}

}  // namespace
}  // namespace kestrune::usd
