/*
 * Advances stored values by the time since the last frame and asks for another frame while they
 * are still moving. The values live in the context under an identifier, and a call both advances
 * and returns one, so a second call in the same frame would make it run faster. The toggle switch
 * combines such a value with an ordinary widget.
 */
#include "framework/motion.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "framework/context_state.hpp"
#include "framework/paint.hpp"
#include "framework/text.hpp"

namespace kestrune::ui {
namespace {

constexpr float longest_step = 0.1f;
constexpr Vec2 switch_size{32, 16};
constexpr float switch_knob_radius = 6;
constexpr float switch_travel_time = 0.22f;
constexpr Themed switch_track{{63, 63, 70}, {244, 244, 245}};
/// The light track is all but the colour of a drawer.
constexpr Themed switch_outline{transparent, {0, 0, 0, 36}};
constexpr Themed switch_knob{{228, 228, 231}, {113, 113, 122}};

float step_time() { return std::min(input().delta_time, longest_step); }

void paint_switch(const Rect& rect, float progress) {
    const float eased = glm::smoothstep(0.0f, 1.0f, progress);
    const float radius = rect.height() / 2;
    const Color lit_track = faded(accent(), visuals().dark_mode ? 0.35f : 0.2f);
    paint_rect(rect, radius, mix(switch_track, lit_track, eased), {1, switch_outline});
    // The knob's centre stays one radius inside the track: in a switch of 32 by 16 it travels from
    // 8 to 24.
    const Vec2 knob{std::lerp(rect.min.x + radius, rect.max.x - radius, eased), rect.center().y};
    paint_rect(Rect::centered(knob, Vec2(2 * switch_knob_radius)), switch_knob_radius,
               mix(switch_knob, accent(), eased));
}

}  // namespace

float animate_progress(Id id, bool open, float rate) {
    float& value = current().motion_values[id];
    const float before = std::exchange(value, std::clamp(value + step_time() * (open ? rate : -rate), 0.0f, 1.0f));
    // The step that reaches the end still asks for a frame; the next call finds the value
    // unchanged and at its target, and stops.
    if (value != before || value != (open ? 1.0f : 0.0f)) request_frame();
    return value;
}

void store_motion_value(Id id, float value) { current().motion_values[id] = value; }

float animate_bool(Id id, bool on, float seconds) {
    // Without a stored value the animation would start at 0, and a switch that is on would slide
    // into place when first shown.
    if (!current().motion_values.contains(id)) store_motion_value(id, on ? 1 : 0);
    return animate_progress(id, on, 1 / seconds);
}

float animate_value(Id id, float target, float seconds) {
    constexpr float time_constants = 3, close_enough = 1e-3f;
    float& value = current().motion_values.try_emplace(id, target).first->second;
    // The factor is the share of the distance that remains. After the full time it is exp(-3),
    // about 0.05, so a value going from 0 to 100 is at about 95. The factors of short steps
    // multiply to that of one long step, so the frame rate does not matter.
    value = std::lerp(target, value, std::exp(-time_constants * step_time() / seconds));
    // The decay alone only creeps towards the target, so the value snaps to it when close, which
    // ends the requests for frames.
    if (std::abs(value - target) < close_enough) value = target;
    if (value != target) request_frame();
    return value;
}

float ease_out_cubic(float t) { return 1 - (1 - t) * (1 - t) * (1 - t); }

Response toggle_switch(bool& on, std::string_view name) {
    auto response = widget(name, switch_size);
    paint_switch(response.rect, animate_bool(response.id, on, switch_travel_time));
    response.changed = response.clicked;
    // Flipped after painting, so the knob starts to move in the next frame.
    if (response.changed) on = !on;
    return response;
}

bool toggle_row(std::string_view text, bool& on, bool enabled) {
    bool changed = false;
    // Both bodies run before split_row returns, so the captured flag is set by then. A disabled
    // switch reports no click and leaves it false.
    split_row([&] { label(text, {.wrap = true}); },
              [&] { enabled_if(enabled, [&] { changed = toggle_switch(on, text).changed; }); });
    return changed;
}

}  // namespace kestrune::ui
