#pragma once

#include "gui/panels/library_view.hpp"

namespace kestrune {

/// The content of the popup that lists the catalog's tags, removes them and takes new ones.
void show_tag_manager(ModelLibrary& library, LibraryView& view);

}  // namespace kestrune
