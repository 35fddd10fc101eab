/*
 * Joins two welds into one numbering by merging their lists of kept items, both ascending, in a
 * single pass that notes the new number of each group and kind. Two parallel passes then turn the
 * old numbers in `kept_index` into new ones.
 */
#include "geometry/split_weld.hpp"

#include "base/parallel.hpp"

namespace kestrune {

Weld split_groups(Weld groups, std::span<const std::uint8_t> is_apart, std::span<const std::uint32_t> apart,
                  const Weld& apart_weld) {
    const auto count = groups.kept_index.size();
    const auto& kinds = apart_weld;
    // The kept items in the order of the list: the first of each group, and those of the kinds between them.
    Bulk<std::uint32_t> group_vertex(groups.kept.size());
    Bulk<std::uint32_t> kind_vertex(kinds.kept.size());
    Weld weld;
    weld.kept.reserve(groups.kept.size() + kinds.kept.size());
    std::size_t kind = 0;
    const auto take_kinds_before = [&](std::size_t item) {
        for (; kind < kinds.kept.size() && apart[kinds.kept[kind]] < item; ++kind) {
            kind_vertex[kind] = static_cast<std::uint32_t>(weld.kept.size());
            weld.kept.push_back(apart[kinds.kept[kind]]);
        }
    };
    // With groups kept at {0, 3}, `apart` {1, 2} and one kind for both, the kept items become {0,
    // 1, 3} and `kept_index` {0, 1, 1, 2}.
    for (std::size_t group = 0; group < groups.kept.size(); ++group) {
        // Such a group has no item left, so its `group_vertex` stays unset and is not read.
        if (is_apart[groups.kept[group]]) continue;
        take_kinds_before(groups.kept[group]);
        group_vertex[group] = static_cast<std::uint32_t>(weld.kept.size());
        weld.kept.push_back(groups.kept[group]);
    }
    take_kinds_before(count);
    weld.kept_index = std::move(groups.kept_index);
    parallel_for(count, [&](std::size_t i) {
        if (!is_apart[i]) weld.kept_index[i] = group_vertex[weld.kept_index[i]];
    });
    parallel_for(apart.size(), [&](std::size_t j) { weld.kept_index[apart[j]] = kind_vertex[kinds.kept_index[j]]; });
    return weld;
}

}  // namespace kestrune
