#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

#include "online/update_error.hpp"

namespace kestrune {

/// The version of this build.
extern const std::string_view current_version;

/// A version of Semantic Versioning 2.0.0.
struct Version {
    /// Major, minor and patch.
    std::array<std::uint64_t, 3> numbers{};
    std::string pre_release;
    std::string build;

    bool operator==(const Version&) const = default;
};

/// By precedence, except that the build metadata breaks a tie: "1.0.0+1" is newer than "1.0.0".
std::strong_ordering operator<=>(const Version& a, const Version& b);

/// Accepts white space around the version and any number of 'v' before it.
UpdateResult<Version> parse_lenient_version(std::string_view text);

}  // namespace kestrune
