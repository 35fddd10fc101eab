#pragma once

#include "gui/panels/library_view.hpp"

namespace kestrune {

RenameState begin_rename(const std::string& path);

/// Fills the room of a card. A valid name that is confirmed becomes an action. Returns whether the dialog stays open.
bool show_rename_dialog(RenameState& rename, UiActions& actions);

/// While a file waits to be deleted, asks about it in the middle of the screen. Only its two buttons dismiss it.
void show_delete_confirmation(const LibraryPanel& panel);

}  // namespace kestrune
