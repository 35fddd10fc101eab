/*
 * Decodes one rep into a value, from bits held in the rep itself, from scalars stored at an
 * offset, or from an array that may be compressed. The type number picks a scalar and a shape from
 * a table, and the readers then append to the vector that belongs to that scalar. Time samples are
 * read as two linked blocks, the times and the ids of their values, which stay undecoded. Damaged
 * data comes back as a failed result, while a type outside the table gives an empty value.
 */
#include "usd/layer/crate_value.hpp"

#include <algorithm>
#include <array>
#include <iterator>

#include "usd/layer/crate_compression.hpp"

namespace kestrune::usd {
namespace {

using enum Scalar;
using enum Shape;

/// By type number. The gaps are the invalid type and the unsigned and 64-bit integers.
// clang-format off
constexpr ValueType plain_types[] = {
    {}, {Bool}, {}, {Int}, {}, {}, {}, {Half}, {Float}, {Double}, {String}, {Token}, {Scalar::Asset},
    {Double, Matrix2}, {Double, Matrix3}, {Double, Matrix4},
    {Double, Quaternion}, {Float, Quaternion}, {Half, Quaternion},
    {Double, Vec2}, {Float, Vec2}, {Half, Vec2}, {Int, Vec2},
    {Double, Vec3}, {Float, Vec3}, {Half, Vec3}, {Int, Vec3},
    {Double, Vec4}, {Float, Vec4}, {Half, Vec4}, {Int, Vec4},
};
// clang-format on

constexpr int first_version_without_rank = 5;
constexpr int first_version_with_wide_counts = 7;
/// Shorter arrays are stored plainly even when they are marked as compressed.
constexpr std::uint64_t min_compressed_length = 16;

// The target follows the value's type, which must be set beforehand. A double holds each 32-bit
// integer and each float exactly, so nothing is lost on the way in. Halves are kept as floats,
// rounded to what a half can hold.
void append_number(Value& value, double number) {
    if (value.type.scalar == Double) return value.doubles.push_back(number);
    if (value.type.scalar == Int) return value.ints.push_back(static_cast<std::int32_t>(number));
    const auto narrow = static_cast<float>(number);
    value.floats.push_back(value.type.scalar == Half ? round_to_half(narrow) : narrow);
}

/// Reads `count` scalars in their stored form.
Result<> read_scalars(const CrateFile& file, ByteReader& in, std::uint64_t count, Value& value) {
    // `count` is in scalars, not elements: five Vec3 need 15. Texts are stored as indices, those
    // of tokens into the token table and those of strings and assets into the string table.
    switch (value.type.scalar) {
        case Bool:
            for (const auto byte : TRY(in.bytes(count))) value.ints.push_back(byte != std::byte{0});
            break;
        case Int: value.ints = TRY(in.array<std::int32_t>(count)); break;
        case Half:
            for (const auto bits : TRY(in.array<std::uint16_t>(count))) value.floats.push_back(half_from_bits(bits));
            break;
        case Float: value.floats = TRY(in.array<float>(count)); break;
        case Double: value.doubles = TRY(in.array<double>(count)); break;
        default:
            for (const auto index : TRY(in.array<std::uint32_t>(count))) {
                value.texts.push_back(TRY(value.type.scalar == Token ? file.token(index) : file.string(index)));
            }
    }
    return {};
}

Result<> read_inlined(const CrateFile& file, std::uint32_t bits, Value& value) {
    const auto [scalar, shape, is_array] = value.type;
    const auto small_numbers = std::bit_cast<std::array<std::int8_t, 4>>(bits);
    // An inlined asset is a token index, unlike one read by `read_scalars`. This case must stay
    // ahead of the one for single scalars, which would look in the string table.
    if (scalar == Scalar::Asset) {
        value.texts.push_back(TRY(file.token(bits)));
    } else if (scalar == Double && shape == Single) {
        // A double does not fit into 32 bits, so it is inlined as a float.
        append_number(value, std::bit_cast<float>(bits));
    } else if (shape == Single || (scalar == Half && shape == Vec2)) {
        // These fit into four bytes in their stored form; two halves fill them exactly.
        ByteReader in(bytes_of(small_numbers));
        return read_scalars(file, in, width_of(shape), value);
    } else if (const auto rows = rows_of(shape)) {
        value.doubles.assign(rows * rows, 0.0);
        // Only the diagonal is inlined, as signed bytes. A Matrix3 with bytes 2, 3 and 4 sets
        // elements 0, 4 and 8 and leaves the others zero.
        for (std::size_t i = 0; i < rows; ++i) value.doubles[i * rows + i] = small_numbers[i];
    } else {
        // Other vectors and quaternions have one signed byte for each component, so only whole
        // numbers from -128 to 127 occur.
        for (std::size_t i = 0; i < width_of(shape); ++i) append_number(value, small_numbers[i]);
    }
    return {};
}

/// Such an array holds only whole numbers, or few distinct ones that are looked up in a table.
Result<> read_compressed_reals(const CrateFile& file, ByteReader& in, std::uint64_t count, Value& value) {
    const auto method = TRY(in.u8());
    if (method == 'i') {
        for (const auto number : TRY(read_coded_ints(in, count))) append_number(value, number);
        return {};
    }
    if (method != 't') return fail("a crate array is compressed in an unknown way");
    // With a table of 0.5 and 2.0, the indices 1, 0, 1 give 2.0, 0.5, 2.0.
    Value table{value.type};
    TRY(read_scalars(file, in, TRY(in.u32()), table));
    const auto table_size = table.size();
    // Taken as unsigned, a negative index becomes a huge one, so a single comparison catches both
    // ends.
    for (const std::uint32_t index : TRY(read_coded_ints(in, count))) {
        if (index >= table_size) return fail("a crate array is damaged");
        append_number(value, table.real(index));
    }
    return {};
}

Result<> read_array(const CrateFile& file, ValueRep rep, Value& value) {
    // Offset 0 stands for an empty array, which has no stored count.
    if (rep.payload() == 0) return {};
    auto in = TRY(file.reader_at(rep.payload()));
    // Version 0.4 has a 32-bit word to skip and a 32-bit count, 0.6 only the 32-bit count, and 0.7
    // a 64-bit count.
    if (file.minor_version < first_version_without_rank) TRY(in.u32());
    const std::uint64_t count = file.minor_version < first_version_with_wide_counts ? TRY(in.u32()) : TRY(in.u64());

    if (rep.is_compressed() && count >= min_compressed_length && value.type.shape == Single) {
        if (value.is_floating()) return read_compressed_reals(file, in, count, value);
        if (value.type.scalar == Int) {
            value.ints = TRY(read_coded_ints(in, count));
            return {};
        }
    }
    // Has to come before the multiplication below, which could wrap: 2^63 elements of width 2
    // would come out as 0 scalars.
    if (!in.can_hold(count, width_of(value.type.shape))) return fail("a crate array is longer than the file");
    return read_scalars(file, in, count * width_of(value.type.shape), value);
}

/// Leaves the reader right after the rep that the link leads to.
Result<ValueRep> read_nested_rep(ByteReader& in) {
    TRY(follow_link(in));
    return in.read<ValueRep>();
}

// A DoubleVector has a 64-bit count in each version, unlike an array. Times of another scalar type
// leave `doubles` empty and so give no samples.
Result<Bulk<double>> read_times(const CrateFile& file, ValueRep rep) {
    if (rep.type() != CrateType::DoubleVector) return TRY(read_crate_value(file, rep)).doubles;
    auto in = TRY(file.reader_at(rep.payload()));
    return in.array<double>(TRY(in.u64()));
}

}  // namespace

Result<Value> read_crate_value(const CrateFile& file, ValueRep rep) {
    // Only one level is followed. A nested rep inside a nested one is past the end of the table
    // and gives an empty value.
    if (rep.type() == CrateType::Nested) {
        auto in = TRY(file.reader_at(rep.payload()));
        rep = TRY(read_nested_rep(in));
    }
    if (rep.type() == CrateType::ValueBlock || rep.type() == CrateType::AnimationBlock) return Value{{Block}};

    const auto number = static_cast<std::size_t>(rep.type());
    if (number >= std::size(plain_types) || plain_types[number].scalar == Other || rep.is_array_edit()) return Value{};
    Value value{plain_types[number]};
    value.type.is_array = rep.is_array();
    if (rep.is_array()) {
        TRY(read_array(file, rep, value));
    } else if (rep.is_inlined()) {
        TRY(read_inlined(file, static_cast<std::uint32_t>(rep.payload()), value));
    } else {
        auto in = TRY(file.reader_at(rep.payload()));
        TRY(read_scalars(file, in, width_of(value.type.shape), value));
    }
    return value;
}

Result<std::vector<TimeSample>> read_crate_time_samples(const CrateFile& file, ValueRep rep) {
    auto in = TRY(file.reader_at(rep.payload()));
    const auto times = TRY(read_times(file, TRY(read_nested_rep(in))));
    // Starts right behind the rep of the times, where `read_nested_rep` left the reader.
    TRY(follow_link(in));
    const auto values = TRY(in.array<ValueId>(TRY(in.u64())));

    std::vector<TimeSample> samples;
    for (std::size_t i = 0; i < std::min(times.size(), values.size()); ++i) {
        // Keeps the times strictly ascending: 1, 3, 2, 3, 4 becomes 1, 3, 4. A NaN fails the
        // comparison by itself, but the first time has none before it and needs its own test; a
        // NaN kept there would shut out all later times.
        const bool ascends = samples.empty() ? !std::isnan(times[i]) : times[i] > samples.back().time;
        if (ascends) samples.push_back({times[i], values[i]});
    }
    return samples;
}

}  // namespace kestrune::usd
