/*
 * Turns version text into three numbers and two lists of identifiers, and orders the results.
 * Parsing works from the back of the text: the build part comes off first, then the pre-release,
 * and exactly three numbers must remain. Ordering goes from front to back and stops at the first
 * difference. Identifiers stay text throughout, so no integer type limits their length.
 */
#include "online/version.hpp"

#include <algorithm>
#include <tuple>

#include "base/text.hpp"

namespace kestrune {

const std::string_view current_version = KESTRUNE_VERSION;

namespace {

// True for empty text as well, so a caller that minds must check the length itself.
bool is_numeric(std::string_view identifier) { return std::ranges::all_of(identifier, is_ascii_digit); }

bool has_leading_zero(std::string_view identifier) {
    return identifier.size() > 1 && identifier[0] == '0' && is_numeric(identifier);
}

bool is_identifier(std::string_view text) {
    const auto is_allowed = [](char c) { return is_ascii_digit(c) || is_ascii_letter(c) || c == '-'; };
    return !text.empty() && std::ranges::all_of(text, is_allowed);
}

/// Takes what follows the first `mark` off `text`. Nothing when that is no list of identifiers.
std::optional<std::string> take_identifiers(std::string_view& text, char mark) {
    const auto at = text.find(mark);
    if (at == text.npos) return "";
    const auto list = text.substr(at + 1);
    text = text.substr(0, at);
    if (!std::ranges::all_of(split(list, '.'), is_identifier)) return std::nullopt;
    return std::string(list);
}

std::optional<Version> parse_version(std::string_view text) {
    // The build part must go first because it may contain a '-'. Cut at '-' first, "1.0.0+a-b"
    // would yield the pre-release "b".
    const auto build = take_identifiers(text, '+');
    const auto pre_release = take_identifiers(text, '-');
    if (!build || !pre_release || std::ranges::any_of(split(*pre_release, '.'), has_leading_zero)) return std::nullopt;

    Version version{.pre_release = *pre_release, .build = *build};
    const auto parts = split(text, '.');
    if (parts.size() != version.numbers.size()) return std::nullopt;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const auto number = parse_int<std::uint64_t>(parts[i]);
        if (!number || has_leading_zero(parts[i])) return std::nullopt;
        version.numbers[i] = *number;
    }
    return version;
}

/// Numbers rank below words. They may have any length, so their digits are compared, not their values.
auto identifier_rank(std::string_view identifier) {
    if (!is_numeric(identifier)) return std::tuple(true, std::size_t{0}, identifier, identifier.size());
    // A lone "0" has no other digit, and `min` turns the `npos` into an empty rest where `substr`
    // would throw. "10" outranks "9" by its two digits against one. "007" and "7" tie on digits,
    // so the full length decides.
    const auto digits = identifier.substr(std::min(identifier.find_first_not_of('0'), identifier.size()));
    return std::tuple(false, digits.size(), digits, identifier.size());
}

std::strong_ordering compare_identifiers(std::string_view a, std::string_view b) {
    const auto left = split(a, '.');
    const auto right = split(b, '.');
    for (std::size_t i = 0; i < std::min(left.size(), right.size()); ++i) {
        if (left[i] != right[i]) return identifier_rank(left[i]) <=> identifier_rank(right[i]);
    }
    // With all shared identifiers equal, the longer list is newer: "alpha" ranks below "alpha.1".
    return left.size() <=> right.size();
}

}  // namespace

std::strong_ordering operator<=>(const Version& a, const Version& b) {
    if (a.numbers != b.numbers)
        return a.numbers < b.numbers ? std::strong_ordering::less : std::strong_ordering::greater;
    // True ranks above false, so "1.0.0" is newer than "1.0.0-rc".
    if (a.pre_release.empty() != b.pre_release.empty()) return a.pre_release.empty() <=> b.pre_release.empty();
    if (a.pre_release != b.pre_release) return compare_identifiers(a.pre_release, b.pre_release);
    return compare_identifiers(a.build, b.build);
}

UpdateResult<Version> parse_lenient_version(std::string_view text) {
    auto bare = trim(text);
    while (bare.starts_with('v')) bare.remove_prefix(1);
    if (auto version = parse_version(bare)) return *std::move(version);
    // The error carries the text as it was given, with its white space and 'v'.
    return fail_update(UpdateError::Kind::InvalidVersion, std::string(text));
}

}  // namespace kestrune
