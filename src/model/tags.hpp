#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

// Two tags are the same when they differ only in the case of ASCII letters.

namespace kestrune {

using Tags = std::vector<std::string>;

/// A category that every library starts with, and whose name is translated.
struct BuiltinTag {
    std::string_view name;
    std::string_view translation_key;
    std::array<std::string_view, 2> aliases;
};

inline constexpr BuiltinTag builtin_tags[] = {
    {"character", "model_library.builtin_tags.character", {"builtin:character", "角色"}},
    {"object", "model_library.builtin_tags.object", {"builtin:object", "物体"}},
};

/// Null for a tag of the user's own.
const BuiltinTag* builtin_tag_for(std::string_view tag);
/// The form in which a tag is stored.
std::string canonical_tag(std::string_view tag);
/// The form in which a tag is shown. It lives as long as `tag`.
std::string_view tag_display_name(std::string_view tag);

bool contains_tag(const Tags& tags, std::string_view tag);
/// Removes every spelling of the tag, and tells whether there was one.
bool erase_tag(Tags& tags, std::string_view tag);
/// Stable, by the bytes of each tag with its ASCII letters in lower case.
void sort_tags_by_lowercase(Tags& tags);

}  // namespace kestrune
