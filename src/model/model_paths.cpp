/*
 * Judges model paths and file names, and derives the texture folder of an FBX file. Comparison
 * first resolves each path and then matches the parts, so a doubled slash or a "." makes no
 * difference even for a path that cannot be resolved.
 */
#include "model/model_paths.hpp"

#include <algorithm>

#include "base/file.hpp"
#include "base/path.hpp"
#include "base/text.hpp"
#include "loaders/default_model.hpp"

namespace kestrune {
namespace {

using namespace std::string_view_literals;

// The literal's suffix counts the null character at the end as well; a view made from a plain C
// string would stop before it.
constexpr auto forbidden_characters = "\"*/:<>?\\|\0"sv;

std::vector<std::string_view> components(std::string_view path) {
    auto parts = split(path, '/');
    // The first part stays: it tells "/a" from "a".
    const auto is_filler = [](std::string_view part) { return part.empty() || part == "."; };
    parts.erase(std::remove_if(parts.begin() + 1, parts.end(), is_filler), parts.end());
    return parts;
}

// "com1" and "LPT9" match, while "COM10" does not, having five characters.
bool is_device_name(std::string_view name) {
    const auto upper = to_ascii_upper(name);
    if (upper.size() == 4 && is_ascii_digit(upper[3])) return upper.starts_with("COM") || upper.starts_with("LPT");
    return upper == "CON" || upper == "PRN" || upper == "AUX" || upper == "NUL";
}

}  // namespace

bool is_supported_model_path(std::string_view path) {
    const auto extension = to_ascii_lower(trim(file_extension(path).value_or("")));
    return std::ranges::count(supported_model_extensions, extension) != 0;
}

std::string canonicalize_or_self(const std::string& path) { return canonical_path(path).value_or(path); }

bool same_model_path(const std::string& a, const std::string& b) {
    // The parts view the temporary strings, which live until this statement ends, so they must not
    // be kept in variables.
    return components(canonicalize_or_self(a)) == components(canonicalize_or_self(b));
}

bool is_default_model_path(const std::string& path) {
    // Looked up at the first call only; later calls reuse the answer, even when it was that there
    // is none.
    static const auto default_model = find_default_model();
    return default_model && same_model_path(path, *default_model);
}

std::optional<std::string> fbm_sidecar_path(std::string_view path) {
    const auto stem = file_stem(path).value_or("");
    if (lower_extension(path) != "fbx" || !is_valid_utf8(stem)) return std::nullopt;
    return join_path(parent_path(path), std::string(stem) + ".fbm");
}

bool is_valid_model_file_name(std::string_view name) {
    name = trim(name);
    return !name.empty() && name.find_first_of(forbidden_characters) == name.npos && !name.ends_with('.') &&
           !is_device_name(name);
}

}  // namespace kestrune
