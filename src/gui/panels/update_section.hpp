#pragma once

#include "gui/ui_action.hpp"
#include "online/updater.hpp"

namespace kestrune {

/// The part of the settings drawer that shows this build's version and what the updater is doing.
void show_update_section(const Updater& updater, UiActions& actions);

}  // namespace kestrune
