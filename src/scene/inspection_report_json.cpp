/*
 * Turns a finished inspection report into one JSON text. The entry point opens the root object and
 * passes the same writer to a function for each section. Such a function adds members to the
 * object that its caller has opened, so the caller decides the section's key and nesting. An
 * optional part that is absent is left out, key and all, except the diagnostic's bounding box,
 * which becomes null.
 */
#include <array>

#include "base/json_writer.hpp"
#include "scene/inspection_report.hpp"

namespace kestrune {
namespace {

// Presence alone decides: an optional that holds 0 or false is still written.
template <class T>
void member_if_present(JsonWriter& json, std::string_view name, const std::optional<T>& value) {
    if (value) json.member(name, *value);
}

// An array of three numbers in the order x, y, z, used for sizes as well as positions.
void point_member(JsonWriter& json, std::string_view name, Vec3 point) {
    json.key(name).values(std::array{point.x, point.y, point.z});
}

// Writes one object for each record, in the list's order. `write_members` adds only the members,
// as the object is already open around it. An empty list still gives its key, with an empty array.
template <class List, class WriteMembers>
void records_member(JsonWriter& json, std::string_view name, const List& records, WriteMembers&& write_members) {
    json.key(name).array([&] {
        for (const auto& record : records) json.object([&] { write_members(record); });
    });
}

void write_file_facts(JsonWriter& json, const InspectionReport::FileFacts& file) {
    json.member("path", file.path);
    json.member("file_name", file.file_name);
    json.member("extension", file.extension);
}

void write_geometry(JsonWriter& json, const ModelFacts& facts) {
    json.member("vertices", facts.vertices);
    json.member("faces", facts.faces);
    json.member("tri_faces", facts.tri_faces);
    json.member("quad_faces", facts.quad_faces);
    json.member("ngon_faces", facts.ngon_faces);
    json.member("has_tangents", facts.has_tangents);
    json.member("winding_order", facts.winding_order);
}

// The counts and flags come from the model's facts and the list from the report's own summaries,
// so `material_count` is not taken from the list's length.
void write_materials(JsonWriter& json, const ModelFacts& facts, const std::vector<MaterialSummary>& materials) {
    json.member("material_count", facts.material_count);
    json.member("texture_count", facts.texture_count);
    json.member("uv_sets", facts.uv_sets);
    json.member("has_base_color_texture", facts.has_base_color_texture);
    json.member("has_normal_texture", facts.has_normal_texture);
    json.member("has_metallic_texture", facts.has_metallic_texture);
    json.member("has_roughness_texture", facts.has_roughness_texture);
    records_member(json, "materials", materials, [&](const MaterialSummary& material) {
        json.member("name", material.name);
        json.member("has_base_color", material.has_base_color);
        json.member("has_normal", material.has_normal);
        json.member("has_metallic", material.has_metallic);
        json.member("has_roughness", material.has_roughness);
    });
}

void write_scene(JsonWriter& json, const ModelFacts& facts) {
    json.member("node_count", facts.node_count);
    json.member("has_hierarchy", facts.has_hierarchy);
}

void write_animation(JsonWriter& json, const ModelFacts& facts) {
    json.member("animation_count", facts.animation_count);
    records_member(json, "clips", facts.clips, [&](const AnimationClipInfo& clip) {
        json.member("index", clip.index);
        json.member("name", clip.name);
        // The key names the unit, which the field does not.
        json.member("duration_seconds", clip.duration);
        json.member("channel_count", clip.channel_count);
        json.member("target_node_count", clip.target_node_count);
    });
}

// The encoding is always written; the name, header and dimensions follow only where they are
// known, each independently of the others.
void write_stl(JsonWriter& json, const StlDetails& stl) {
    json.member("encoding", stl.binary ? "binary" : "ascii");
    member_if_present(json, "solid_name", stl.solid_name);
    member_if_present(json, "header", stl.header);
    if (stl.dimensions) point_member(json, "dimensions", *stl.dimensions);
}

// Metadata becomes a list of name and value pairs rather than members named after the entries, so
// entries that share a name are all kept.
void write_3mf_model(JsonWriter& json, const Model3mfInfo& model) {
    json.member("unit", model.unit);
    records_member(json, "metadata", model.metadata, [&](const Model3mfInfo::Metadata& entry) {
        json.member("name", entry.name);
        json.member("value", entry.value);
    });
    if (model.dimensions) point_member(json, "dimensions", *model.dimensions);
}

// Nothing here looks at the format's name: whichever facts are filled in appear, so the object can
// also end up empty.
void write_format_specific(JsonWriter& json, const ModelFacts& facts) {
    if (facts.stl) json.key("stl").object([&] { write_stl(json, *facts.stl); });
    // Unlike materials and clips, whose lists are written even when empty, this key appears only
    // when there is a model to list.
    if (const auto& models = facts.three_mf_models; !models.empty())
        records_member(json, "three_mf_models", models, [&](const auto& model) { write_3mf_model(json, model); });
    member_if_present(json, "unit_scale", facts.unit_scale);
    member_if_present(json, "fbx_version", facts.fbx_version);
    member_if_present(json, "axis_system", facts.axis_system);
    member_if_present(json, "has_embedded_media", facts.has_embedded_media);
}

void write_topology_stats(JsonWriter& json, const TopologyStats& topology) {
    json.member("vertex_count", topology.vertex_count);
    json.member("index_count", topology.index_count);
    json.member("triangle_count", topology.triangle_count);
    json.member("referenced_vertex_count", topology.referenced_vertex_count);
    json.member("unreferenced_vertex_count", topology.unreferenced_vertex_count);
    json.member("invalid_index_count", topology.invalid_index_count);
    json.member("unique_position_count", topology.unique_position_count);
    json.member("unique_referenced_position_count", topology.unique_referenced_position_count);
    json.member("positions_with_multiple_normals", topology.positions_with_multiple_normals);
    json.member("indices_used_once", topology.indices_used_once);
    json.member("max_index_reuse", topology.max_index_reuse);
    json.member("duplicate_triangle_count", topology.duplicate_triangle_count);
    json.member("degenerate_triangle_count", topology.degenerate_triangle_count);
}

void write_geometry_stats(JsonWriter& json, const GeometryStats& geometry) {
    json.member("finite_position_count", geometry.finite_position_count);
    json.member("non_finite_position_count", geometry.non_finite_position_count);
    // The key stays, with null, when there is no box. The counts are written before the return, so
    // a reader still learns how many positions were finite.
    if (!geometry.aabb) return json.key("aabb").null();
    json.key("aabb").object([&] {
        point_member(json, "min", geometry.aabb->min);
        point_member(json, "max", geometry.aabb->max);
        point_member(json, "extent", geometry.aabb->size());
        point_member(json, "center", geometry.aabb->centre());
    });
}

void write_orientation_stats(JsonWriter& json, const OrientationStats& orientation) {
    json.member("flat_triangle_count", orientation.flat_triangle_count);
    json.member("smooth_or_custom_triangle_count", orientation.smooth_or_custom_triangle_count);
    json.member("reversed_triangle_count", orientation.reversed_triangle_count);
    // Without dots there is no average or minimum to give, so both keys are left out together and
    // the three counts stand alone.
    if (!orientation.dots) return;
    json.member("average_face_normal_dot", orientation.dots->average);
    json.member("min_face_normal_dot", orientation.dots->min);
}

void write_normal_stats(JsonWriter& json, const NormalStats& normals) {
    // Whether there are orientation statistics decides this word and also whether their members
    // follow below, so "generated" never comes with them. They go into this same object, not into
    // a nested one.
    json.member("normals_source", normals.orientation ? "authored" : "generated");
    json.member("normal_count", normals.normal_count);
    json.member("finite_normal_count", normals.finite_normal_count);
    json.member("non_finite_normal_count", normals.non_finite_normal_count);
    json.member("zero_normal_count", normals.zero_normal_count);
    json.member("non_unit_normal_count", normals.non_unit_normal_count);
    if (normals.orientation) write_orientation_stats(json, *normals.orientation);
}

void write_diagnostic(JsonWriter& json, const MeshDiagnostic& diagnostic) {
    // Indexed by the numeric value of the status, so 2 gives "warning". The order must match the
    // enum's, and a status added there needs a name here, or the lookup runs past the end.
    constexpr std::string_view status_names[] = {"ok", "info", "warning", "error"};

    json.member("label", diagnostic.label);
    json.member("status", status_names[static_cast<std::size_t>(diagnostic.status)]);
    json.key("summary").values(diagnostic.summary);
    json.key("topology").object([&] { write_topology_stats(json, diagnostic.topology); });
    json.key("geometry").object([&] { write_geometry_stats(json, diagnostic.geometry); });
    json.key("normals").object([&] { write_normal_stats(json, diagnostic.normals); });
}

}  // namespace

std::string inspection_report_json(const InspectionReport& report) {
    const auto& facts = report.facts;
    JsonWriter json;
    json.object([&] {
        json.key("file").object([&] { write_file_facts(json, report.file); });
        json.member("format", facts.format);
        json.key("geometry").object([&] { write_geometry(json, facts); });
        json.key("materials").object([&] { write_materials(json, facts, report.materials); });
        json.key("scene").object([&] { write_scene(json, facts); });
        json.key("animation").object([&] { write_animation(json, facts); });
        json.key("format_specific").object([&] { write_format_specific(json, facts); });
        // A missing key means that no mesh was diagnosed, which a reader can tell apart from a
        // diagnosis whose status is "ok".
        if (report.mesh_diagnostic)
            json.key("mesh_diagnostic").object([&] { write_diagnostic(json, *report.mesh_diagnostic); });
        member_if_present(json, "notice", facts.notice);
        json.member("generated_at", report.generated_at);
    });
    // Called after the root object has been closed, as only then is the text complete.
    return json.finish();
}

}  // namespace kestrune
