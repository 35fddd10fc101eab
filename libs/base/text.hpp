#pragma once

#include <charconv>
#include <concepts>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.hpp"

// Text is UTF-8, and nothing here follows the locale.

namespace kestrune {

constexpr bool is_ascii_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
constexpr bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
constexpr bool is_ascii_letter(char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }
constexpr char to_ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c | 0x20) : c; }

std::string to_ascii_lower(std::string_view text);
std::string to_ascii_upper(std::string_view text);
bool equals_ignore_ascii_case(std::string_view a, std::string_view b);
/// Lower case in every script that has one.
std::string to_lower(std::string_view text);

inline bool contains(std::string_view text, std::string_view part) { return text.find(part) != text.npos; }
std::string replace_all(std::string_view text, std::string_view from, std::string_view to);

/// Without the white space at both ends, that of other scripts included.
std::string_view trim(std::string_view text);

/// Without the UTF-8 mark that some editors put at the start of a file.
inline std::string_view without_byte_order_mark(std::string_view text) {
    return text.substr(text.starts_with("\xEF\xBB\xBF") ? 3 : 0);
}

/// Every piece between separators, empty ones too.
std::vector<std::string_view> split(std::string_view text, char separator);

template <class List>
std::string join(const List& pieces, std::string_view separator) {
    std::string text;
    for (std::string_view glue; const auto& piece : pieces) text.append(std::exchange(glue, separator)).append(piece);
    return text;
}

/// Takes the next line off `text` and returns it without its "\n" or "\r\n".
inline std::string_view take_line(std::string_view& text) {
    const auto end = text.find('\n');
    auto line = text.substr(0, end);
    text.remove_prefix(end == text.npos ? text.size() : end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    return line;
}

/// Takes the next run of characters between ASCII white space off `text`; empty at its end.
inline std::string_view take_word(std::string_view& text) {
    std::size_t begin = 0;
    while (begin < text.size() && is_ascii_space(text[begin])) ++begin;
    auto end = begin;
    while (end < text.size() && !is_ascii_space(text[end])) ++end;
    const std::string_view word(text.data() + begin, end - begin);
    text.remove_prefix(end);
    return word;
}

/// Cuts text after line ends into chunks of about `chunk_size` bytes, to be parsed on the worker pool.
std::vector<std::string_view> split_at_line_ends(std::string_view text, std::size_t chunk_size);

/// The number that the whole text spells, with an optional sign, "inf" and "nan" included.
std::optional<float> parse_float(std::string_view text);
std::optional<double> parse_double(std::string_view text);

/// The integer that the whole text spells, with an optional sign. Nothing when it is out of range.
template <std::integral T>
std::optional<T> parse_int(std::string_view text, int base = 10) {
    if (text.starts_with('+') && !text.starts_with("+-")) text.remove_prefix(1);
    T value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

inline constexpr char32_t replacement_character = 0xFFFD;

/// Takes one character off a text that is not empty. An invalid sequence gives U+FFFD.
char32_t take_code_point(std::string_view& text);
void append_utf8(std::string& text, char32_t code_point);
bool is_valid_utf8(std::string_view text);

/// Decoders for text from files: every invalid sequence becomes U+FFFD.
std::string utf8_lossy(std::string_view text);
std::string decode_utf16le(ByteSpan bytes);
std::string decode_shift_jis(ByteSpan bytes);

}  // namespace kestrune
