#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "base/time.hpp"
#include "model/model_paths.hpp"
#include "model/tags.hpp"

// The operations here change only memory. A result of false, or 0, means that nothing changed.

namespace kestrune {

struct ModelLibraryEntry {
    /// Canonical, and the entry's identity: compared byte for byte.
    std::string file_path;
    std::string display_name;
    Tags tags;
    /// Times are in the form of `library_timestamp`.
    std::string added_at;
    std::optional<std::string> last_loaded_at;
    std::uint32_t load_count = 0;

    bool operator==(const ModelLibraryEntry&) const = default;
};

/// What the library file holds.
struct ModelLibraryData {
    std::vector<ModelLibraryEntry> entries;
    /// Every known tag, sorted.
    Tags tag_catalog;
};

/// The entries that passed the filter, and what they were computed from.
struct LibraryFilterCache {
    std::string query;
    Tags tags;
    /// Positions in `entries`, in display order.
    std::vector<std::size_t> rows;
};

namespace thumbnail_event {

struct Forget {
    std::string path;
};
struct Rename {
    std::string old_path;
    std::string new_path;
};

}  // namespace thumbnail_event

/// Tells the thumbnails that a path has left the library.
using ThumbnailForgetEvent = std::variant<thumbnail_event::Forget, thumbnail_event::Rename>;

struct ModelLibrary : ModelLibraryData {
    /// Of the library file.
    std::string path;
    /// The file could not be read, and has to be moved aside before anything is written in its place.
    bool has_damaged_file = false;
    /// What the file held when this process last read or wrote it. What the entries and the catalog have that it lacks,
    /// or lack that it has, is this process's own change, which a save applies to what the file holds by then.
    ModelLibraryData stored;
    /// How long a save waits for another process to let go of the file.
    Clock::duration lock_patience = std::chrono::milliseconds(50);
    /// Set while another process held the file at the last save, whose changes are still to be written then.
    std::optional<Instant> save_due;

    std::string filter_text;
    /// Sorted. An entry passes the filter with any one of them.
    Tags active_tags;
    std::optional<LibraryFilterCache> filter_cache;

    /// May name a path that no entry has.
    std::optional<std::string> selected;
    /// An editable copy of the selected entry's tags.
    Tags tag_editor;

    std::vector<ThumbnailForgetEvent> thumbnail_events;
    /// Counts the changes of entries and of their tags.
    std::uint64_t revision = 0;
    /// Where `find_library_entry` looks first. The selection follows the pointer, and each move asks for it repeatedly.
    std::size_t last_found = 0;
};

/// RFC 3339 in UTC, such as "2025-03-01T09:15:42.120+00:00". Later times sort later.
std::string library_timestamp(WallTime time);

/// The `file_path` that an entry for this file has, however the file is named.
std::string library_path_of(const std::string& path);

/// Null when no entry has the path.
ModelLibraryEntry* find_library_entry(ModelLibrary& library, std::string_view path);
std::vector<std::string> library_entry_paths(const ModelLibrary& library);

/// Follows every change of the entries or their tags.
void mark_library_changed(ModelLibrary& library);

/// Adds a file that has one of the extensions and no entry yet, and sorts the entries by name.
bool add_model_to_library(ModelLibrary& library, const std::string& path,
                          std::span<const std::string_view> extensions = supported_model_extensions);
/// When the selected entry goes, the first that remains is selected.
std::size_t remove_library_entries(ModelLibrary& library, const std::vector<std::string>& paths);
bool remove_library_entry(ModelLibrary& library, const std::string& path);

void select_library_entry(ModelLibrary& library, std::optional<std::string> path);
/// Writes the tag editor back into the selected entry.
bool commit_selected_entry_tags(ModelLibrary& library);

/// Also enters the tag in the catalog.
bool add_tag_to_entry(ModelLibrary& library, std::string_view path, std::string_view tag);
bool remove_tag_from_entry(ModelLibrary& library, std::string_view path, std::string_view tag);

bool add_catalog_tag(ModelLibrary& library, std::string_view tag);
/// Adds each of a list of tags that commas separate.
bool create_catalog_tags(ModelLibrary& library, std::string_view list);
/// Takes a tag out of the catalog, of every entry and of the filter.
bool remove_catalog_tag(ModelLibrary& library, const std::string& tag);
/// The catalog without the tags that an entry has.
Tags available_catalog_tags(const ModelLibrary& library, const Tags& entry_tags);

}  // namespace kestrune
