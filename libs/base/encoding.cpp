/*
 * Turns bytes into hexadecimal and base64 text, and escapes text for places where only some
 * characters may stand. Both directions of base64 rest on one alphabet, from which the decoding
 * table is computed at compile time, so the two cannot drift apart. The functions share no
 * changing state.
 */
#include "base/encoding.hpp"

#include <fmt/core.h>

#include <array>
#include <cstdint>

#include "base/text.hpp"

namespace kestrune {
namespace {

constexpr std::string_view base64_alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Maps a character to its six bits, or to -1 outside the alphabet. '=' is -1 too, so padding in
// the middle of a text fails to decode.
constexpr auto base64_values = [] {
    std::array<std::int8_t, 256> values{};
    values.fill(-1);
    for (std::int8_t value = 0; const char c : base64_alphabet) values[static_cast<unsigned char>(c)] = value++;
    return values;
}();

}  // namespace

std::string encode_hex(ByteSpan bytes) {
    constexpr std::string_view digits = "0123456789abcdef";
    std::string text;
    for (const auto byte : bytes) {
        text += digits[std::to_integer<unsigned>(byte) >> 4];
        text += digits[std::to_integer<unsigned>(byte) & 15];
    }
    return text;
}

std::string encode_base64(ByteSpan bytes) {
    std::string text;
    unsigned bits = 0;
    int bit_count = 0;
    for (const auto byte : bytes) {
        bits = bits << 8 | std::to_integer<unsigned>(byte);
        // Only the low `bit_count` bits are still to be written; older ones drift out at the top.
        // "Ma" gives 'T' with 2 bits left, then 'W' with 4 left, which are filled up with zeros to
        // 'E': "TWE=".
        for (bit_count += 8; bit_count >= 6; bit_count -= 6) text += base64_alphabet[bits >> (bit_count - 6) & 63];
    }
    if (bit_count > 0) text += base64_alphabet[bits << (6 - bit_count) & 63];
    while (text.size() % 4) text += '=';
    return text;
}

std::optional<Bytes> decode_base64(std::string_view text) {
    for (int padding = 0; padding < 2 && text.ends_with('='); ++padding) text.remove_suffix(1);
    if (text.size() % 4 == 1) return std::nullopt;

    // Exactly as many bytes as the loop writes: 2 characters give 1, 3 give 2 and 4 give 3.
    Bytes bytes(text.size() * 3 / 4);
    auto* out = bytes.data();
    unsigned bits = 0;
    int bit_count = 0;
    for (const char c : text) {
        const auto value = base64_values[static_cast<unsigned char>(c)];
        if (value < 0) return std::nullopt;
        bits = bits << 6 | static_cast<unsigned>(value);
        if ((bit_count += 6) >= 8) *out++ = static_cast<std::byte>(bits >> (bit_count -= 8));
    }
    return bytes;
}

std::string percent_encode(std::string_view text, std::string_view also_safe) {
    std::string encoded;
    for (const char c : text) {
        const std::string_view character(&c, 1);
        if (is_ascii_letter(c) || is_ascii_digit(c) || contains("-._~", character) || contains(also_safe, character)) {
            encoded += c;
        } else {
            // Without the cast, a byte from 0x80 on could be formatted as a negative number.
            encoded += fmt::format("%{:02X}", static_cast<unsigned char>(c));
        }
    }
    return encoded;
}

std::string percent_decode(std::string_view text) {
    std::string decoded;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool has_room = text[i] == '%' && i + 2 < text.size() && text[i + 1] != '+';
        const auto byte = has_room ? parse_int<std::uint8_t>(text.substr(i + 1, 2), 16) : std::nullopt;
        // After a '%' that stays, reading goes on with the very next character, so "%%41" becomes
        // "%A".
        decoded += byte ? static_cast<char>(*byte) : text[i];
        if (byte) i += 2;
    }
    return decoded;
}

}  // namespace kestrune
