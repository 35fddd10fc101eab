/*
 * Prepares a deferred export of a GLB file's JSON chunk, annotated with skinning flags.
 * `read_glb_json_chunk` gathers the joint and mesh indices from the parsed document at once, but
 * leaves parsing the chunk to the function it returns. That function parses the text anew, sets
 * the flags by index and writes the tree through JsonWriter. Syntax errors and excessive nesting
 * come out of it as a failed Result.
 */
#include "model-import/raw_export/glb_raw_json.hpp"

#include <nlohmann/json.hpp>

#include "base/json_writer.hpp"

namespace kestrune {
namespace {

/// Its objects are sorted by key, in byte order.
using Json = nlohmann::json;

// The root is at depth 0, so containers at depths 0 to 126 are written and one at 127 fails, even
// if empty. A scalar at depth 127 is still written. The limit also bounds the recursion of
// `write_value`.
constexpr std::size_t max_nesting = 127;

struct Skinning {
    std::vector<std::size_t> joint_nodes;
    std::vector<std::size_t> skinned_meshes;
};

// An index may be listed more than once, as when two skins share a joint; setting a flag twice
// does no harm.
Skinning skinning_of(const gltf::Document& document) {
    Skinning skinning;
    for (const auto& skin : document.skins)
        skinning.joint_nodes.insert(skinning.joint_nodes.end(), skin.joints.begin(), skin.joints.end());
    for (const auto& node : document.nodes) {
        if (node.skin && node.mesh) skinning.skinned_meshes.push_back(*node.mesh);
    }
    return skinning;
}

void set_flag(Json& root, const char* list_name, std::span<const std::size_t> indices, const char* flag) {
    // `find` also gives `end()` when the root is not an object, so a chunk such as `[]` passes
    // through without flags.
    const auto list = root.find(list_name);
    if (list == root.end() || !list->is_array()) return;
    for (const auto index : indices) {
        // The index is tested before the access because `[]` on a const-size assumption would not
        // hold: with a mutable array, nlohmann's `[]` fills the gap with nulls.
        if (index < list->size() && (*list)[index].is_object()) (*list)[index][flag] = true;
    }
}

void annotate_gltf_skinning(Json& root, const Skinning& skinning) {
    set_flag(root, "nodes", skinning.joint_nodes, "isBone");
    set_flag(root, "meshes", skinning.skinned_meshes, "isSkinnedMesh");
}

void write_scalar(JsonWriter& json, const Json& value) {
    switch (value.type()) {
        case Json::value_t::boolean: return json.value(value.get<bool>());
        case Json::value_t::number_integer: return json.value(value.get<std::int64_t>());
        case Json::value_t::number_unsigned: return json.value(value.get<std::uint64_t>());
        case Json::value_t::number_float: return json.value(value.get<double>());
        case Json::value_t::string: return json.value(value.get_ref<const std::string&>());
        default: return json.null();
    }
}

Result<> write_value(JsonWriter& json, const Json& value, std::size_t depth) {
    if (!value.is_structured()) {
        write_scalar(json, value);
    } else if (depth == max_nesting) {
        return fail("GLB JSON chunk is nested more than {} levels deep", max_nesting);
    } else if (value.is_array()) {
        // Begin and end are called by hand here because TRY must return from this function, which
        // it couldn't do from inside a lambda. After a failure the writer is left with open
        // containers, and `to_pretty_json` drops it unfinished.
        json.begin_array();
        for (const auto& element : value) TRY(write_value(json, element, depth + 1));
        json.end_array();
    } else {
        json.begin_object();
        for (const auto& [name, member] : value.get_ref<const Json::object_t&>())
            TRY(write_value(json.key(name), member, depth + 1));
        json.end_object();
    }
    return {};
}

Result<std::string> to_pretty_json(const Json& value) {
    JsonWriter json;
    TRY(write_value(json, value, 0));
    return json.finish();
}

Result<std::string> export_chunk(std::string_view chunk, const Skinning& skinning) {
    // With exceptions off, a syntax error gives a discarded value, which must be tested before the
    // root is used.
    auto root = Json::parse(chunk, nullptr, /*allow_exceptions=*/false);
    // The parser takes a zero byte for the end of the text.
    if (root.is_discarded() || chunk.find('\0') != chunk.npos) return fail("GLB JSON chunk is not valid JSON");
    annotate_gltf_skinning(root, skinning);
    return to_pretty_json(root);
}

}  // namespace

OnDemand<Result<std::string>> read_glb_json_chunk(const GltfSource& source) {
    if (!source.json_chunk) return nullptr;
    // The skinning is worked out now because the closure doesn't hold the document. Copies of the
    // closure share one chunk string through the pointer.
    return [chunk = std::make_shared<const std::string>(*source.json_chunk), skinning = skinning_of(source.document)] {
        return export_chunk(*chunk, skinning);
    };
}

}  // namespace kestrune
