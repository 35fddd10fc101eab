#pragma once

// Values that move a little every frame. Each is advanced by one call per frame and keeps its value while nobody asks.

#include "framework/interaction.hpp"

namespace kestrune::ui {

inline constexpr float default_animation_time = 1.0f / 12;

/// Moves the value of `id`, which starts at 0, towards 1 while `open` and towards 0 otherwise, by `rate` per second. A
/// stalled frame counts as a tenth of a second.
float animate_progress(Id id, bool open, float rate);

void store_motion_value(Id id, float value);

/// Like `animate_progress`, but the value starts at its target and travels for `seconds`.
float animate_bool(Id id, bool on, float seconds = default_animation_time);

/// Follows `target`, which may be any number, and all but reaches it within `seconds`.
float animate_value(Id id, float target, float seconds = default_animation_time);

/// 1 - (1 - t)³.
float ease_out_cubic(float t);

/// The animated on/off switch. The response is `changed` in the frame of the click.
Response toggle_switch(bool& on, std::string_view name = "toggle_switch");

/// A label with a switch at the right edge, which is named like the label. Returns whether the switch changed.
bool toggle_row(std::string_view text, bool& on, bool enabled = true);

}  // namespace kestrune::ui
