/*
 * Takes words, numbers, strings and paths off the text of a layer on demand, moving one position
 * forward through memory that it does not own. The methods named text_* return views, into that
 * text where they can, and their public namesakes copy the result into KeptText, so that the text
 * may be released behind the position. A literal that cannot be read leaves the position at its
 * start, because an error counts its line from there.
 */
#include "usd/layer/text_scanner.hpp"

#include <fast_float/fast_float.h>

#include <algorithm>
#include <cstring>

#include "base/bulk.hpp"
#include "usd/path.hpp"

namespace kestrune::usd {
namespace {

/// Takes up to `max_digits` digits off `text` as the code of a character.
char take_character_code(std::string_view& text, std::size_t max_digits, int base) {
    // Without a digit the code stays 0 and nothing is taken. The result is cut to one byte: octal
    // 101 is 65, an 'A', while octal 777 is 511 and ends up as the byte 255.
    unsigned code = 0;
    const auto digits = text.substr(0, max_digits);
    text.remove_prefix(std::from_chars(digits.data(), digits.data() + digits.size(), code, base).ptr - digits.data());
    return static_cast<char>(code);
}

/// Takes what follows a backslash off `text`.
char take_escape(std::string_view& text) {
    constexpr std::string_view letters = "abfnrtv";
    constexpr std::string_view controls = "\a\b\f\n\r\t\v";
    const char first = text.front();
    // An octal digit belongs to the code and stays in the text for the call, whereas the 'x' below
    // is only a mark and is removed first.
    if (first >= '0' && first <= '7') return take_character_code(text, 3, 8);
    text.remove_prefix(1);
    if (first == 'x') return take_character_code(text, 2, 16);
    // The two lists pair up by position. A character in neither stands for itself, which covers
    // escaped quotes and backslashes.
    const auto letter = letters.find(first);
    return letter == letters.npos ? first : controls[letter];
}

std::string unescape(std::string_view text) {
    std::string plain;
    while (!text.empty()) {
        const char c = text.front();
        text.remove_prefix(1);
        plain += c == '\\' && !text.empty() ? take_escape(text) : c;
    }
    return plain;
}

}  // namespace

std::string_view KeptText::keep(std::string_view text) {
    constexpr std::size_t block_size = std::size_t{64} * 1024;
    if (text.empty()) return {};
    if (const auto known = known_.find(text); known != known_.end()) return *known;
    // What is left of the old block is given up: with 60 bytes free, a text of 100 starts a new
    // block of 65536. A text longer than that gets a block of its own size. Full blocks are
    // neither moved nor freed, so views handed out earlier stay valid.
    if (room_ < text.size()) {
        room_ = std::max(block_size, text.size());
        free_ = blocks_.emplace_back(new char[room_]).get();
    }
    const std::string_view copy(static_cast<char*>(std::memcpy(free_, text.data(), text.size())), text.size());
    free_ += text.size();
    room_ -= text.size();
    // The set holds views too, so it must get the copy and not the text passed in, which may soon
    // be gone.
    return *known_.insert(copy).first;
}

void TextScanner::skip_comments() {
    for (;;) {
        while (at_ != end_ && is_ascii_space(*at_)) ++at_;
        const auto text = rest();
        if (text.starts_with('#') || text.starts_with("//")) {
            at_ = std::find_if(at_, end_, [](char c) { return c == '\n' || c == '\r'; });
            continue;
        }
        const auto end = text.starts_with("/*") ? text.find("*/", 2) : text.npos;
        if (end == text.npos) return;
        at_ += end + 2;
    }
}

// Looks ahead without peek(), which would run past the line end, and takes nothing. What may
// directly follow a field, such as ';' or ')', counts as the end too.
bool TextScanner::at_line_end() const {
    const auto next = std::find_if(at_, end_, [](char c) { return c != ' ' && c != '\t'; });
    return next == end_ || contains("\r\n;)#", {next, 1});
}

std::string_view TextScanner::peek_word() {
    // No word starts with a digit, which keeps numbers apart from names.
    if (is_ascii_digit(peek())) return {};
    return {at_, std::find_if(at_, end_, [](char c) { return !is_identifier_character(c) && c != ':'; })};
}

bool TextScanner::accept_word(std::string_view word) {
    // The whole word has to match, so "def" is not found in "default".
    if (peek() != word.front() || peek_word() != word) return false;
    at_ += word.size();
    return true;
}

Result<std::string_view> TextScanner::text_word() {
    const auto name = peek_word();
    if (name.empty() || name.size() > max_name_length) return expected("a name");
    at_ += name.size();
    return name;
}

Result<std::string_view> TextScanner::word() { return kept_.keep(TRY(text_word())); }

Result<std::string_view> TextScanner::dotted_word() {
    auto name = TRY(text_word());
    while (accept('.')) {
        // Only views of the same text can be joined into one, so this must not use word(), whose
        // copies need not lie side by side.
        const auto last_part = TRY(text_word());
        name = {name.begin(), last_part.end()};
    }
    return kept_.keep(name);
}

bool TextScanner::accept_number(double& number) {
    // Of the words, only "inf" and "nan" are numbers, and not those that merely begin so.
    if (is_ascii_letter(peek()) && peek_word() != "inf" && peek_word() != "nan") return false;
    const auto [end, problem] = fast_float::from_chars(at_, end_, number);
    // Only a missing number is refused. One that is out of range, such as 1e999, is taken as
    // infinity.
    if (problem == std::errc::invalid_argument) return false;
    at_ = end;
    return true;
}

Result<double> TextScanner::number() {
    double value = 0.0;
    if (!accept_number(value)) return expected("a number");
    return value;
}

Result<std::string_view> TextScanner::string() { return kept_.keep(TRY(text_string())); }

Result<std::string_view> TextScanner::text_string() {
    if (!at_string()) return expected("a string");
    const auto text = rest();
    const bool is_tripled = text.starts_with(R"(""")") || text.starts_with("'''");
    const auto quotes = text.substr(0, is_tripled ? 3 : 1);
    bool has_escapes = false;
    // Only a tripled string may span lines. The character after a backslash is jumped over, so an
    // escaped quote does not close the string.
    for (auto i = quotes.size(); i < text.size() && (is_tripled || text[i] != '\n'); ++i) {
        if (text[i] == '\\') {
            has_escapes = true;
            ++i;
        } else if (text[i] == quotes[0] && text.substr(i).starts_with(quotes)) {
            at_ += i + quotes.size();
            const auto content = text.substr(quotes.size(), i - quotes.size());
            return has_escapes ? kept_.keep(unescape(content)) : content;
        }
    }
    // The position has not moved, so the error names the line where the string starts.
    return error("the string is not closed");
}

Result<std::string_view> TextScanner::delimited(std::size_t opening_length, std::string_view closing) {
    const auto text = rest().substr(opening_length);
    auto end = text.find(closing);
    // Only "@@@" can be escaped or overlap itself. In "a@@@@" after the opening, the delimiter
    // matches at 1 and again at 2; the later match wins and the path is "a@".
    if (closing.size() > 1) {
        while (end != text.npos && end > 0 && text[end - 1] == '\\') end = text.find(closing, end + closing.size());
        // The path itself may end in the delimiter's character.
        while (end != text.npos && text.substr(end + 1).starts_with(closing)) ++end;
    }
    // Refusing line ends keeps a missing delimiter from swallowing the text up to the next one.
    if (end == text.npos || contains(text.substr(0, end), "\n")) return error("the path is not closed");
    at_ += opening_length + end + closing.size();
    return text.substr(0, end);
}

Result<std::string_view> TextScanner::asset() { return kept_.keep(TRY(text_asset())); }

Result<std::string_view> TextScanner::text_asset() {
    if (peek() != '@') return expected("an asset path");
    if (!rest().starts_with("@@@")) return delimited(1, "@");
    const auto content = TRY(delimited(3, "@@@"));
    return kept_.keep(replace_all(content, "\\@@@", "@@@"));
}

Result<std::string_view> TextScanner::path() { return kept_.keep(TRY(text_path())); }

Result<std::string_view> TextScanner::text_path() {
    if (peek() != '<') return expected("a path");
    return delimited(1, ">");
}

void TextScanner::let_passed_text_go() {
    // 4 MiB. The reader calls this after each value, so it has to return at once until enough has
    // gathered.
    constexpr std::ptrdiff_t worth_letting_go = std::ptrdiff_t{4} << 20;
    if (at_ - begin_ < worth_letting_go) return;
    // The long arrays that make a text large have few lines, which the C library finds far faster than a count.
    for (auto* line_end = begin_; (line_end = static_cast<const char*>(std::memchr(line_end, '\n', at_ - line_end)));
         ++line_end) {
        ++lines_let_go_;
    }
    // The line ends must be counted before this, since error() looks only from begin_ on.
    let_pages_go(std::as_bytes(std::span(begin_, at_)));
    begin_ = at_;
}

Result<> TextScanner::skip_value() {
    constexpr std::string_view openers = "([{";
    constexpr std::string_view closers = ")]}";
    // The closing brackets still due, innermost last. For "[(1, 2)]" it grows to "])" and is empty
    // again after the final ']', which ends the loop. A literal outside brackets ends it after one
    // round.
    std::string unclosed;
    do {
        const char next = peek();
        double ignored = 0.0;
        if (const auto bracket = openers.find(next); bracket != openers.npos) {
            unclosed += closers[bracket];
            ++at_;
        } else if (next == '\0' || closers.find(next) != closers.npos) {
            if (unclosed.empty()) return expected("a value");
            // At the end of the text or at a wrong bracket this fails and names the bracket that
            // was due.
            TRY(expect(unclosed.back()));
            unclosed.pop_back();
        } else if (at_string()) {
            TRY(text_string());
        } else if (next == '@') {
            TRY(text_asset());
            if (peek() == '<') TRY(text_path());
        } else if (next == '<') {
            TRY(text_path());
        } else if (!accept_number(ignored)) {
            const auto length = peek_word().size();
            if (length == 0 && unclosed.empty()) return expected("a value");
            // Inside brackets, separators such as ',' and '=' are passed one character at a time.
            at_ += std::max<std::size_t>(length, 1);
        }
    } while (!unclosed.empty());
    return {};
}

tl::unexpected<Error> TextScanner::error(std::string_view message) const {
    return fail("line {}: {}", 1 + lines_let_go_ + std::count(begin_, at_, '\n'), message);
}

tl::unexpected<Error> TextScanner::expected(std::string_view what) const {
    return error(fmt::format("expected {}{}", what, at_ == end_ ? " before the end of the file" : ""));
}

}  // namespace kestrune::usd
