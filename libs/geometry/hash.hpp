#pragma once

#include <cstdint>
#include <cstring>

namespace kestrune {

/// Spreads every bit of a word over the whole of it, so that the low bits alone may pick a slot and words that differ
/// in one bit land far apart.
constexpr std::uint64_t mix_bits(std::uint64_t x) {
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9u;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebu;
    return x ^ (x >> 31);
}

/// A hash of plain values made of 32-bit words, fed in one after the other.
class WordHash {
public:
    template <class T>
    WordHash& add(const T& value) {
        constexpr std::size_t word_size = sizeof(std::uint32_t);
        static_assert(sizeof(T) % word_size == 0);
        std::uint32_t words[sizeof(T) / word_size];
        std::memcpy(words, &value, sizeof(T));
        for (const auto word : words) state_ = (state_ ^ word) * 0x9e3779b97f4a7c15u;
        return *this;
    }

    std::uint64_t value() const { return mix_bits(state_); }

private:
    std::uint64_t state_ = 0x243f6a8885a308d3u;
};

}  // namespace kestrune
