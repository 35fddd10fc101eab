#pragma once

#include "gui/gui_state.hpp"
#include "infra/platform/dialogs.hpp"

namespace kestrune {

/// Carries out an action that concerns only the interface, and forwards any other to the next update. Failures are
/// logged.
void handle_ui_action(GuiState& gui, const UiAction& action);

/// Shows a native dialog on a worker, unless the one of `slot` is still showing.
void spawn_file_dialog(PendingDialog& slot, const Platform& platform, FileDialog dialog);

/// The path that the user has chosen, once.
std::optional<std::string> collect_file_dialog(PendingDialog& slot);

}  // namespace kestrune
