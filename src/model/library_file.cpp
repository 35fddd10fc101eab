/*
 * Loads, refreshes and saves the library file in a way that lets several processes share it.
 * `stored` is the common base of a three-way merge: what differs between it and the library is
 * this process's own change, which is applied to what the file holds now. A save does its reading,
 * merging and writing under one lock, then takes the merged result back into memory. A file that
 * cannot be read is moved aside before a new one is written. A lock held by another process only
 * postpones the save through `save_due`, which `save_library_when_due` acts on.
 */
#include "model/library_file.hpp"

#include "base/file.hpp"
#include "base/path.hpp"
#include "config/folders.hpp"
#include "model/library_json.hpp"
#include "model/library_merge.hpp"
#include "utils/logger.hpp"

namespace kestrune {
namespace {

// An attempt may block for up to `lock_patience`, so trying again on each frame would slow them
// all.
constexpr std::chrono::milliseconds save_retry_interval{500};

void canonicalize_tags(Tags& tags) {
    for (auto& tag : tags) tag = canonical_tag(tag);
}

/// Brings the tags into their stored form, and enters those in the catalog that it lacks.
void complete_tags(ModelLibraryData& data) {
    const auto enter = [&](std::string_view tag) {
        if (!contains_tag(data.tag_catalog, tag)) data.tag_catalog.emplace_back(tag);
    };
    // The catalog is converted first, so that the lookups in `enter` compare stored forms with
    // stored forms. New tags are appended, and the sort at the end restores the order.
    canonicalize_tags(data.tag_catalog);
    for (const auto& builtin : builtin_tags) enter(builtin.name);
    for (auto& entry : data.entries) {
        canonicalize_tags(entry.tags);
        for (const auto& tag : entry.tags) enter(tag);
    }
    sort_tags_by_lowercase(data.tag_catalog);
}

// A missing file and an unreadable one both come back as errors. Callers tell them apart with
// `is_not_found`, since only the latter has contents worth keeping.
Result<ModelLibraryData> read_library_file(const std::string& path) {
    auto data = TRY(read_text_file(path).and_then(parse_library_json));
    complete_tags(data);
    return data;
}

/// Keeps an edit of the selected entry's tags that is not yet written back, and follows the change otherwise.
void adopt_library_data(ModelLibrary& library, ModelLibraryData data) {
    // Equal data leaves `revision` alone, so a save that brought nothing new does not look like a
    // change.
    if (data.entries == library.entries && data.tag_catalog == library.tag_catalog) return;
    const auto* selected = library.selected ? find_library_entry(library, *library.selected) : nullptr;
    // Has to be settled before the entries are replaced: it needs the old tags, and `selected`
    // points into the old list.
    const bool is_editor_unchanged = selected && selected->tags == library.tag_editor;

    library.entries = std::move(data.entries);
    library.tag_catalog = std::move(data.tag_catalog);
    mark_library_changed(library);
    // The earlier pointer refers to entries that are gone, so the selection is looked up again by
    // its path.
    selected = library.selected ? find_library_entry(library, *library.selected) : nullptr;
    if (!selected) {
        select_library_entry(library,
                             library.entries.empty() ? std::nullopt : std::optional(library.entries[0].file_path));
    } else if (is_editor_unchanged) {
        library.tag_editor = selected->tags;
    }
}

// Clears the flag only when nothing is left under the path. If moving fails, the flag stays and
// the save ends before it writes.
Result<> keep_damaged_file(ModelLibrary& library) {
    const auto kept = move_aside(library.path);
    if (!kept && !kept.error().is_not_found()) return fail_with(kept.error());
    if (kept) log_warn("Kept the unreadable model library as {}", *kept);
    library.has_damaged_file = false;
    return {};
}

/// What this process's changes come to once they are applied to what the file holds now.
Result<ModelLibraryData> library_to_save(ModelLibrary& library) {
    const ModelLibraryData& ours = library;
    // Damaged contents offer nothing to merge with, so the library is written as it stands.
    if (library.has_damaged_file) {
        TRY(keep_damaged_file(library));
        return ours;
    }
    auto current = read_library_file(library.path);
    // If `stored` has A, the library A and B, and the file A and C, then B is this process's
    // change and the result has A, B and C.
    if (current) return merge_library_changes(library.stored, ours, *std::move(current));
    // A file that is gone holds nothing to keep, and one that another process has damaged since is kept aside.
    if (!current.error().is_not_found()) TRY(keep_damaged_file(library));
    return ours;
}

}  // namespace

// Without a known settings folder, the file goes into "config" under the working directory.
std::string model_library_path() { return join_path(user_config_directory().value_or("config"), "model_library.json"); }

ModelLibrary load_model_library(std::string path) {
    auto data = read_library_file(path);
    ModelLibrary library{data ? std::move(*data) : ModelLibraryData(), std::move(path)};
    // Needed for the empty library, which gets the built-in tags here. `stored` is copied
    // afterwards, so these do not count as changes of this process.
    complete_tags(library);
    library.stored = library;

    if (data) {
        mark_library_changed(library);
        if (!library.entries.empty()) select_library_entry(library, library.entries.front().file_path);
    } else if (!data.error().is_not_found()) {
        log_error("Failed to load model library: {}", data.error().message);
        library.has_damaged_file = true;
    }
    return library;
}

Result<> save_model_library(ModelLibrary& library) {
    TRY(create_directories(std::string(parent_path(library.path))));
    // The lock has a file of its own, because the library file can be moved aside during the save.
    // It is held until the function returns, and its folder must exist before it.
    const auto lock = TRY(FileLock::take(library.path + ".lock", library.lock_patience));
    auto data = TRY(library_to_save(library));
    TRY(write_file_atomically(library.path, as_bytes(write_library_json(data))));
    // Reached only after the write succeeded. After a failure `stored` still has the old base, so
    // the changes are found again at the next save.
    library.stored = data;
    library.save_due.reset();
    adopt_library_data(library, std::move(data));
    return {};
}

void refresh_model_library(ModelLibrary& library) {
    if (library.has_damaged_file) return;
    auto current = read_library_file(library.path);
    if (!current) return;
    auto merged = merge_library_changes(library.stored, library, *current);
    // The base becomes what the file holds, not the merged data. Unsaved changes therefore still
    // differ from it, and the next save writes them.
    library.stored = *std::move(current);
    adopt_library_data(library, std::move(merged));
}

void save_library_or_log(ModelLibrary& library) {
    const auto saved = save_model_library(library);
    if (saved) return;
    // Cleared first, so that a failure other than a held lock is not retried. The old value limits
    // the warning to the first of several waits in a row.
    const bool was_waiting = std::exchange(library.save_due, std::nullopt).has_value();
    if (!FileLock::is_held_elsewhere(saved.error()))
        return log_error("Failed to save model library: {}", saved.error().message);
    if (!was_waiting) log_warn("The model library is in use by another window; the changes are saved once it is free");
    library.save_due = Clock::now() + save_retry_interval;
}

void save_library_when_due(ModelLibrary& library, Instant now) {
    if (library.save_due && now >= *library.save_due) save_library_or_log(library);
}

}  // namespace kestrune
