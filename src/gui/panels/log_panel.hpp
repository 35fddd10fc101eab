#pragma once

#include <span>

#include "gui/ui_action.hpp"
#include "utils/logger.hpp"

namespace kestrune {

/// The log's header and rows. A click on a row copies it.
void log_panel_frame(std::span<const LogEntry> entries, UiActions& actions, bool& open);

}  // namespace kestrune
