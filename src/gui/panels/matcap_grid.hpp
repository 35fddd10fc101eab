#pragma once

#include <optional>

#include "render/view_settings.hpp"

namespace kestrune {

/// A labelled disc for each matcap, four to a row. Returns the one that was clicked.
std::optional<Matcap> matcap_grid(std::optional<Matcap> selected);

}  // namespace kestrune
