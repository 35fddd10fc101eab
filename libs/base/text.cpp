/*
 * Scans, converts and decodes text held as UTF-8 bytes. Decoding rests on one strict step that
 * consumes a character or the valid start of a broken one. The validity check uses that step's
 * failure directly, while lower-casing, trimming and lossy conversion go through a wrapper that
 * turns failure into U+FFFD. Trimming and splitting return views into the caller's buffer, which
 * must therefore outlive the pieces.
 */
#include "base/text.hpp"

#include <fast_float/fast_float.h>
#include <iconv.h>

#include <algorithm>
#include <clocale>
#include <cstdint>
#include <cwctype>
#ifdef __APPLE__
#include <xlocale.h>
#endif

#include "base/function.hpp"

namespace kestrune {
namespace {

bool is_space(char32_t c) {
    // The cast keeps only the low byte, so without the range test U+0120 would pass for a space.
    if (c < 0x80) return is_ascii_space(static_cast<char>(c));
    return c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 ||
           c == 0x202F || c == 0x205F || c == 0x3000;
}

template <class T>
std::optional<T> parse_real(std::string_view text) {
    // from_chars accepts no leading plus, so one is dropped here. "+-5" keeps its plus and fails
    // instead of being read as -5.
    if (text.starts_with('+') && !text.starts_with("+-")) text.remove_prefix(1);
    T value{};
    const auto [end, error] = fast_float::from_chars(text.data(), text.data() + text.size(), value);
    // Being out of range is not a failure here, unlike in parse_int: "1e999" gives infinity. Empty
    // text and trailing characters are rejected.
    if (error == std::errc::invalid_argument || end != text.data() + text.size()) return std::nullopt;
    return value;
}

/// Takes one character off the text, or the longest start of one when it is invalid.
std::optional<char32_t> take_valid_code_point(std::string_view& text) {
    const auto lead = static_cast<unsigned char>(text.front());
    // The lead byte is consumed even when it turns out invalid, so loops over this function always
    // advance. The text must not be empty.
    text.remove_prefix(1);
    if (lead < 0x80) return lead;
    // 0x80 to 0xBF only continue a character, 0xC0 and 0xC1 could only start overlong forms, and
    // anything above 0xF4 lies beyond U+10FFFF.
    if (lead < 0xC2 || lead > 0xF4) return std::nullopt;

    const int trail_count = lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
    // The range of the second byte rules out overlong forms, surrogates and values above U+10FFFF.
    unsigned low = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
    unsigned high = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
    // Keeps the lead's payload bits. For E3 81 82 the mask is 0x3F >> 2 = 0x0F, which leaves 3;
    // the two trail bytes then make it 0xC1 and 0x3042.
    char32_t code_point = lead & (0x3F >> trail_count);
    for (int i = 0; i < trail_count; ++i, low = 0x80, high = 0xBF) {
        const unsigned trail = text.empty() ? 0 : static_cast<unsigned char>(text.front());
        // The offending byte stays in the text and starts the next character, so E3 41 gives one
        // failure and then "A". At the end of the text the trail counts as 0, which is below every
        // lower bound.
        if (trail < low || trail > high) return std::nullopt;
        code_point = code_point << 6 | (trail & 0x3F);
        text.remove_prefix(1);
    }
    return code_point;
}

// Tries the names in turn, since systems differ in which they know. Null when neither exists, and
// to_lower then falls back to ASCII.
locale_t unicode_locale() {
    for (const auto* name : {"C.UTF-8", "UTF-8"}) {
        if (const auto locale = newlocale(LC_CTYPE_MASK, name, nullptr)) return locale;
    }
    return nullptr;
}

}  // namespace

std::string to_ascii_lower(std::string_view text) {
    std::string lower(text);
    for (auto& c : lower) c = to_ascii_lower(c);
    return lower;
}

std::string to_ascii_upper(std::string_view text) {
    std::string upper(text);
    // The letter test is needed because clearing the bit would also change other characters, such
    // as "{" into "[".
    for (auto& c : upper) c = is_ascii_letter(c) ? static_cast<char>(c & ~0x20) : c;
    return upper;
}

bool equals_ignore_ascii_case(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) { return to_ascii_lower(x) == to_ascii_lower(y); });
}

std::string to_lower(std::string_view text) {
    // Opened on the first call and kept for the whole run.
    static const locale_t locale = unicode_locale();
    if (!locale) return to_ascii_lower(text);
    std::string lower;
    lower.reserve(text.size());
    while (!text.empty()) append_utf8(lower, static_cast<char32_t>(towlower_l(take_code_point(text), locale)));
    return lower;
}

std::string replace_all(std::string_view text, std::string_view from, std::string_view to) {
    std::string replaced;
    // An empty `from` is found at 0 without consuming anything, so it must end the loop; the text
    // then comes back unchanged. Replacements are not searched again: "aaa" with "aa" to "a" gives
    // "aa".
    for (auto at = text.find(from); at != text.npos && !from.empty(); at = text.find(from)) {
        replaced.append(text.substr(0, at)).append(to);
        text.remove_prefix(at + from.size());
    }
    return replaced.append(text);
}

std::string_view trim(std::string_view text) {
    // `rest` runs one character ahead, and `text` catches up only once that character has proved
    // to be white space.
    for (auto rest = text; !rest.empty() && is_space(take_code_point(rest));) text = rest;
    while (!text.empty()) {
        // Steps back over continuation bytes to where the last character should start.
        auto start = text.size() - 1;
        while (start > 0 && (text[start] & 0xC0) == 0x80) --start;
        auto last = text.substr(start);
        // Bytes left in `last` mean that the tail is not one whole character. A space followed by
        // a stray 0x80 therefore stays, because removing from `start` would drop the stray byte
        // too.
        if (!is_space(take_code_point(last)) || !last.empty()) break;
        text = text.substr(0, start);
    }
    return text;
}

std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> pieces;
    for (auto at = text.find(separator); at != text.npos; at = text.find(separator)) {
        pieces.push_back(text.substr(0, at));
        text.remove_prefix(at + 1);
    }
    // The remainder is always a piece: empty text gives one empty piece, and "a," gives "a" and an
    // empty one.
    pieces.push_back(text);
    return pieces;
}

std::vector<std::string_view> split_at_line_ends(std::string_view text, std::size_t chunk_size) {
    std::vector<std::string_view> chunks;
    while (!text.empty()) {
        // The search starts at `chunk_size`, so chunks run past it to the next line end. With size
        // 4, "ab\ncd\nef" becomes "ab\ncd\n" and "ef". No line end from there on makes the rest
        // one chunk.
        const auto line_end = text.find('\n', chunk_size);
        chunks.push_back(line_end == text.npos ? text : text.substr(0, line_end + 1));
        text.remove_prefix(chunks.back().size());
    }
    return chunks;
}

std::optional<float> parse_float(std::string_view text) { return parse_real<float>(text); }

std::optional<double> parse_double(std::string_view text) { return parse_real<double>(text); }

char32_t take_code_point(std::string_view& text) { return take_valid_code_point(text).value_or(replacement_character); }

void append_utf8(std::string& text, char32_t code_point) {
    // Surrogates and values above U+10FFFF have no UTF-8 form, so the output stays valid whatever
    // is passed in. decode_utf16le relies on this for unpaired surrogates.
    if (code_point > 0x10FFFF || (code_point >= 0xD800 && code_point <= 0xDFFF)) code_point = replacement_character;
    const int trail_count = code_point < 0x80 ? 0 : code_point < 0x800 ? 1 : code_point < 0x10000 ? 2 : 3;
    constexpr unsigned lead_marks[] = {0x00, 0xC0, 0xE0, 0xF0};
    // The lead carries the bits above the trail bytes. U+20AC has two trails: 0xE0 | 0x2 gives E2,
    // then 82 and AC follow from the loop.
    text += static_cast<char>(lead_marks[trail_count] | code_point >> 6 * trail_count);
    for (int i = trail_count - 1; i >= 0; --i) text += static_cast<char>(0x80 | (code_point >> 6 * i & 0x3F));
}

bool is_valid_utf8(std::string_view text) {
    while (!text.empty()) {
        if (!take_valid_code_point(text)) return false;
    }
    return true;
}

std::string utf8_lossy(std::string_view text) {
    if (is_valid_utf8(text)) return std::string(text);
    std::string valid;
    while (!text.empty()) append_utf8(valid, take_code_point(text));
    return valid;
}

std::string decode_utf16le(ByteSpan bytes) {
    const auto units = bytes.size() / 2;
    const auto unit = [&](std::size_t i) -> char32_t { return load_le<std::uint16_t>(&bytes[2 * i]); };

    std::string text;
    for (std::size_t i = 0; i < units; ++i) {
        auto code_point = unit(i);
        if ((code_point & 0xFC00) == 0xD800 && i + 1 < units && (unit(i + 1) & 0xFC00) == 0xDC00) {
            // Each half gives ten bits, and `++i` skips the second. D83D DE00 gives 0x10000 +
            // (0x3D << 10 | 0x200) = U+1F600.
            code_point = 0x10000 + ((code_point & 0x3FF) << 10 | (unit(++i) & 0x3FF));
        }
        append_utf8(text, code_point);
    }
    // An odd last byte is half a unit and cannot be decoded.
    if (bytes.size() % 2) append_utf8(text, replacement_character);
    return text;
}

std::string decode_shift_jis(ByteSpan bytes) {
    // A half-width katakana takes one byte in and three out, and so does each byte replaced by
    // U+FFFD. The buffer is sized for this, so it does not run out midway.
    constexpr std::size_t most_output_per_byte = 3;

    const auto converter = iconv_open("UTF-8", "CP932");
    if (reinterpret_cast<std::intptr_t>(converter) == -1) return utf8_lossy(as_text(bytes));
    const ScopeExit close([&] { iconv_close(converter); });

    std::string source(as_text(bytes));
    std::string text(source.size() * most_output_per_byte, '\0');
    char* in = source.data();
    char* out = text.data();
    auto in_left = source.size();
    auto out_left = text.size();
    // On a bad or cut-off sequence, iconv stops with `in` at its start and `out` behind what was
    // converted. The loop writes U+FFFD, skips one byte and resumes from there.
    while (in_left > 0 && iconv(converter, &in, &in_left, &out, &out_left) == static_cast<std::size_t>(-1)) {
        out = std::copy_n("\xEF\xBF\xBD", most_output_per_byte, out);
        out_left -= most_output_per_byte;
        ++in;
        --in_left;
    }
    // Cuts off the part of the buffer that was never written.
    text.resize(text.size() - out_left);
    return text;
}

}  // namespace kestrune
