#pragma once

#include "gui/model_view.hpp"
#include "gui/ui_action.hpp"

namespace kestrune {

/// The playback bar, in the current row. A model without clips gets only the skeleton and rest-pose buttons.
void show_animation_controls(PlaybackView& playback, bool& show_skeleton, UiActions& actions);

}  // namespace kestrune
