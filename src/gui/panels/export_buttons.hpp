#pragma once

#include "gui/ui_action.hpp"

namespace kestrune {

/// The end of the model info panel: a button for the inspection report, and one for the raw data.
void show_export_buttons(UiActions& actions);

}  // namespace kestrune
