/*
 * Drives the interface kit frame by frame, with simulated pointer, keyboard and clipboard, and
 * checks layout, input, motion and drawing. Most tests give show_only a closure that builds the
 * whole interface; it runs again on later frames, so what it captures by reference can be changed
 * between them. Events are queued and take effect when a frame runs, and widgets are looked up by
 * name or text afterwards. The glyph cache and the background jobs are tested without that
 * harness.
 */
#include <gmock/gmock.h>

#include <future>

#include "framework/glyph_cache.hpp"
#include "framework/pending.hpp"
#include "framework/ui.hpp"
#include "support/gui_harness.hpp"

namespace kestrune {
namespace {

using testing::ElementsAre;
using ui::Key;

// Line limits are byte offsets into the text, so the pieces show exactly where it was cut,
// including spaces kept at the end of a line.
std::vector<std::string> lines_of(std::string_view text, float max_width) {
    std::vector<std::string> lines;
    for (const auto& line : ui::layout_text(text, {.wrap = true, .max_width = max_width}).lines)
        lines.emplace_back(text.substr(line.begin, line.end - line.begin));
    return lines;
}

struct Kit : testing::Test, test::GuiHarness {};

TEST_F(Kit, PremultipliedColorsKeepTheirHue) {
    // Components are multiplied by alpha in linear light and then encoded as sRGB. White at alpha
    // 51 is 0.2, which encodes to about 0.484, or 124 of 255. In the same way 75 at alpha 18
    // stands for nearly full white.
    const auto veil = ui::to_straight({75, 75, 75, 18});
    EXPECT_GE(veil.r, 253);
    EXPECT_EQ(veil.a, 18);
    EXPECT_EQ(ui::with_alpha(ui::white, 51), (ui::Color{124, 124, 124, 51}));
}

TEST_F(Kit, TextWrapsAtWordsAndIdeographsAndInsideAWordOnlyWhenItMust) {
    EXPECT_THAT(lines_of("one two three\n\nx", ui::text_width("one two t")), ElementsAre("one two ", "three", "", "x"));
    EXPECT_THAT(lines_of("mmmmm", ui::text_width("mm")), ElementsAre("mm", "mm", "m"));
    // The full stop may not begin a line, so it takes the ideograph before it along, although
    // three would fit on the first line.
    EXPECT_THAT(lines_of("日本語。です", ui::text_width("日本語")), ElementsAre("日本", "語。で", "す"));
    // Even with no width each line takes one character, so the layout ends. The invalid byte
    // counts as a character.
    EXPECT_THAT(lines_of("a\xff", 0), ElementsAre("a", "\xff"));

    // Without wrapping, a text that is too long is cut to the width and marked as elided.
    const auto cut = ui::layout_text(std::string(100'000, 'x'), {.max_width = 50});
    EXPECT_TRUE(cut.elided);
    EXPECT_LE(cut.size.x, 50);
}

TEST_F(Kit, PairsOfLettersAreKerned) {
    for (const auto& [left, right] : {std::pair{"A", "V"}, {"T", "o"}, {"Г", "о"}}) {
        const float apart = ui::text_width(left) + ui::text_width(right);
        EXPECT_THAT(ui::text_width(std::string(left) + right) / apart,
                    testing::AllOf(testing::Gt(0.8f), testing::Lt(0.99f)))
            << left;
    }
    // Ideographs keep their full width side by side.
    EXPECT_FLOAT_EQ(ui::text_width("日本"), 2 * ui::text_width("日"));
}

TEST_F(Kit, EveryScriptAndSymbolOfTheTextsHasItsOwnGlyph) {
    // A private-use code point that fonts are not expected to cover shows which face and index
    // stand for a missing glyph. The loop then looks for that pair.
    const auto& missing = *ui::layout_text("\U0010FFFD", {}).lines[0].glyphs[0].glyph;
    for (const bool bold : {false, true}) {
        const auto layout =
            ui::layout_text("éßЖ中あ한…×°✓○⊗◀▶📁🔍🔤🖼📤⏳✨✅", {.bold = bold});
        for (const auto& placed : layout.lines[0].glyphs) {
            const auto& glyph = *placed.glyph;
            EXPECT_TRUE(glyph.symbol || (glyph.face && (glyph.face != missing.face || glyph.index != missing.index)))
                << "at byte " << placed.byte;
        }
    }
}

TEST(GlyphCache, WithoutAnyFontTheBuiltInFaceDrawsLatinText) {
    ui::GlyphCache cache;
    cache.set_fonts({});
    for (const char32_t character : {U'A', U'g', U'7', U'?'}) {
        auto& glyph = cache.glyph(character, true);
        ASSERT_TRUE(glyph.face) << static_cast<char>(character);
        EXPECT_GT(glyph.advance, 0.3f);
        EXPECT_GT(cache.sprite(glyph, 14, 0).pixels.width(), 2) << static_cast<char>(character);
    }
}

TEST_F(Kit, RowsAlignTheirItemsAndTheRightSideComesFirst) {
    show_only([] {
        ui::split_row([] { ui::label(std::string(200, 'w')); }, [] { ui::widget("right", {30, 40}); });
        ui::columns(2, [](int) { ui::widget("cell", {ui::available_width(), 10}); });
    });
    const auto label = find(std::string(200, 'w')), right = find("right");
    // The content runs from x = 72 to 312, so the right widget starts at 312 - 30 = 282 and the
    // label gets what is left.
    EXPECT_EQ(right, ui::Rect::from_size({282, 16}, {30, 40}));
    EXPECT_LE(label.max.x, right.min.x);
    EXPECT_EQ(label.center().y, right.center().y);
    // Two columns of 116 and a gap of 8 fill the 240, so the second starts at 72 + 116 + 8 = 196.
    // The row above ends at 16 + 40 = 56, and a gap of 4 leads to 60.
    EXPECT_THAT(find_all("cell"),
                ElementsAre(ui::Rect::from_size({72, 60}, {116, 10}), ui::Rect::from_size({196, 60}, {116, 10})));
}

TEST_F(Kit, ClicksFasterThanFramesAllCountAndGoToTheTopmostWidget) {
    int outer = 0, inner = 0;
    show_only([&] {
        const auto card = ui::widget("outer", {100, 100});
        outer += card.clicked;
        // Shrinking 100 by 40 on each side leaves a 20 by 20 area in the middle. It is added after
        // the card and so lies on top of it.
        inner += ui::interact("inner", card.rect.shrunk(40)).clicked;
    });
    for (const Vec2 position : {find("inner").center(), find("inner").center(), find("outer").min + 1.0f}) {
        // All three clicks are queued before a frame runs. Each needs its own position, as the
        // pointer has moved on by the time they are handled.
        gui.toolkit.context.push_event(ui::PointerMoved{position});
        for (const bool down : {true, false})
            gui.toolkit.context.push_event(ui::PointerButton{ui::Button::Primary, down});
    }
    settle();
    // A press that is released elsewhere is not a click, so neither count changes.
    drag(find("inner").center(), {500, 500});
    EXPECT_EQ(inner, 2);
    EXPECT_EQ(outer, 1);
}

TEST_F(Kit, SwitchesAnswerToPointerAndKeyboardUnlessDisabled) {
    bool locked = false, free = false;
    show_only([&] {
        ui::toggle_row("locked", locked, false);
        ui::toggle_row("free", free);
    });
    click("locked");
    click("free");
    EXPECT_FALSE(locked);
    EXPECT_TRUE(free);
    // Tab passes over the disabled switch, so Space reaches the free one.
    press(Key::Tab);
    press(Key::Space);
    EXPECT_FALSE(free);
}

TEST_F(Kit, MotionIsBoundedInStalledFramesAndTurnsBackWithoutAJump) {
    bool open = false;
    float value = 0;
    show_only([&] { value = ui::animate_progress(1, open, 5); });
    open = true;
    frame(2);
    // A stalled frame counts as at most 0.1 seconds: 0.1 * 5 = 0.5, although two seconds went by.
    // A negative time moves nothing, and 0.02 * 5 then takes 0.1 back off.
    EXPECT_FLOAT_EQ(value, 0.5f);
    frame(-1);
    EXPECT_FLOAT_EQ(value, 0.5f);
    open = false;
    frame(0.02f);
    EXPECT_FLOAT_EQ(value, 0.4f);
}

TEST_F(Kit, AFrameAsksForTheNextOnlyWhileSomethingMovesOrADelayRuns) {
    bool open = false;
    show_only([&] {
        ui::animate_progress(1, open, 5);
        ui::tooltip(ui::widget("tipped", {40, 20}), [] { ui::label("tip"); });
    });
    settle();
    // No value means that the picture is at rest, zero asks for a frame at once, and a positive
    // number is the time to wait.
    EXPECT_EQ(output().next_frame_in, std::nullopt);

    open = true;
    frame();
    EXPECT_EQ(output().next_frame_in, 0.0);
    settle();
    EXPECT_EQ(output().next_frame_in, std::nullopt);

    gui.toolkit.context.push_event(ui::PointerMoved{find("tipped").center()});
    frame(0.1f);
    frame(0.1f);
    ASSERT_TRUE(output().next_frame_in);
    // What is left of the tooltip's delay is asked for as one wait, with no frames drawn in
    // between.
    EXPECT_NEAR(*output().next_frame_in, 0.3, 1e-6);
    EXPECT_FALSE(shows("tip"));
    // Time spent at rest counts towards the delay, though it moves nothing.
    camera.rested = 0.5f;
    frame();
    camera.rested = 0;
    EXPECT_EQ(output().next_frame_in, 0.0) << "the tooltip is measured before it is shown";
    frame();
    EXPECT_TRUE(shows("tip"));
    EXPECT_EQ(output().next_frame_in, std::nullopt);
}

TEST_F(Kit, LongListsLayOutOnlyTheRowsInViewAndScrollToTheirEnd) {
    std::vector<std::size_t> shown;
    show_only([&] {
        // The closure runs once per frame, so the list must start empty to hold only the rows of
        // the latest one.
        shown.clear();
        ui::scroll_area("list", {.max_height = 100},
                        [&] { ui::visible_rows(10'000, 46, [&](std::size_t i) { shown.push_back(i); }); });
    });
    hover("list");
    scroll(-510);
    // Rows of 46 with a gap of 4 repeat every 50. Scrolled by 510, the view covers 510 to 610,
    // which touches rows 10, 11 and 12.
    EXPECT_THAT(shown, ElementsAre(10, 11, 12));
    drag(find("scroll_bar").center(), {300, 590});
    EXPECT_THAT(shown, testing::AllOf(testing::Contains(9'999), testing::SizeIs(testing::Le(3))));
}

TEST_F(Kit, AnAreaThatHoldsMoreThanItShowsSaysSoBeforeThePointerComes) {
    float content_height = 80;
    show_only([&] { ui::scroll_area("list", {.max_height = 100}, [&] { ui::space(content_height); }); });
    const auto inked_bar = [&] {
        settle();
        const auto image = screenshot(Vec4(0, 0, 0, 1));
        const auto area = find("list");
        int inked = 0;
        // Counts pixels in the four rightmost columns of the list whose red value, the first of
        // four bytes, stands out from the black background.
        for (auto y = static_cast<int>(area.min.y); y < static_cast<int>(area.max.y); ++y) {
            for (auto x = static_cast<int>(area.max.x) - 4; x < static_cast<int>(area.max.x); ++x)
                inked += image.pixels[(static_cast<std::size_t>(y) * image.width + x) * 4] > 40;
        }
        return inked;
    };
    EXPECT_EQ(inked_bar(), 0);
    // The pointer has not been near the list, so the bar must be drawn just because 400 does not
    // fit in 100.
    content_height = 400;
    EXPECT_GT(inked_bar(), 20);
}

TEST_F(Kit, MenusCloseOnAChoiceOrAPressOutside) {
    std::string chosen;
    show_only([&] {
        ui::context_menu(ui::widget("owner", {100, 40}), [&] {
            if (ui::menu_item("Never", false)) chosen = "Never";
            ui::submenu("More", [&] {
                if (ui::menu_item("Deep")) chosen = "Deep";
            });
        });
    });
    click("owner", ui::Button::Secondary);
    // Choosing a disabled item does nothing and leaves the menu open, or the hover that follows
    // would find no submenu.
    click("Never");
    hover("More");
    click("Deep");
    EXPECT_EQ(chosen, "Deep");
    EXPECT_FALSE(shows("More"));

    click("owner", ui::Button::Secondary);
    EXPECT_TRUE(shows("More"));
    click({700, 500});
    EXPECT_FALSE(shows("More"));
}

TEST_F(Kit, SliderFollowsThePointerBeyondItsEndAndResetsOnADoubleClick) {
    float value = 0;
    show_only([&] { ui::slider("level", value, 0, 2, 1.5f); });
    // The pointer ends far to the right of the slider, and the value stops at its upper limit.
    drag(find("level").center(), {700, 300});
    EXPECT_EQ(value, 2);
    double_click(find("level").center());
    EXPECT_EQ(value, 1.5f);
}

TEST_F(Kit, OneLineFieldEditsWholeCharactersWithClipboardAndUndo) {
    std::string text;
    int submitted = 0;
    show_only([&] { submitted += ui::text_field("name", text).submitted; });
    // Nothing has the focus yet, so this text goes nowhere.
    type("ignored");
    click("name");
    type("red 日本");
    // Removes the whole last character, which takes three bytes in UTF-8.
    press(Key::Backspace);
    EXPECT_EQ(text, "red 日");
    press(Key::WordLeft, true);
    press(Key::Cut);
    EXPECT_EQ(clipboard(), "日");
    // A line break in pasted text becomes a single space in a one-line field, whether it is one
    // character or two.
    gui.toolkit.context.set_clipboard("a\r\nb");
    press(Key::Paste);
    EXPECT_EQ(text, "red a b");
    // The first undo takes back the paste and the second the cut, so each was recorded as a step
    // of its own.
    press(Key::Undo);
    press(Key::Undo);
    EXPECT_EQ(text, "red 日");

    // The text is replaced from outside while the field has the focus, and typing must go on from
    // the new content. Enter then submits and gives up the focus, so the later text is ignored.
    text = "x";
    type("y");
    press(Key::Enter);
    type("ignored");
    EXPECT_EQ(text, "xy");
    EXPECT_EQ(submitted, 1);
}

TEST_F(Kit, MultiLineFieldGrowsAndLeavesKeysToAnInputMethodThatIsComposing) {
    std::string text;
    show_only([&] { ui::text_field("notes", text, {.hint = "Write here", .rows = 2}); });
    const float height = find("notes").height();
    click("Write here");
    type("a\nb\nc");
    EXPECT_GT(find("notes").height(), height);

    // Moves from the end of "c" to the end of "b". While text is being composed, Backspace belongs
    // to the input method, so the "b" stays and the finished text is added after it.
    press(Key::Up);
    gui.toolkit.context.push_event(ui::TextComposed{"にほ"});
    press(Key::Backspace);
    type("日本");
    EXPECT_EQ(text, "a\nb日本\nc");
    EXPECT_TRUE(output().text_cursor);
}

TEST_F(Kit, IconsAreKeptByNameAndJunkLeavesNothingBehind) {
    // A failed decode must not be remembered under its name, or the next call could not create the
    // texture. Once one is kept, it is returned without a look at the bytes.
    EXPECT_FALSE(ui::icon_texture("dot", as_bytes("junk")));
    const auto made = ui::cached_texture("dot", [] { return ui::Texture(Image{1, 1, {1, 2, 3, 4}}); });
    EXPECT_TRUE(made);
    EXPECT_EQ(ui::icon_texture("dot", as_bytes("junk")), made);
}

TEST(PendingJob, OneJobRunsPerSlotAndAFailedOneFreesIt) {
    std::optional<Pending<int>> slot;
    const auto outcome = [&] {
        // Polls until the slot is empty, keeping the value of the last call. A job that throws
        // empties the slot without a value.
        std::optional<int> result;
        while (slot) result = collect_pending(slot);
        return result;
    };
    std::promise<int> answer;
    spawn_pending(slot, [future = answer.get_future()]() mutable { return future.get(); });
    // The first job still waits for its answer, so this one is dropped and not queued; the result
    // below is 1, not 2.
    spawn_pending(slot, [] { return 2; });
    EXPECT_FALSE(collect_pending(slot));
    answer.set_value(1);
    EXPECT_EQ(outcome(), 1);

    spawn_pending(slot, []() -> int { throw std::runtime_error("no"); });
    EXPECT_EQ(outcome(), std::nullopt);
}

}  // namespace
}  // namespace kestrune
