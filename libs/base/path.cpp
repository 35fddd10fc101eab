/*
 * Splits and joins paths as plain text. The functions for names and parents first drop an empty
 * tail, then cut at the last slash or dot; the views they return point into the caller's text.
 */
#include "base/path.hpp"

#include "base/text.hpp"

namespace kestrune {
namespace {

constexpr auto npos = std::string_view::npos;

/// "a/b/./" names the same thing as "a/b".
std::string_view without_empty_tail(std::string_view path) {
    while (path.size() > 1 && (path.ends_with('/') || path.ends_with("/."))) path.remove_suffix(1);
    // One character always stays, so "/" and "/." both end as "/".
    return path;
}

std::size_t extension_dot(std::string_view name) {
    const auto dot = name.rfind('.');
    // A leading dot marks a hidden file, not an extension.
    return dot == 0 ? npos : dot;
}

}  // namespace

std::optional<std::string_view> file_name(std::string_view path) {
    path = without_empty_tail(path);
    // Without a slash, `npos + 1` wraps to 0 and the whole path is the name.
    const auto name = path.substr(path.rfind('/') + 1);
    if (name.empty() || name == "." || name == "..") return std::nullopt;
    return name;
}

std::optional<std::string_view> file_extension(std::string_view path) {
    const auto name = file_name(path).value_or("");
    const auto dot = extension_dot(name);
    if (dot == npos) return std::nullopt;
    return name.substr(dot + 1);
}

std::string lower_extension(std::string_view path) {
    const auto extension = file_extension(path).value_or("");
    return is_valid_utf8(extension) ? to_lower(extension) : std::string();
}

std::optional<std::string_view> file_stem(std::string_view path) {
    const auto name = file_name(path);
    if (!name) return std::nullopt;
    // Without a dot the length is `npos`, which keeps the whole name.
    return name->substr(0, extension_dot(*name));
}

std::string_view parent_path(std::string_view path) {
    path = without_empty_tail(path);
    const auto slash = path.rfind('/');
    if (slash == npos) return {};
    // The slash is kept for the trim to judge: "a/b" gives "a/" and then "a", while "/a" gives "/"
    // and stays the root.
    return without_empty_tail(path.substr(0, slash + 1));
}

std::string join_path(std::string_view folder, std::string_view name) {
    if (folder.empty() || name.starts_with('/')) return std::string(name);
    std::string path(folder);
    if (!path.ends_with('/')) path += '/';
    return path.append(name);
}

std::string_view after_last_separator(std::string_view text) { return text.substr(text.find_last_of("/\\") + 1); }

}  // namespace kestrune
