#pragma once

#include "model/library.hpp"

namespace kestrune {

/// Whether the entry has one of the active tags, and the search text in its name or in a tag as it is stored.
bool library_entry_matches_filter(const ModelLibrary& library, const ModelLibraryEntry& entry);

/// The positions of the entries that match: the latest loaded first, the rest by name. Computed only when the filter
/// or the library has changed, and valid until then.
std::span<const std::size_t> filtered_library_rows(ModelLibrary& library);

/// Filters by a tag, or no longer.
void toggle_active_tag(ModelLibrary& library, const std::string& tag);

}  // namespace kestrune
