#pragma once

#include "base/file.hpp"
#include "model-import/ply/header.hpp"

namespace kestrune::ply {

/// An open PLY file. Rows of a fixed size can be found without reading them, so a file that has no others, as a large
/// point cloud, is not held in memory but read block by block.
struct Source {
    File file;
    /// The whole file, or only its start when it `is_streamed`.
    Bytes bytes;
    Header header;
    bool is_streamed;
};

Result<Source> open_source(const std::string& path);

/// Rows that one worker reads.
struct Block {
    std::size_t first_row;
    std::size_t row_count;
    /// Of its first row in the file.
    std::uint64_t offset;
    std::size_t lines_before;
};

/// The rows of an element, all of which the file is known to hold.
struct Table {
    const Source* source;
    const Element* element;
    std::size_t row_count = 0;
    std::vector<Block> blocks;
};

/// A table for each of the header's elements.
Result<std::vector<Table>> split_body(const Source& source);

/// Steps through the rows of a block. A double holds every value that the format has.
class RowReader {
public:
    static Result<RowReader> open(const Table& table, const Block& block);
    RowReader(RowReader&&) = default;

    /// Moves to the next row, at first to the first.
    Result<> advance() { return encoding_ == Encoding::Ascii ? read_text_row() : read_binary_row(); }
    /// The bytes after the current row.
    std::size_t remaining() const { return rest_.size(); }

    /// The length of a list, or 1.
    std::size_t size(std::size_t property) const { return cells_[property].size; }

    double value(std::size_t property, std::size_t item = 0) const {
        const auto& cell = cells_[property];
        if (encoding_ == Encoding::Ascii) return numbers_[cell.start + item];
        return load(cell.type, row_ + cell.start + item * size_of(cell.type));
    }

private:
    /// Where a property's values start in the row: in bytes, or in `numbers_`.
    struct Cell {
        Type type;
        std::optional<Type> length_type;
        std::size_t start;
        std::size_t size;
    };

    RowReader(const Table& table, const Block& block);

    Result<> read_text_row();
    Result<> read_binary_row();

    template <class T>
    T load_as(const std::byte* at) const {
        return encoding_ == Encoding::BigEndian ? load_be<T>(at) : load_le<T>(at);
    }

    double load(Type type, const std::byte* at) const {
        switch (type) {
            case Type::Char: return load_as<std::int8_t>(at);
            case Type::UChar: return load_as<std::uint8_t>(at);
            case Type::Short: return load_as<std::int16_t>(at);
            case Type::UShort: return load_as<std::uint16_t>(at);
            case Type::Int: return load_as<std::int32_t>(at);
            case Type::UInt: return load_as<std::uint32_t>(at);
            case Type::Float: return load_as<float>(at);
            case Type::Double: break;
        }
        return load_as<double>(at);
    }

    Encoding encoding_;
    bool ends_lines_in_returns_;
    std::vector<Cell> cells_;
    std::optional<std::size_t> fixed_row_size_;
    Bytes streamed_;
    std::string_view rest_;
    std::size_t line_;
    const std::byte* row_ = nullptr;
    std::vector<double> numbers_;
};

}  // namespace kestrune::ply
