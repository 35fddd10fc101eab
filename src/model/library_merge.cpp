/*
 * Replays one library's edits onto another by a three-way comparison. Indexes by file path tell
 * each entry's case: removed here, changed here, added on both sides, or added only here. The
 * helpers then settle the fields, counts and tags of a matched pair. The result is built up in the
 * by-value `theirs`, so whatever no step touches keeps the other side's value.
 */
#include "model/library_merge.hpp"

#include <algorithm>
#include <unordered_map>

namespace kestrune {
namespace {

using EntryIndex = std::unordered_map<std::string_view, const ModelLibraryEntry*>;

// The keys view the entries' own paths and the values point at the entries, so the vector must not
// change while its index is in use. Of several entries with one path, emplace keeps the first.
EntryIndex index_entries(const std::vector<ModelLibraryEntry>& entries) {
    EntryIndex index;
    for (const auto& entry : entries) index.emplace(entry.file_path, &entry);
    return index;
}

const ModelLibraryEntry* find_in(const EntryIndex& index, std::string_view path) {
    const auto found = index.find(path);
    return found == index.end() ? nullptr : found->second;
}

/// The tags that `ours` added to and removed from `stored`, applied to `theirs`, keeping its order.
void merge_tags(const Tags& stored, const Tags& ours, Tags& theirs) {
    for (const auto& tag : stored) {
        if (!contains_tag(ours, tag)) erase_tag(theirs, tag);
    }
    for (const auto& tag : ours) {
        if (!contains_tag(stored, tag) && !contains_tag(theirs, tag)) theirs.push_back(tag);
    }
}

// Stored 5, ours 7 and theirs 6 give 6 + 7 - 5 = 8. Stored 5, ours 0 and theirs 3 give -2, which
// signed 64-bit arithmetic can hold and the clamp turns into 0.
std::uint32_t merge_counts(std::uint32_t stored, std::uint32_t ours, std::uint32_t theirs) {
    const auto total = std::int64_t{theirs} + std::int64_t{ours} - std::int64_t{stored};
    return static_cast<std::uint32_t>(std::clamp<std::int64_t>(total, 0, UINT32_MAX));
}

template <class T>
void take_if_changed(const T& stored, const T& ours, T& theirs) {
    if (ours != stored) theirs = ours;
}

void merge_entry(const ModelLibraryEntry& stored, const ModelLibraryEntry& ours, ModelLibraryEntry& theirs) {
    take_if_changed(stored.display_name, ours.display_name, theirs.display_name);
    take_if_changed(stored.added_at, ours.added_at, theirs.added_at);
    take_if_changed(stored.last_loaded_at, ours.last_loaded_at, theirs.last_loaded_at);
    theirs.load_count = merge_counts(stored.load_count, ours.load_count, theirs.load_count);
    merge_tags(stored.tags, ours.tags, theirs.tags);
}

/// Both processes added the model: the loads of both count, and its name and time of adding are the first saver's.
void merge_added_twice(const ModelLibraryEntry& ours, ModelLibraryEntry& theirs) {
    theirs.load_count = merge_counts(0, ours.load_count, theirs.load_count);
    // The time format sorts as the times do, and a time sorts after none.
    theirs.last_loaded_at = std::max(ours.last_loaded_at, theirs.last_loaded_at);
    merge_tags({}, ours.tags, theirs.tags);
}

}  // namespace

ModelLibraryData merge_library_changes(const ModelLibraryData& stored, const ModelLibraryData& ours,
                                       ModelLibraryData theirs) {
    const auto stored_entries = index_entries(stored.entries), our_entries = index_entries(ours.entries);

    std::erase_if(theirs.entries, [&](const ModelLibraryEntry& entry) {
        return find_in(stored_entries, entry.file_path) && !find_in(our_entries, entry.file_path);
    });
    // Built after the erasure, which moves entries, and not used after the insertion below, which
    // may move them again.
    const auto their_entries = index_entries(theirs.entries);
    for (auto& entry : theirs.entries) {
        const auto* before = find_in(stored_entries, entry.file_path);
        const auto* after = find_in(our_entries, entry.file_path);
        if (before && after && *before != *after) merge_entry(*before, *after, entry);
        if (!before && after) merge_added_twice(*after, entry);
    }
    // Collected apart, because growing `theirs.entries` here could leave `their_entries` pointing
    // at freed memory. An entry that `stored` has and `theirs` lacks was removed by the other
    // process, and does not come back even if it was changed here.
    std::vector<ModelLibraryEntry> added;
    for (const auto& entry : ours.entries) {
        if (!find_in(stored_entries, entry.file_path) && !find_in(their_entries, entry.file_path))
            added.push_back(entry);
    }
    theirs.entries.insert(theirs.entries.end(), added.begin(), added.end());
    // Among equal display names, the entries of `theirs` stay ahead of the added ones.
    std::ranges::stable_sort(theirs.entries, {}, &ModelLibraryEntry::display_name);

    merge_tags(stored.tag_catalog, ours.tag_catalog, theirs.tag_catalog);
    sort_tags_by_lowercase(theirs.tag_catalog);
    return theirs;
}

}  // namespace kestrune
