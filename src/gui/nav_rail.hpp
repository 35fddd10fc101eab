#pragma once

#include <optional>
#include <string>

namespace kestrune {

struct GuiState;

inline constexpr float rail_width = 56;

/// What the rail shows of an update on its way.
struct UpdateBadge {
    enum class Stage { Available, Downloading, Downloaded };

    Stage stage;
    /// These three matter only while downloading.
    std::string version;
    std::uint64_t downloaded_bytes = 0;
    std::optional<std::uint64_t> total_bytes;
};

/// The column of buttons at the window's left edge, with its background.
void show_nav_rail(GuiState& gui, const std::optional<UpdateBadge>& update);

}  // namespace kestrune
