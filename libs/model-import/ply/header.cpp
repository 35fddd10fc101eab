/*
 * Parses the text header in front of a PLY body into a `Header`. `parse_header` takes one line at
 * a time off its view of the file, tells the line's kind from its first word and hands the rest to
 * the parser of that kind. A property joins the element declared last, so the order of lines
 * matters. The names kept are views into the file's text, which must outlive the header.
 */
#include "model-import/ply/header.hpp"

#include "base/text.hpp"

namespace kestrune::ply {
namespace {

// The row number is the enum value: "int16" stands in row 2, so it gives `Type::Short`. A new type
// needs its row at the same place here.
Result<Type> parse_type(std::string_view word) {
    // In the order of `Type`.
    constexpr std::string_view names[][2] = {{"char", "int8"},     {"uchar", "uint8"},   {"short", "int16"},
                                             {"ushort", "uint16"}, {"int", "int32"},     {"uint", "uint32"},
                                             {"float", "float32"}, {"double", "float64"}};
    for (std::size_t i = 0; i < std::size(names); ++i) {
        if (word == names[i][0] || word == names[i][1]) return static_cast<Type>(i);
    }
    return fail("Couldn't parse line.");
}

Result<Encoding> parse_format(std::string_view line) {
    const auto name = take_word(line);
    // The version has to be a number, but its value is not kept.
    if (!parse_float(take_word(line))) return fail("Invalid version number.");
    if (name == "ascii") return Encoding::Ascii;
    if (name == "binary_little_endian") return Encoding::LittleEndian;
    if (name == "binary_big_endian") return Encoding::BigEndian;
    return fail("Couldn't parse line.");
}

Result<Element> parse_element(std::string_view line) {
    const auto name = take_word(line);
    const auto count = parse_int<std::uint64_t>(take_word(line));
    if (!count) return fail("Invalid element");
    return Element{name, *count};
}

Result<Property> parse_property(std::string_view line) {
    Property property;
    auto type = take_word(line);
    if (type == "list") {
        property.length_type = TRY(parse_type(take_word(line)));
        if (!is_integer(*property.length_type)) return fail("The length of a list must be an integer.");
        // In "property list uchar int vertex_indices", "uchar" is the length's type and "int" the
        // items'. A second "list" here is no type, so lists cannot nest.
        type = take_word(line);
    }
    property.type = TRY(parse_type(type));
    property.name = take_word(line);
    if (property.name.empty()) return fail("Couldn't parse line.");
    return property;
}

Result<> parse_line(std::string_view keyword, std::string_view line, Header& header) {
    if (keyword == "format") {
        header.encoding = TRY(parse_format(line));
    } else if (keyword == "element") {
        header.elements.push_back(TRY(parse_element(line)));
    } else if (keyword == "property") {
        if (header.elements.empty()) return fail("Property without an element.");
        header.elements.back().properties.push_back(TRY(parse_property(line)));
    } else if (keyword == "ply") {
        return fail("Unexpected 'ply' found.");
    } else if (!keyword.empty() && keyword != "comment" && keyword != "obj_info") {
        return fail("Couldn't parse line.");
    }
    return {};
}

/// Whether the header's lines end in a carriage return alone, as the magic line does. Binary data may follow the last
/// one with a line feed of its own, so the first line decides.
bool magic_line_ends_in_return(std::string_view file) {
    const auto end = file.find_first_of("\r\n");
    // A "ply\r" with nothing after it counts as ending in a return; "ply\r\n" does not.
    return end != file.npos && file[end] == '\r' && !file.substr(end + 1).starts_with('\n');
}

std::string_view take_returned_line(std::string_view& text) {
    const auto end = text.find('\r');
    const auto line = text.substr(0, end);
    // A last line without a return empties the text, which lets the caller's loop end.
    text.remove_prefix(end == text.npos ? text.size() : end + 1);
    return line;
}

}  // namespace

std::string_view take_text_line(std::string_view& text, bool ends_lines_in_returns) {
    if (ends_lines_in_returns) return take_returned_line(text);
    // A body may have been written with other line ends than its header.
    const auto line = text.substr(0, text.find('\n'));
    const auto return_at = line.find('\r');
    // "1 2\r\n" has its return at the end and goes to `take_line`; "1 2\r3 4\n" has one inside, so
    // only "1 2" is taken.
    if (return_at == line.npos || return_at + 1 == line.size()) return take_line(text);
    return take_returned_line(text);
}

Result<Header> parse_header(std::string_view file) {
    const auto file_size = file.size();
    if (file.empty()) return fail("Unexpected end of file while reading magic number.");
    Header header{.line_count = 1, .ends_lines_in_returns = magic_line_ends_in_return(file)};
    if (trim(without_byte_order_mark(take_text_line(file, header.ends_lines_in_returns))) != "ply")
        return fail("Line 1: Expected magic number 'ply'.");

    bool has_format = false;
    while (!file.empty()) {
        auto line = take_text_line(file, header.ends_lines_in_returns);
        ++header.line_count;
        const auto keyword = take_word(line);
        if (keyword == "end_header") {
            // Without this check a header that names no format would pass as text, the default
            // encoding.
            if (!has_format) return fail("No format line found.");
            // `file` now starts at the body: of 1000 bytes with 880 left, the header took 120.
            header.size = file_size - file.size();
            return header;
        }
        if (const auto parsed = parse_line(keyword, line, header); !parsed) {
            return fail("Line {}: {}", header.line_count, parsed.error().message);
        }
        has_format |= keyword == "format";
    }
    return fail("Unexpected end of file while reading header (missing 'end_header').");
}

}  // namespace kestrune::ply
