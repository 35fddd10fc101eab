#pragma once

#include "gui/panels/library_view.hpp"

namespace kestrune {

struct TagRequest {
    std::string entry_path;
    std::string tag;
};

/// Changes to the library, which have to wait until its cards are drawn.
struct CardRequests {
    std::optional<std::string> select;
    std::optional<TagRequest> add_tag;
    std::optional<TagRequest> remove_tag;
};

/// A card for each of the entries at `rows`, inside a scroll area. Only those in view cost anything.
CardRequests show_model_file_panel(const LibraryPanel& panel, std::span<const std::size_t> rows);

}  // namespace kestrune
