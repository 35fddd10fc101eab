/*
 * Writes the node tree of a binary FBX file as JSON, one top-level record at a time. For each
 * record the cursor reads the tree, the arrays it met are decoded as far as the preview needs, and
 * the tree is then written recursively. Decoding has to come before writing, since the array
 * writers read the decoded elements. Object members are written in alphabetical order, which the
 * order of the calls alone provides.
 */
#include "model-import/raw_export/fbx_raw_json.hpp"

#include <cmath>

#include "base/function.hpp"
#include "base/json_writer.hpp"
#include "model-import/fbx/binary.hpp"

namespace kestrune {
namespace {

using namespace fbx;

constexpr std::uint32_t preview_length = 256;

// The arrays are taken from the cursor after `next` has read the record they belong to. A failure
// in any of them fails the whole record.
Result<std::optional<FbxNode>> read_previewed_record(FbxCursor& cursor) {
    auto record = TRY(cursor.next());
    for (auto* array : cursor.take_arrays()) {
        // The limit is in bytes: for 1000 elements of 8 bytes, 256 * 8 = 2048 are asked for.
        TRY(decode_fbx_array(*array, std::min(array->count, preview_length) * array->element_size()));
    }
    return record;
}

// JSON has no NaN or infinity, so such elements are left out and the list may be shorter than the
// array.
template <class T>
void write_elements(JsonWriter& json, const FbxArray& array) {
    json.array([&] {
        for (const T element : array.elements<T>()) {
            if constexpr (std::is_integral_v<T>) {
                json.value(element);
            } else if (std::isfinite(element)) {
                json.value(static_cast<double>(element));
            }
        }
    });
}

template <class T>
void write_array_of(JsonWriter& json, const FbxArray& array, std::string_view element_type) {
    // 256 elements still give a plain list. With 257 floats the result is an object with the
    // count, the preview and the type "f32[257]".
    if (array.count <= preview_length) return write_elements<T>(json, array);
    json.object([&] {
        json.member("count", array.count);
        write_elements<T>(json.key("preview"), array);
        json.member("type", fmt::format("{}[{}]", element_type, array.count));
    });
}

void fbx_array_to_json(JsonWriter& json, const FbxArray& array) {
    switch (array.type) {
        case 'i': return write_array_of<std::int32_t>(json, array, "i32");
        case 'l': return write_array_of<std::int64_t>(json, array, "i64");
        case 'f': return write_array_of<float>(json, array, "f32");
        case 'd': return write_array_of<double>(json, array, "f64");
        default: return write_array_of<std::uint8_t>(json, array, "u8");
    }
}

void fbx_property_to_json(JsonWriter& json, const FbxProperty& property) {
    // The last handler takes each alternative that has no handler of its own, so a new property
    // type must be one that `json.value` accepts or get a handler above.
    std::visit(Overloaded{
                   [&](ByteSpan raw) { json.value(fmt::format("<raw bytes: {} B>", raw.size())); },
                   [&](const std::unique_ptr<FbxArray>& array) { fbx_array_to_json(json, *array); },
                   [&](UnknownProperty other) { json.value(fmt::format("<unknown type '{}'>", other.character())); },
                   [&](const auto& plain) { json.value(plain); },
               },
               property);
}

/// Recurses no deeper than the cursor reads.
void export_fbx_node_json(JsonWriter& json, const FbxNode& node) {
    json.object([&] {
        // A node without children or properties gets no such member, rather than an empty list.
        if (!node.children.empty()) {
            json.key("children").array([&] {
                for (const auto& child : node.children) export_fbx_node_json(json, child);
            });
        }
        json.member("id", node.name);
        if (!node.properties.empty()) {
            json.key("properties").array([&] {
                for (const auto& property : node.properties) fbx_property_to_json(json, property);
            });
        }
    });
}

}  // namespace

Result<std::string> export_fbx_raw_json(ByteSpan file) {
    const auto version = read_fbx_version(file);
    if (!version) return fail("Not a binary FBX file");

    FbxCursor cursor(file, *version, FbxCursor::UnknownTypes::Keep);
    JsonWriter json;
    json.object([&] {
        json.member("format", "fbx");
        json.key("nodes").array([&] {
            // An error is turned into the same empty optional as the end of the file. The loop
            // stops at either, and the records already written stay in the result.
            while (const auto record = read_previewed_record(cursor).value_or(std::nullopt)) {
                export_fbx_node_json(json, *record);
            }
        });
        json.member("version", *version);
    });
    return json.finish();
}

}  // namespace kestrune
