/*
 * Builds JSON text piece by piece in one string. Each value, key and opening bracket first passes
 * through `begin_item`, which uses the depth and two flags to decide on commas and line breaks.
 * Callers must therefore follow a key with its value and match each `open` with a `close`.
 */
#include "base/json_writer.hpp"

#include <fmt/core.h>

#include <charconv>
#include <cmath>
#include <utility>

#include "base/text.hpp"

namespace kestrune {
namespace {

/// Plain notation is used while the first digit's decimal exponent lies in [lowest_plain, highest_plain].
template <class T>
std::string format_number(T value, int lowest_plain, int highest_plain) {
    char buffer[32];
    // Gives the fewest digits that read back as the same value of type T, so a float isn't written
    // with a double's digits.
    const auto* end = std::to_chars(buffer, std::end(buffer), std::abs(value), std::chars_format::scientific).ptr;
    const std::string_view scientific(buffer, static_cast<std::size_t>(end - buffer));
    const auto mantissa = scientific.substr(0, scientific.find('e'));
    const int exponent = *parse_int<int>(scientific.substr(mantissa.size() + 1));

    std::string text = std::signbit(value) ? "-" : "";
    if (exponent < lowest_plain || exponent > highest_plain) return fmt::format("{}{}e{:+}", text, mantissa, exponent);

    std::string digits(mantissa);
    if (digits.size() > 1) digits.erase(1, 1);
    // For 0.05 the digits are "5" and the exponent is -2, so one zero goes in between.
    if (exponent < 0) return text.append("0.").append(static_cast<std::size_t>(-exponent - 1), '0').append(digits);

    const auto whole_digits = static_cast<std::size_t>(exponent) + 1;
    // Whole numbers get a zero after the point: 100 has the digit "1" and three whole digits, is
    // filled up to "1000" and becomes "100.0". 1234.5 needs no filling.
    if (digits.size() <= whole_digits) digits.resize(whole_digits + 1, '0');
    return text.append(digits.insert(whole_digits, 1, '.'));
}

void append_quoted(std::string& out, std::string_view text) {
    out += '"';
    for (const char c : utf8_lossy(text)) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                // Where `char` is signed, the bytes of non-ASCII characters are negative and would
                // be escaped without the cast.
                if (static_cast<unsigned char>(c) < 0x20) {
                    out += fmt::format("\\u{:04x}", static_cast<int>(c));
                } else {
                    out += c;
                }
        }
    }
    out += '"';
}

}  // namespace

std::string format_json_number(float value) { return format_number(value, -6, 12); }

std::string format_json_number(double value) { return format_number(value, -5, 15); }

JsonWriter& JsonWriter::key(std::string_view name) {
    value(name);
    text_ += layout_ == Layout::Compact ? ":" : ": ";
    // Set only after the name is written, because writing it goes through `begin_item`, which
    // clears the flag.
    follows_key_ = true;
    return *this;
}

void JsonWriter::value(std::string_view text) {
    begin_item();
    append_quoted(text_, text);
}

// JSON has no infinity or NaN, so these become null.
void JsonWriter::value(float number) { std::isfinite(number) ? literal(format_json_number(number)) : null(); }

void JsonWriter::value(double number) { std::isfinite(number) ? literal(format_json_number(number)) : null(); }

void JsonWriter::open(char bracket) {
    begin_item();
    text_ += bracket;
    ++depth_;
    is_first_item_ = true;
}

void JsonWriter::close(char bracket) {
    --depth_;
    // An empty pair of brackets stays together on one line. Clearing the flag also makes the
    // closed container count as an item, so what follows it gets a comma.
    if (!std::exchange(is_first_item_, false)) begin_line();
    text_ += bracket;
}

void JsonWriter::literal(std::string_view text) {
    begin_item();
    text_ += text;
}

void JsonWriter::begin_item() {
    if (std::exchange(follows_key_, false)) return;
    if (!std::exchange(is_first_item_, false)) text_ += layout_ == Layout::OneLine ? ", " : ",";
    // At depth 0 no line is begun, so the text doesn't start with a line break.
    if (depth_ > 0) begin_line();
}

void JsonWriter::begin_line() {
    if (layout_ == Layout::Pretty) text_.append(1, '\n').append(2 * depth_, ' ');
}

}  // namespace kestrune
