/*
 * Opens a PLY file and divides its body into blocks of rows that can be read on their own.
 * open_source decides whether the body is read from disk by block or held in memory, split_body
 * walks the elements in header order to find where each block starts, and a RowReader steps
 * through the rows of one block. Blocks follow each other without gaps, across elements too, so
 * the end of one is the start of the next. The tables point into the source, which must stay in
 * place while they are used.
 */
#include "model-import/ply/body.hpp"

#include <algorithm>

#include "base/text.hpp"

namespace kestrune::ply {
namespace {

constexpr std::size_t rows_per_block = 2048;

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
std::string_view take_row(std::string_view& text, std::size_t& line_number, bool ends_lines_in_returns) {
    while (!text.empty()) {
        const auto line = take_text_line(text, ends_lines_in_returns);
        // Blank lines are counted as well, so that line numbers in errors match the file.
        ++line_number;
        if (!std::ranges::all_of(line, is_ascii_space)) return line;
    }
    return {};
}

/// The empty block that follows the rows of `block`.
Result<Block> skip_rows(const Table& table, const Block& block) {
    const auto& source = *table.source;
    Block next{block.first_row + block.row_count, 0, block.offset, block.lines_before};
    if (source.header.encoding == Encoding::Ascii) {
        // Where a text row ends shows only by walking it. `text` remains a tail of the bytes, so
        // the difference of the sizes is the new offset.
        auto text = as_text(source.bytes).substr(block.offset);
        for (std::size_t row = 0; row < block.row_count; ++row) {
            if (take_row(text, next.lines_before, source.header.ends_lines_in_returns).empty()) return fail_at_end();
        }
        next.offset = source.bytes.size() - text.size();
    } else if (const auto row_size = fixed_row_size(*table.element)) {
        // Dividing avoids the overflow that multiplying a huge count from the header could cause.
        // The row size is not 0 here, because split_body gives no rows to an element without
        // properties. The file's size is used since `bytes` may hold just its beginning.
        if (block.row_count > (source.file.size() - block.offset) / *row_size) return fail_at_end();
        next.offset += block.row_count * *row_size;
    } else {
        // With lists, the size of a row depends on its content, so the rows are read one by one.
        // Such a file is held whole in `bytes`, which the subtraction below relies on.
        auto rows = TRY(RowReader::open(table, block));
        for (std::size_t row = 0; row < block.row_count; ++row) TRY(rows.advance());
        next.offset = source.bytes.size() - rows.remaining();
    }
    return next;
}

bool has_only_fixed_rows(const Header& header) {
    return header.encoding != Encoding::Ascii && std::ranges::all_of(header.elements, [](const Element& element) {
               return fixed_row_size(element).has_value();
           });
}

}  // namespace

Result<Source> open_source(const std::string& path) {
    constexpr std::uint64_t room_for_header = 64 << 10;

    auto file = TRY(File::open(path));
    Bytes bytes(std::min(file.size(), room_for_header));
    TRY(file.read_at(0, bytes));
    // A failure is not reported here, because the header may merely be cut off at the limit; the
    // parse of the whole file decides. Streaming needs rows of fixed size, whose places can be
    // computed without reading them.
    if (auto header = parse_header(as_text(bytes));
        header && header->size < bytes.size() && has_only_fixed_rows(*header)) {
        return Source{std::move(file), std::move(bytes), *std::move(header), true};
    }

    bytes = TRY(read_file(path));
    // skip_rows measures against `file.size()` but the rows come from `bytes`, so the two must
    // agree.
    if (bytes.size() != file.size()) return fail("The file changed while it was read.");
    auto header = TRY(parse_header(as_text(bytes)));
    return Source{std::move(file), std::move(bytes), std::move(header), false};
}

Result<std::vector<Table>> split_body(const Source& source) {
    std::vector<Table> tables;
    Block next{.offset = source.header.size, .lines_before = source.header.line_count};
    for (const auto& element : source.header.elements) {
        // Rows without properties take no room, so the file would never run out of them.
        auto& table = tables.emplace_back(Table{&source, &element, element.properties.empty() ? 0 : element.count});
        // `next` carries its offset over from the previous element, and just the row number starts
        // again. An element of 5000 rows gets blocks of 2048, 2048 and 904.
        for (next.first_row = 0; next.first_row < table.row_count;) {
            next.row_count = std::min(rows_per_block, table.row_count - next.first_row);
            next = TRY(skip_rows(table, table.blocks.emplace_back(next)));
        }
    }
    return tables;
}

RowReader::RowReader(const Table& table, const Block& block)
    : encoding_(table.source->header.encoding),
      ends_lines_in_returns_(table.source->header.ends_lines_in_returns),
      fixed_row_size_(fixed_row_size(*table.element)),
      line_(block.lines_before) {
    // In binary rows of fixed size these offsets hold for all rows: float, float, uchar start at
    // 0, 4 and 8. Text rows and rows with lists set them anew each time.
    for (std::size_t start = 0; const auto& property : table.element->properties) {
        cells_.push_back({property.type, property.length_type, start, 1});
        start += size_of(property.type);
    }
}

Result<RowReader> RowReader::open(const Table& table, const Block& block) {
    const auto& source = *table.source;
    RowReader rows(table, block);
    if (source.is_streamed) {
        // A streamed source has only rows of fixed size, so the size is present and exactly this
        // block is read.
        rows.streamed_.resize(block.row_count * *rows.fixed_row_size_);
        TRY(source.file.read_at(block.offset, rows.streamed_));
        rows.rest_ = as_text(rows.streamed_);
    } else {
        // Runs to the end of the file, not of the block, so the caller must stop after the block's
        // rows.
        rows.rest_ = as_text(source.bytes).substr(block.offset);
    }
    return rows;
}

Result<> RowReader::read_text_row() {
    auto line = take_row(rest_, line_, ends_lines_in_returns_);
    const auto malformed = [&] { return fail("Line {}: Couldn't parse line.", line_); };
    // For text, `start` is an index into these numbers rather than a byte offset. A list written
    // as "3 7 8 9" gets size 3 and adds 7, 8 and 9. Words left over at the end of the line are
    // ignored.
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
        // Reads the lengths but not the items. A uchar length of 3 before int items gives start 1
        // and a row of 1 + 3 * 4 = 13 bytes.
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
    // Covers the items of the last list and fixed rows alike. The row is taken off `rest_` only
    // after this check, while `row_` keeps pointing to its start.
    if (size > rest_.size()) return fail_at_end();
    rest_.remove_prefix(size);
    return {};
}

}  // namespace kestrune::ply
