#pragma once

#include "gui/panels/library_view.hpp"

namespace kestrune {

struct TagAssignRequest {
    std::string entry_path;
    std::string tag;
};
using TagRemoveRequest = TagAssignRequest;

/// Changes to the library, which have to wait until its cards are drawn.
struct CardRequests {
    std::optional<std::string> select;
    std::optional<TagAssignRequest> add_tag;
    std::optional<TagRemoveRequest> remove_tag;
};

/// A card for each of the entries at `rows`, inside a scroll area. Only those in view cost anything.
CardRequests show_model_file_panel(const LibraryPanel& panel, std::span<const std::size_t> rows);

}  // namespace kestrune
