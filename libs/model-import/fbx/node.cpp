/*
 * Gives typed access to the record tree of a binary FBX file. Children are found by name in a
 * linear search, properties by position, and a property comes back only if the variant holds a
 * fitting type. A failed step yields null or an empty optional, so lookups can be chained without
 * checking each record first. Arrays are returned as views, which ties them to the node tree and
 * to `release_arrays`.
 */
#include "model-import/fbx/node.hpp"

#include <algorithm>
#include <utility>

#include "base/text.hpp"

namespace kestrune::fbx {
namespace {

// Covers both ways to miss: an index past the end and a property of another type. The pointer
// leads into the node.
template <class T>
const T* find_property(const FbxNode& node, std::size_t index) {
    return index < node.properties.size() ? std::get_if<T>(&node.properties[index]) : nullptr;
}

template <class T>
std::optional<std::span<const T>> child_array(const FbxNode& node, std::string_view name, char type) {
    const auto* child = find_child(node, name);
    const auto* array = child ? find_property<std::unique_ptr<FbxArray>>(*child, 0) : nullptr;
    // The stored type letter has to agree with `T`, since the elements are handed out as `T`
    // without conversion.
    if (!array || (*array)->type != type) return std::nullopt;
    return (*array)->elements<T>();
}

}  // namespace

std::string UnknownProperty::character() const {
    std::string text;
    append_utf8(text, code);
    return text;
}

const FbxNode* find_child(const FbxNode& node, std::string_view name) {
    const auto child = std::ranges::find(node.children, name, &FbxNode::name);
    return child == node.children.end() ? nullptr : &*child;
}

FbxNode* find_child(FbxNode& node, std::string_view name) {
    // The cast only takes back the const that `std::as_const` added to pick the other overload;
    // the node itself came in as non-const.
    return const_cast<FbxNode*>(find_child(std::as_const(node), name));
}

// Spans taken earlier from a decoded array dangle after this. Names, texts and raw data are left
// alone.
void release_arrays(FbxNode& node) {
    for (auto& property : node.properties) {
        if (auto* array = std::get_if<std::unique_ptr<FbxArray>>(&property)) (*array)->decoded = Bytes();
    }
    for (auto& child : node.children) release_arrays(child);
}

std::optional<std::int64_t> property_as_int(const FbxNode& node, std::size_t index) {
    if (const auto* integer = find_property<std::int64_t>(node, index)) return *integer;
    return std::nullopt;
}

std::optional<double> property_as_number(const FbxNode& node, std::size_t index) {
    if (const auto* real = find_property<double>(node, index)) return *real;
    // Integers beyond 2^53 may be rounded here; ids are better read with `property_as_int`.
    if (const auto* integer = find_property<std::int64_t>(node, index)) return static_cast<double>(*integer);
    if (const auto* flag = find_property<bool>(node, index)) return *flag ? 1.0 : 0.0;
    return std::nullopt;
}

std::optional<std::string_view> property_as_str(const FbxNode& node, std::size_t index) {
    const auto* text = find_property<std::string_view>(node, index);
    // Text refused here can still be read through `property_as_bytes`, which does not check the
    // encoding.
    if (!text || !is_valid_utf8(*text)) return std::nullopt;
    return *text;
}

std::optional<ByteSpan> property_as_bytes(const FbxNode& node, std::size_t index) {
    if (const auto* text = find_property<std::string_view>(node, index)) return as_bytes(*text);
    if (const auto* raw = find_property<ByteSpan>(node, index)) return *raw;
    return std::nullopt;
}

std::optional<std::string_view> child_text(const FbxNode& node, std::string_view name) {
    const auto* child = find_child(node, name);
    return child ? property_as_str(*child, 0) : std::nullopt;
}

std::optional<std::span<const std::int32_t>> child_i32_array(const FbxNode& node, std::string_view name) {
    return child_array<std::int32_t>(node, name, 'i');
}

std::optional<std::span<const std::int64_t>> child_i64_array(const FbxNode& node, std::string_view name) {
    return child_array<std::int64_t>(node, name, 'l');
}

// `RealArray` hides from callers whether the file stored doubles or floats.
std::optional<RealArray> child_real_array(const FbxNode& node, std::string_view name) {
    if (const auto doubles = child_array<double>(node, name, 'd')) return RealArray(*doubles);
    if (const auto floats = child_array<float>(node, name, 'f')) return RealArray(*floats);
    return std::nullopt;
}

std::optional<Mat4> child_matrix(const FbxNode& node, std::string_view name) {
    const auto values = child_real_array(node, name);
    if (!values || values->size() < 16) return std::nullopt;
    Mat4 matrix;
    // glm indexes by column, then row: value 13 goes to column 3, row 1, the y part of the
    // translation. Values past the sixteenth are ignored.
    for (int i = 0; i < 16; ++i) matrix[i / 4][i % 4] = (*values)[i];
    return matrix;
}

// Two children with three and no children of their own make 2 + 3 = 5 records. Deeper levels are
// not counted.
std::uint64_t search_cost(const FbxNode& node) {
    std::uint64_t records = node.children.size();
    for (const auto& child : node.children) records += child.children.size();
    return records * sizeof(FbxNode);
}

ByteSpan embedded_content(const FbxNode& node) {
    const auto* content = find_child(node, "Content");
    // A missing record and one whose first property is neither text nor raw data both give an
    // empty span.
    return content ? property_as_bytes(*content, 0).value_or(ByteSpan()) : ByteSpan();
}

}  // namespace kestrune::fbx
