#pragma once

#include <string>

#include "base/text.hpp"

namespace kestrune::test {

/// A pretty JSON document on one line, without the white space between its tokens.
inline std::string without_layout(std::string_view text) {
    std::string joined;
    while (!text.empty()) joined += trim(take_line(text));
    return replace_all(joined, "\": ", "\":");
}

}  // namespace kestrune::test
