#pragma once

#include <charconv>
#include <cmath>
#include <concepts>
#include <iterator>
#include <string>

namespace kestrune {

/// The fewest digits that read back as `value`, without an exponent.
std::string plain_decimal(std::floating_point auto value) {
    if (std::isnan(value)) return "NaN";
    // The smallest double has 324 decimals.
    char digits[400];
    return {digits, std::to_chars(digits, std::end(digits), value, std::chars_format::fixed).ptr};
}

}  // namespace kestrune
