#pragma once

#include <cstdint>

#include "base/bytes.hpp"
#include "base/result.hpp"

namespace kestrune {

/// A cursor over little-endian data from outside. Nothing is read or allocated beyond what the data holds, and a
/// failed read leaves the cursor where it was.
class ByteReader {
public:
    /// `end_message` is the error of every read past the end; it must outlive the reader.
    explicit ByteReader(ByteSpan data, std::string_view end_message = "unexpected end of data")
        : data_(data), end_message_(end_message) {}

    std::size_t position() const { return position_; }
    std::size_t size() const { return data_.size(); }
    std::size_t remaining() const { return data_.size() - position_; }
    bool at_end() const { return remaining() == 0; }
    ByteSpan rest() const { return data_.subspan(position_); }

    /// Whether `count` records of at least `record_size` bytes can follow. Ask before a count sizes anything.
    bool can_hold(std::uint64_t count, std::size_t record_size) const {
        return record_size == 0 || count <= remaining() / record_size;
    }

    Result<> seek(std::uint64_t position) {
        if (position > data_.size()) return past_end();
        position_ = position;
        return {};
    }

    Result<> skip(std::uint64_t count) {
        if (count > remaining()) return past_end();
        position_ += count;
        return {};
    }

    Result<ByteSpan> bytes(std::uint64_t count) {
        if (count > remaining()) return past_end();
        position_ += count;
        return data_.subspan(position_ - count, count);
    }

    /// Any plain value without padding: a number, a `Vec3`, a `std::array`.
    template <class T>
    Result<T> read() {
        if (sizeof(T) > remaining()) return past_end();
        position_ += sizeof(T);
        return load_le<T>(data_.data() + position_ - sizeof(T));
    }

    template <class T>
    Result<Bulk<T>> array(std::uint64_t count) {
        if (!can_hold(count, sizeof(T))) return past_end();
        Bulk<T> values(count);
        if (count) std::memcpy(static_cast<void*>(values.data()), rest().data(), count * sizeof(T));
        position_ += count * sizeof(T);
        return values;
    }

    /// Record `index` of a table that starts at the cursor and that `can_hold` has confirmed. Does not advance.
    ByteSpan record(std::size_t index, std::size_t record_size) const {
        return data_.subspan(position_ + index * record_size, record_size);
    }

    Result<std::uint8_t> u8() { return read<std::uint8_t>(); }
    Result<std::uint16_t> u16() { return read<std::uint16_t>(); }
    Result<std::uint32_t> u32() { return read<std::uint32_t>(); }
    Result<std::uint64_t> u64() { return read<std::uint64_t>(); }
    Result<std::int8_t> i8() { return read<std::int8_t>(); }
    Result<std::int16_t> i16() { return read<std::int16_t>(); }
    Result<std::int32_t> i32() { return read<std::int32_t>(); }
    Result<std::int64_t> i64() { return read<std::int64_t>(); }
    Result<float> f32() { return read<float>(); }
    Result<double> f64() { return read<double>(); }

private:
    [[gnu::cold, gnu::noinline]] tl::unexpected<Error> past_end() const {
        return fail_with(Error{std::string(end_message_)});
    }

    ByteSpan data_;
    std::string_view end_message_;
    std::size_t position_ = 0;
};

}  // namespace kestrune
