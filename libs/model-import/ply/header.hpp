#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "base/result.hpp"

namespace kestrune::ply {

enum class Encoding { Ascii, LittleEndian, BigEndian };
enum class Type { Char, UChar, Short, UShort, Int, UInt, Float, Double };

constexpr std::size_t size_of(Type type) {
    return type <= Type::UChar ? 1 : type <= Type::UShort ? 2 : type <= Type::Float ? 4 : 8;
}
constexpr bool is_integer(Type type) { return type < Type::Float; }

struct Property {
    std::string_view name;
    Type type;
    /// For a list, the type of the length in front of its items.
    std::optional<Type> length_type;
};

struct Element {
    std::string_view name;
    /// The file's claim.
    std::uint64_t count;
    std::vector<Property> properties;
};

/// Its texts point into the file.
struct Header {
    Encoding encoding = Encoding::Ascii;
    std::vector<Element> elements;
    std::size_t line_count = 0;
    /// In bytes.
    std::size_t size = 0;
    /// Whether the text's lines end in a carriage return alone; otherwise in "\n" or "\r\n".
    bool ends_lines_in_returns = false;
};

Result<Header> parse_header(std::string_view file);

/// Takes the next line off `text`, which ends in a carriage return alone when the header's lines do. Otherwise it ends
/// in "\n", "\r\n" or a carriage return within the line: a search for a line feed would run to the end of a file of
/// returns for every line.
std::string_view take_text_line(std::string_view& text, bool ends_lines_in_returns);

}  // namespace kestrune::ply
