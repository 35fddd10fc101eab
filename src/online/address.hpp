#pragma once

#include <string>
#include <string_view>

#include "base/result.hpp"

namespace kestrune {

inline bool is_https(std::string_view url) { return url.starts_with("https://"); }

/// An address without its query and fragment, either of which may hold a '/'.
inline std::string_view without_query(std::string_view url) { return url.substr(0, url.find_first_of("?#")); }

/// What follows the last '/' of an address's path.
inline std::string_view last_segment(std::string_view url) {
    const auto path = without_query(url);
    return path.substr(path.rfind('/') + 1);
}

/// A deployment value of the `[services]` section, or an error that names the setting when it is empty.
inline Result<std::string> required_service(const std::string& value, std::string_view setting) {
    if (value.empty()) return fail("services.{} is not set in the configuration", setting);
    return value;
}

}  // namespace kestrune
