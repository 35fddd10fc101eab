#include "model-import/ply/body.hpp"

#include <algorithm>

#include "base/text.hpp"

namespace kestrune::ply {
namespace {

constexpr std::size_t rows_per_block = 16'384;

tl::unexpected<Error> fail_at_end() { return fail("Unexpected end of file while reading elements."); }

/// In bytes; nothing when a list makes each row a size of its own.
std::optional<std::size_t> fixed_row_size(const Element& element) {
    std::size_t size = 0;
    for (const auto& property : element.properties) {
        if (property.length_type) return std::nullopt;
        size += size_of(property.type);
    }
    return size;
}

/// The next line that is not blank; empty at the end of the text.
std::string_view take_row(std::string_view& text, std::size_t& line_number) {
    while (!text.empty()) {
        const auto line = take_line(text);
        ++line_number;
        if (!std::ranges::all_of(line, is_ascii_space)) return line;
    }
    return {};
}

/// The empty block that follows the rows of `block`.
Result<Block> skip_rows(const Table& table, const Block& block) {
    Block next{block.first_row + block.row_count, 0, block.data, block.lines_before};
    if (table.encoding == Encoding::Ascii) {
        for (std::size_t row = 0; row < block.row_count; ++row) {
            if (take_row(next.data, next.lines_before).empty()) return fail_at_end();
        }
    } else if (const auto row_size = fixed_row_size(*table.element)) {
        if (block.row_count > next.data.size() / *row_size) return fail_at_end();
        next.data.remove_prefix(block.row_count * *row_size);
    } else {
        RowReader rows(table, block);
        for (std::size_t row = 0; row < block.row_count; ++row) TRY(rows.advance());
        next.data = rows.rest();
    }
    return next;
}

}  // namespace

Result<std::vector<Table>> split_body(const Header& header) {
    std::vector<Table> tables;
    Block next{.data = header.body, .lines_before = header.line_count};
    for (const auto& element : header.elements) {
        // Rows without properties take no room, so the file would never run out of them.
        auto& table =
            tables.emplace_back(Table{&element, header.encoding, element.properties.empty() ? 0 : element.count});
        for (next.first_row = 0; next.first_row < table.row_count;) {
            next.row_count = std::min(rows_per_block, table.row_count - next.first_row);
            next = TRY(skip_rows(table, table.blocks.emplace_back(next)));
        }
    }
    return tables;
}

RowReader::RowReader(const Table& table, const Block& block)
    : encoding_(table.encoding),
      fixed_row_size_(fixed_row_size(*table.element)),
      rest_(block.data),
      line_(block.lines_before) {
    for (std::size_t start = 0; const auto& property : table.element->properties) {
        cells_.push_back({property.type, property.length_type, start, 1});
        start += size_of(property.type);
    }
}

Result<> RowReader::read_text_row() {
    auto line = take_row(rest_, line_);
    const auto malformed = [&] { return fail("Line {}: Couldn't parse line.", line_); };
    numbers_.clear();
    for (auto& cell : cells_) {
        const auto size = cell.length_type ? parse_int<std::uint32_t>(take_word(line)) : 1u;
        if (!size) return malformed();
        cell.start = numbers_.size();
        cell.size = *size;
        for (std::size_t item = 0; item < cell.size; ++item) {
            const auto number = parse_double(take_word(line));
            if (!number) return malformed();
            numbers_.push_back(*number);
        }
    }
    return {};
}

Result<> RowReader::read_binary_row() {
    row_ = as_bytes(rest_).data();
    std::size_t size = fixed_row_size_.value_or(0);
    if (!fixed_row_size_) {
        for (auto& cell : cells_) {
            if (cell.length_type) {
                if (size + size_of(*cell.length_type) > rest_.size()) return fail_at_end();
                const auto length = load(*cell.length_type, row_ + size);
                if (length < 0) return fail("A list has a negative length.");
                cell.size = static_cast<std::uint32_t>(length);
                size += size_of(*cell.length_type);
            }
            cell.start = size;
            size += cell.size * size_of(cell.type);
        }
    }
    if (size > rest_.size()) return fail_at_end();
    rest_.remove_prefix(size);
    return {};
}

}  // namespace kestrune::ply
