#pragma once

#include "gui/panels/library_view.hpp"

namespace kestrune {

/// The header, the filter row, the cards and the selected entry's details. The close button clears `open`.
void show_model_library_drawer(const LibraryPanel& panel, bool& open);

}  // namespace kestrune
