#pragma once

#include <string>

namespace kestrune::fuzz {

/// Values in their little-endian form, one after another.
template <class... T>
std::string binary(const T&... values) {
    std::string bytes;
    (bytes.append(reinterpret_cast<const char*>(&values), sizeof values), ...);
    return bytes;
}

}  // namespace kestrune::fuzz
