/*
 * Makes one random change to a text file, small enough that much of its syntax survives. Helpers
 * pick a range, which is a run of like characters or an item between separators, and mutate_text
 * overwrites it, removes it or puts a copy of it elsewhere. They need a text that is not empty, as
 * they ask the dice for a place in it.
 */
#include <algorithm>
#include <cctype>
#include <string_view>

#include "fuzz/mutate.hpp"

namespace kestrune::fuzz {
namespace {

constexpr std::string_view awkward_numbers[] = {
    "0",     "1",          "2",          "3",           "4",          "5",          "6",      "-1",
    "255",   "256",        "1024",       "1025",        "65535",      "65536",      "999999", "16777216",
    "0.5",   "2147483647", "2147483648", "-2147483648", "4294967295", "4294967296", "1e20",   "9223372036854775807",
    "1e-44", "3e38",       "-3e38",      "1e308",       "nan",        "inf",        "1e-20",  "18446744073709551615",
};

struct Range {
    std::size_t start;
    std::size_t size;
};

bool is_digit(char c) { return c >= '0' && c <= '9'; }
// An exponent's letter does not belong, so 1e-5 is two runs, 1 and -5.
bool is_in_number(char c) { return is_digit(c) || c == '.' || c == '-'; }
bool is_in_word(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }

/// The run of such characters that is at or after a random place. Empty when there is none.
Range some_run(std::string_view text, Dice& dice, bool (*belongs)(char)) {
    // In "v 12.5 7" a random place of 3 is inside the number. The search ends at 6, the walk back
    // goes to 2, and the range is 12.5 as a whole. With no match the range is empty and at the end
    // of the text.
    auto start = std::find_if(text.begin() + dice.below(text.size()), text.end(), belongs);
    const auto end = std::find_if_not(start, text.end(), belongs);
    while (start != text.begin() && belongs(start[-1])) --start;
    return {static_cast<std::size_t>(start - text.begin()), static_cast<std::size_t>(end - start)};
}

/// From a separator to the next of its kind, with all that is in brackets between them.
Range some_item(std::string_view text, Dice& dice) {
    // Doubled characters are picked twice as often as `<`.
    constexpr std::string_view separators = ",,\n\n<";

    const char separator = dice.pick(separators);
    // With no separator from the random place on, the item starts at the last character.
    const auto start = std::min(text.find(separator, dice.below(text.size())), text.size() - 1);
    auto end = start + 1;
    // In "a,(b,c),d" the item from the first comma is ",(b,c)", as the comma inside the brackets
    // does not end it.
    for (int depth = 0; end < text.size() && (depth > 0 || text[end] != separator); ++end) {
        if (text[end] == '{' || text[end] == '[' || text[end] == '(') ++depth;
        // A bracket that closes more than the item opened ends it, so "[1,2]" yields ",2" and
        // keeps its bracket.
        if ((text[end] == '}' || text[end] == ']' || text[end] == ')') && --depth < 0) break;
    }
    return {start, end - start};
}

}  // namespace

void mutate_text(std::string& text, Dice& dice) {
    if (text.empty()) return;
    const auto text_of = [&](Range range) { return text.substr(range.start, range.size); };
    const auto replace = [&](Range range, std::string_view with) { text.replace(range.start, range.size, with); };

    switch (dice.below(7)) {
        case 0:
        case 1: return replace(some_run(text, dice, is_in_number), dice.pick(awkward_numbers));
        // text_of returns a string of its own, so the two ranges may overlap.
        case 2: return replace(some_run(text, dice, is_in_number), text_of(some_run(text, dice, is_in_number)));
        case 3: return replace(some_run(text, dice, is_in_word), text_of(some_run(text, dice, is_in_word)));
        case 4: return replace(some_item(text, dice), "");
        case 5: return replace({some_item(text, dice).start, 0}, text_of(some_item(text, dice)));
    }
    // The last of the seven choices repeats an item right before itself.
    const auto item = some_item(text, dice);
    replace({item.start, 0}, text_of(item));
}

}  // namespace kestrune::fuzz
