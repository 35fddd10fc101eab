#pragma once

#include <optional>
#include <string>
#include <string_view>

// Rules on the text of a path. Nothing here looks at the file system.

namespace kestrune {

/// The last component. Nothing for an empty path, the root, "." or a path that ends in "..".
std::optional<std::string_view> file_name(std::string_view path);

/// The file name after its last '.'. Nothing for "model" and ".obj"; empty for "model.".
std::optional<std::string_view> file_extension(std::string_view path);

/// The extension in lower case, empty when there is none.
std::string lower_extension(std::string_view path);

/// The file name without its extension and that dot.
std::optional<std::string_view> file_stem(std::string_view path);

/// The path without its last component: empty for a bare name, "/" for the root and what lies in it.
std::string_view parent_path(std::string_view path);

/// `name` inside `folder`. An absolute `name`, or an empty `folder`, gives `name` itself.
std::string join_path(std::string_view folder, std::string_view name);

/// What follows the last '/' or '\', for names that another system wrote into a file.
std::string_view after_last_separator(std::string_view text);

}  // namespace kestrune
