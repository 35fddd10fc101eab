#pragma once

#include <bit>
#include <cstddef>
#include <cstring>
#include <span>
#include <string_view>
#include <type_traits>

#include "base/bulk.hpp"

namespace kestrune {

static_assert(std::endian::native == std::endian::little, "file formats are read by copying their bytes");

using Bytes = Bulk<std::byte>;
using ByteSpan = std::span<const std::byte>;

inline ByteSpan as_bytes(std::string_view text) {
    return {reinterpret_cast<const std::byte*>(text.data()), text.size()};
}
inline std::string_view as_text(ByteSpan bytes) { return {reinterpret_cast<const char*>(bytes.data()), bytes.size()}; }

/// The bytes of a contiguous list of plain values.
template <class List>
ByteSpan bytes_of(const List& list) {
    return std::as_bytes(std::span(list));
}

inline Bytes to_bytes(ByteSpan bytes) {
    Bytes copy(bytes.size());
    if (!bytes.empty()) std::memcpy(copy.data(), bytes.data(), bytes.size());
    return copy;
}

/// A little-endian value at any alignment. The caller has checked that it is there.
template <class T>
T load_le(const std::byte* at) {
    static_assert(std::is_trivially_copyable_v<T>);
    T value;
    std::memcpy(static_cast<void*>(&value), at, sizeof value);
    return value;
}

/// A big-endian number at any alignment. The caller has checked that it is there.
template <class T>
T load_be(const std::byte* at) {
    std::byte swapped[sizeof(T)];
    for (std::size_t i = 0; i < sizeof(T); ++i) swapped[i] = at[sizeof(T) - 1 - i];
    return load_le<T>(swapped);
}

}  // namespace kestrune
