/*
 * Fills the visuals of the current context, which the widgets read as they paint.
 * apply_theme_visuals copies a whole stock palette over them, so it has to run before
 * apply_theme_accent and apply_theme_spacing: run later, it would wipe out what they set.
 */
#include "framework/theme.hpp"

#include "base/text.hpp"
#include "framework/context_state.hpp"

namespace kestrune::ui {
namespace {

// Neither palette names the two shadows, so applying one resets them to zero size and transparent.
constexpr Visuals dark_visuals{
    .dark_mode = true,
    .noninteractive = {gray(27), {1, gray(60)}, gray(140)},
    .inactive = {gray(60), {}, gray(180)},
    .hovered = {gray(70), {1, gray(150)}, gray(240), 1},
    .active = {gray(55), {1, white}, white, 1},
    .accent = {192, 222, 255},
    .selection_fill = {0, 92, 128},
    .strong_text = white,
    .weak_text = gray(105),
    .extreme_background = gray(10),
    .window_fill = gray(27),
    .window_stroke = {1, gray(60)},
    .text_cursor = {2, {192, 222, 255}},
};

constexpr Visuals light_visuals{
    .dark_mode = false,
    .noninteractive = {gray(248), {1, gray(190)}, gray(80)},
    .inactive = {gray(230), {}, gray(60)},
    .hovered = {gray(220), {1, gray(105)}, black, 1},
    .active = {gray(165), {1, black}, black, 1},
    .accent = {0, 83, 125},
    .selection_fill = {144, 209, 255},
    .strong_text = black,
    .weak_text = gray(150),
    .extreme_background = white,
    .window_fill = gray(248),
    .window_stroke = {1, gray(190)},
    .text_cursor = {2, {0, 83, 125}},
};

}  // namespace

Visuals& visuals() { return current().visuals; }

bool is_light_palette_name(std::string_view name) { return !equals_ignore_ascii_case(trim(name), "dark"); }

void apply_theme_visuals(bool light) { visuals() = light ? light_visuals : dark_visuals; }

Color accent_text() { return visuals().dark_mode ? accent() : mix(accent(), black, 0.42f); }

// A held widget then shares the resting fill and outline, and stands out by its text colour and
// the expansion of 1 from the palette.
void apply_theme_accent(Color accent) {
    auto& look = visuals();
    look.active.fill = look.inactive.fill;
    look.active.outline = look.inactive.outline;
    look.active.text = accent;
    look.selection_fill = transparent;
    look.accent = accent;
}

void apply_theme_spacing() {
    // A Shadow holds one plain Color, so the pair, dark look first, is settled at this call. After
    // a change of look it has to be set again.
    constexpr Themed shade{{0, 0, 0, 104}, {0, 0, 0, 48}};
    visuals().window_shadow = {.offset = {3, 5}, .blur = 12, .spread = 1, .color = shade};
    visuals().popup_shadow = {.offset = {2, 4}, .blur = 9, .spread = 1, .color = shade};
}

}  // namespace kestrune::ui
