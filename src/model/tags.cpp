/*
 * Matches tags against the built-in ones and searches, prunes and sorts tag lists. One comparison
 * serves lookup, search and removal, so they agree on which tags are the same.
 */
#include "model/tags.hpp"

#include <algorithm>

#include "base/text.hpp"
#include "utils/translate.hpp"

namespace kestrune {
namespace {

auto same_tag_as(std::string_view tag) {
    return [tag](std::string_view other) { return equals_ignore_ascii_case(tag, other); };
}

}  // namespace

const BuiltinTag* builtin_tag_for(std::string_view tag) {
    const auto is_same = same_tag_as(tag);
    for (const auto& builtin : builtin_tags) {
        if (is_same(builtin.name) || std::ranges::any_of(builtin.aliases, is_same)) return &builtin;
    }
    return nullptr;
}

// An alias gives way to the built-in name: "Builtin:Object" becomes "object", while an unknown
// "Robot" keeps its spelling.
std::string canonical_tag(std::string_view tag) {
    const auto* builtin = builtin_tag_for(tag);
    return std::string(builtin ? builtin->name : tag);
}

std::string_view tag_display_name(std::string_view tag) {
    const auto* builtin = builtin_tag_for(tag);
    return builtin ? tr(builtin->translation_key) : tag;
}

bool contains_tag(const Tags& tags, std::string_view tag) { return std::ranges::any_of(tags, same_tag_as(tag)); }

// `tag` must not view an element of `tags`, since erasing moves elements while the comparison
// still reads it.
bool erase_tag(Tags& tags, std::string_view tag) { return std::erase_if(tags, same_tag_as(tag)) != 0; }

void sort_tags_by_lowercase(Tags& tags) {
    std::ranges::stable_sort(tags, {}, [](const std::string& tag) { return to_ascii_lower(tag); });
}

}  // namespace kestrune
