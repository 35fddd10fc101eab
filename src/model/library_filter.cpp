/*
 * Selects and orders the rows that the library shows for the search text and the active tags.
 * `filtered_library_rows` keeps the result in `filter_cache` and works it out again when either of
 * them differs from what the cache was made with.
 */
#include "model/library_filter.hpp"

#include <algorithm>

#include "base/text.hpp"

namespace kestrune {
namespace {

std::string query_of(const ModelLibrary& library) { return to_ascii_lower(trim(library.filter_text)); }

bool is_shown_before(const ModelLibraryEntry& a, const ModelLibraryEntry& b) {
    // An empty optional is less than one with a value, so entries that were never loaded come
    // last. The times compare as text because later ones sort later.
    if (a.last_loaded_at != b.last_loaded_at) return a.last_loaded_at > b.last_loaded_at;
    return a.display_name < b.display_name;
}

std::vector<std::size_t> matching_rows(const ModelLibrary& library) {
    const auto& entries = library.entries;
    std::vector<std::size_t> rows;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (library_entry_matches_filter(library, entries[i])) rows.push_back(i);
    }
    std::ranges::stable_sort(rows,
                             [&](std::size_t a, std::size_t b) { return is_shown_before(entries[a], entries[b]); });
    return rows;
}

}  // namespace

bool library_entry_matches_filter(const ModelLibrary& library, const ModelLibraryEntry& entry) {
    const auto is_active = [&](const std::string& tag) { return contains_tag(library.active_tags, tag); };
    if (!library.active_tags.empty() && std::ranges::none_of(entry.tags, is_active)) return false;

    // Only ASCII letters ignore case. The search text " Cat " becomes "cat" and finds "BobCat".
    const auto has_query = [query = query_of(library)](const std::string& text) {
        return contains(to_ascii_lower(text), query);
    };
    return has_query(entry.display_name) || std::ranges::any_of(entry.tags, has_query);
}

std::span<const std::size_t> filtered_library_rows(ModelLibrary& library) {
    auto& cache = library.filter_cache;
    auto query = query_of(library);
    // The entries themselves are not compared, so whoever changes them has to reset the cache.
    // Otherwise its positions may be out of date.
    if (!cache || cache->query != query || cache->tags != library.active_tags) {
        cache = LibraryFilterCache{std::move(query), library.active_tags, matching_rows(library)};
    }
    return cache->rows;
}

void toggle_active_tag(ModelLibrary& library, const std::string& tag) {
    if (erase_tag(library.active_tags, tag)) return;
    library.active_tags.push_back(tag);
    // Sorting makes the order of clicks irrelevant, so the same set of tags compares equal in the
    // cache.
    sort_tags_by_lowercase(library.active_tags);
}

}  // namespace kestrune
