#pragma once

#include <string_view>

#include "gui/model_view.hpp"
#include "gui/ui_action.hpp"

// Rows for `dropdown_combo`.

namespace kestrune {

/// The language's own name for itself; "English" for a code that is not offered.
std::string_view language_label(std::string_view code);

/// A choice changes the locale at once and asks for it to be saved.
void language_rows(UiActions& actions);
/// Tall enough for every language at once.
float language_list_height();

/// A choice plays the clip.
void animation_clip_rows(PlaybackView& playback, UiActions& actions);

/// "0.5x", "1.0x" and so on.
std::string playback_speed_label(float speed);
void playback_speed_rows(PlaybackView& playback, UiActions& actions);

}  // namespace kestrune
