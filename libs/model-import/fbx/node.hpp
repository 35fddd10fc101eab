#pragma once

#include <memory>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "base/math.hpp"
#include "model-import/fbx/array.hpp"

// The record tree of a binary FBX file. Names, texts and stored arrays are views into the file's bytes, or into the
// document's own copy of its names, texts and raw data.

namespace kestrune::fbx {

/// A property whose type code the format does not have.
struct UnknownProperty {
    unsigned char code;

    /// The character with that code point.
    std::string character() const;
};

/// Integers and floats of every width are widened. A text is not checked for UTF-8; a `ByteSpan` is raw data.
using FbxProperty =
    std::variant<std::int64_t, double, bool, std::string_view, ByteSpan, std::unique_ptr<FbxArray>, UnknownProperty>;

struct FbxNode {
    std::string_view name;
    std::vector<FbxProperty> properties;
    std::vector<FbxNode> children;
};

/// The first child of that name, or null.
const FbxNode* find_child(const FbxNode& node, std::string_view name);
FbxNode* find_child(FbxNode& node, std::string_view name);

/// Frees what the arrays of the node and of its children decoded to, once nothing more is read from them: from then
/// on they read as empty.
void release_arrays(FbxNode& node);

// Each of these gives nothing for a property that is missing or of another kind.

std::optional<std::int64_t> property_as_int(const FbxNode& node, std::size_t index);
/// Integers, floats and truth values.
std::optional<double> property_as_number(const FbxNode& node, std::size_t index);
/// A text that is valid UTF-8.
std::optional<std::string_view> property_as_str(const FbxNode& node, std::size_t index);
/// A text or raw data.
std::optional<ByteSpan> property_as_bytes(const FbxNode& node, std::size_t index);

// These read the first property of the first child of a name.

std::optional<std::string_view> child_text(const FbxNode& node, std::string_view name);
std::optional<std::span<const std::int32_t>> child_i32_array(const FbxNode& node, std::string_view name);
std::optional<std::span<const std::int64_t>> child_i64_array(const FbxNode& node, std::string_view name);
std::optional<RealArray> child_real_array(const FbxNode& node, std::string_view name);
/// Sixteen reals, column by column.
std::optional<Mat4> child_matrix(const FbxNode& node, std::string_view name);

/// What looking through its children and theirs costs, in the bytes of an `ExpansionBudget`.
std::uint64_t search_cost(const FbxNode& node);

/// The image file that a Texture or a Video carries in itself, or no bytes.
ByteSpan embedded_content(const FbxNode& node);

/// An object is labelled with its name, the bytes 0 and 1, and its class.
inline std::string_view without_class(std::string_view label) { return label.substr(0, label.find('\0')); }

/// The entry of an index array as a position; a negative one counts as 0.
inline std::size_t as_position(std::int32_t entry) { return entry < 0 ? 0 : static_cast<std::size_t>(entry); }

}  // namespace kestrune::fbx
