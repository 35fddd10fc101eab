/*
 * Keeps the entries, the selection, the tag editor and the tag catalog of a ModelLibrary in step
 * with one another. Entries are known by their path, and find_library_entry does the lookups. The
 * tag editor is a working copy: selecting an entry fills it, and commit_selected_entry_tags writes
 * it back. Changes to the entries or their tags end in mark_library_changed, which raises the
 * revision and drops the cached filter result.
 */
#include "model/library.hpp"

#include <algorithm>
#include <unordered_set>

#include "base/path.hpp"
#include "base/text.hpp"
#include "utils/logger.hpp"

namespace kestrune {
namespace {

/// The shortest of none, three, six and nine digits that is exact.
std::string fraction_of_second(std::chrono::nanoseconds fraction) {
    // 250,000,000 ns gives ".250000000" and is cut to ".250"; zero is cut down to "." and ends as
    // nothing.
    auto digits = fmt::format(".{:09}", fraction.count());
    while (digits.ends_with("000")) digits.resize(digits.size() - 3);
    return digits == "." ? "" : digits;
}

// For changes made straight to an entry. If that entry is selected, the editor takes its tags
// over, and edits there that were not committed are lost.
void mark_tags_changed(ModelLibrary& library, const ModelLibraryEntry& entry) {
    if (library.selected == entry.file_path) library.tag_editor = entry.tags;
    mark_library_changed(library);
}

}  // namespace

std::string library_timestamp(WallTime time) {
    // Rounding down, not towards zero, keeps the fraction positive before 1970 too: -0.25 s
    // becomes second -1 and a fraction of 0.75.
    const auto second = std::chrono::floor<std::chrono::seconds>(time);
    return format_utc_time(second, "%Y-%m-%dT%H:%M:%S") + fraction_of_second(time - second) + "+00:00";
}

std::string library_path_of(const std::string& path) { return utf8_lossy(canonicalize_or_self(path)); }

ModelLibraryEntry* find_library_entry(ModelLibrary& library, std::string_view path) {
    auto& entries = library.entries;
    auto& row = library.last_found;
    // The remembered row is only a guess and is checked against the path, so sorting or erasing
    // entries can't make it return the wrong one. A failed search leaves it at the size of the
    // list, which gives null.
    if (row >= entries.size() || entries[row].file_path != path) {
        row =
            static_cast<std::size_t>(std::ranges::find(entries, path, &ModelLibraryEntry::file_path) - entries.begin());
    }
    return row < entries.size() ? &entries[row] : nullptr;
}

std::vector<std::string> library_entry_paths(const ModelLibrary& library) {
    std::vector<std::string> paths;
    for (const auto& entry : library.entries) paths.push_back(entry.file_path);
    return paths;
}

void mark_library_changed(ModelLibrary& library) {
    ++library.revision;
    library.filter_cache.reset();
}

bool add_model_to_library(ModelLibrary& library, const std::string& path,
                          std::span<const std::string_view> extensions) {
    const auto canonical = canonicalize_or_self(path);
    const auto file_path = utf8_lossy(canonical);
    const auto matches = [extension = file_extension(canonical)](std::string_view listed) {
        return extension && equals_ignore_ascii_case(*extension, listed);
    };
    if (std::ranges::none_of(extensions, matches) || find_library_entry(library, file_path)) return false;

    // The extension matched, so the path has a file name.
    const auto name = *file_name(canonical);
    library.entries.push_back({.file_path = file_path,
                               .display_name = std::string(is_valid_utf8(name) ? name : "model"),
                               .added_at = library_timestamp(WallClock::now())});
    // The selection is a path, not a row, so the sort below does not disturb it.
    if (!library.selected) select_library_entry(library, file_path);
    // Entries with equal names stay in the order they had. Names compare by bytes, which puts
    // "Zebra" before "apple".
    std::ranges::stable_sort(library.entries, {}, &ModelLibraryEntry::display_name);
    mark_library_changed(library);
    return true;
}

std::size_t remove_library_entries(ModelLibrary& library, const std::vector<std::string>& paths) {
    std::unordered_set<std::string> leaving;
    // Paths are not made canonical here, so they must be given as the entries hold them.
    for (const auto& path : paths) leaving.insert(utf8_lossy(path));
    const auto is_leaving = [&](const ModelLibraryEntry& entry) { return leaving.contains(entry.file_path); };

    // The events need the paths of the entries, so they are queued before the erase.
    for (const auto& entry : library.entries) {
        if (is_leaving(entry)) library.thumbnail_events.push_back(thumbnail_event::Forget{entry.file_path});
    }
    const auto removed = std::erase_if(library.entries, is_leaving);
    if (removed == 0) return 0;

    // Runs after the erase, so that the first entry is one that stays.
    if (library.selected && leaving.contains(*library.selected)) {
        select_library_entry(library,
                             library.entries.empty() ? std::nullopt : std::optional(library.entries[0].file_path));
    }
    mark_library_changed(library);
    return removed;
}

bool remove_library_entry(ModelLibrary& library, const std::string& path) {
    return remove_library_entries(library, {path}) != 0;
}

void select_library_entry(ModelLibrary& library, std::optional<std::string> path) {
    // A path without an entry is still stored as the selection, with an empty editor.
    const auto* entry = path ? find_library_entry(library, *path) : nullptr;
    library.tag_editor = entry ? entry->tags : Tags();
    library.selected = std::move(path);
}

bool commit_selected_entry_tags(ModelLibrary& library) {
    auto* entry = library.selected ? find_library_entry(library, *library.selected) : nullptr;
    if (!entry || entry->tags == library.tag_editor) return false;
    entry->tags = library.tag_editor;
    mark_library_changed(library);
    log_info("Saved model metadata");
    return true;
}

bool add_tag_to_entry(ModelLibrary& library, std::string_view path, std::string_view tag) {
    auto* entry = find_library_entry(library, path);
    if (!entry || contains_tag(entry->tags, tag)) return false;
    // The tag may be in the catalog already, so the result is of no interest.
    add_catalog_tag(library, entry->tags.emplace_back(tag));
    mark_tags_changed(library, *entry);
    return true;
}

bool remove_tag_from_entry(ModelLibrary& library, std::string_view path, std::string_view tag) {
    auto* entry = find_library_entry(library, path);
    // Only the entry loses the tag; the catalog keeps it.
    if (!entry || !erase_tag(entry->tags, tag)) return false;
    mark_tags_changed(library, *entry);
    return true;
}

bool add_catalog_tag(ModelLibrary& library, std::string_view tag) {
    if (contains_tag(library.tag_catalog, tag)) return false;
    library.tag_catalog.emplace_back(tag);
    sort_tags_by_lowercase(library.tag_catalog);
    return true;
}

bool create_catalog_tags(ModelLibrary& library, std::string_view list) {
    std::size_t created = 0;
    // "red, ,blue,red" creates two tags: the blank piece is skipped and the second "red" is
    // already known.
    for (const auto piece : split(list, ',')) {
        const auto tag = trim(piece);
        if (!tag.empty() && add_catalog_tag(library, tag)) ++created;
    }
    if (created != 0) log_info("Created {} tag(s)", created);
    return created != 0;
}

bool remove_catalog_tag(ModelLibrary& library, const std::string& tag) {
    if (!erase_tag(library.tag_catalog, tag)) return false;
    for (auto& entry : library.entries) erase_tag(entry.tags, tag);
    // Left in the editor, the tag would return to the selected entry with the next commit.
    erase_tag(library.tag_editor, tag);
    erase_tag(library.active_tags, tag);
    mark_library_changed(library);
    log_info("Removed tag '{}'", tag);
    return true;
}

Tags available_catalog_tags(const ModelLibrary& library, const Tags& entry_tags) {
    auto available = library.tag_catalog;
    for (const auto& tag : entry_tags) erase_tag(available, tag);
    return available;
}

}  // namespace kestrune
