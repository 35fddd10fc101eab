#pragma once

#include "base/byte_reader.hpp"
#include "usd/asset_resolver.hpp"
#include "usd/layer/layer.hpp"

namespace kestrune::usd {

inline constexpr std::string_view crate_signature = "PXR-USDC";

/// The type numbers that are read by name. The table in crate_value.cpp describes those of plain values.
enum class CrateType : std::uint8_t {
    TokenListOp = 32,
    StringListOp = 33,
    PathListOp = 34,
    ReferenceListOp = 35,
    TokenVector = 41,
    Specifier = 42,
    VariantSelections = 45,
    TimeSamples = 46,
    Payload = 47,
    DoubleVector = 48,
    LayerOffsetVector = 49,
    StringVector = 50,
    ValueBlock = 51,
    Nested = 52,
    PayloadListOp = 55,
    AnimationBlock = 60,
};

/// A value's type, and either the value itself or the offset where it is stored.
struct ValueRep {
    std::uint64_t bits;

    bool is_array() const { return bits >> 63 & 1; }
    bool is_inlined() const { return bits >> 62 & 1; }
    bool is_compressed() const { return bits >> 61 & 1; }
    bool is_array_edit() const { return bits >> 60 & 1; }
    CrateType type() const { return static_cast<CrateType>(bits >> 48 & 0xFF); }
    std::uint64_t payload() const { return bits & 0xFFFF'FFFF'FFFF; }
};

struct CrateField {
    std::string_view name;
    ValueRep rep;
};

enum class CrateSpecKind { Attribute = 1, Prim = 6, Root = 7, Relationship = 8, Variant = 10 };

struct CrateSpec {
    Path path;
    CrateSpecKind kind;
    /// Indices into `CrateFile::fields`, all in range.
    std::span<const std::int32_t> fields;
};

/// The tables of a layer in the binary encoding. Values stay in the file until they are asked for.
struct CrateFile {
    Asset source;
    /// Every version so far is 0.x.
    int minor_version = 0;
    Bytes token_text;
    std::vector<std::string_view> tokens;
    /// The token that holds each string.
    Bulk<std::uint32_t> strings;
    std::vector<Path> paths;
    std::vector<CrateField> fields;
    Bulk<std::int32_t> field_sets;
    std::vector<CrateSpec> specs;

    Result<ByteReader> reader_at(std::uint64_t offset) const;
    Result<std::string_view> token(std::uint32_t index) const;
    Result<std::string_view> string(std::uint32_t index) const;
    Result<Path> path(std::uint32_t index) const;
};

/// The file's paths are made below `root`.
Result<CrateFile> read_crate_file(const Asset& asset, Path root);

/// Reads a distance from the reader's position and moves there.
Result<> follow_link(ByteReader& in);

}  // namespace kestrune::usd
