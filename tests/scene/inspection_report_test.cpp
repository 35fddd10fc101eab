/*
 * Compares the inspection report with expected JSON text, from the facts about the file to the
 * mesh diagnostic. Each case fills a ModelInspection by hand, and report_of builds the report,
 * fixes its time stamp and returns the JSON without layout. Because the text itself is compared,
 * the order of members and the way numbers are written are part of what is checked.
 */
#include "scene/inspection_report.hpp"

#include <gmock/gmock.h>

#include "support/json_text.hpp"

namespace kestrune {
namespace {

using namespace testing;

std::string report_of(const ModelInspection& inspection,
                      const OnDemand<std::optional<DiagnosticMesh>>& mesh = nullptr) {
    // A null mesh stands for a model without a diagnostic mesh. The time comes from the real
    // clock, so its shape is checked first and the value is then replaced by a fixed word;
    // otherwise no expected text could match.
    auto report = build_inspection_report(inspection, "/models/Cube.OBJ", mesh, WallClock::now());
    EXPECT_THAT(report.generated_at, MatchesRegex("20..-..-.. ..:..:.."));
    report.generated_at = "now";
    return test::without_layout(inspection_report_json(report));
}

TEST(InspectionReport, NamesTheFile) {
    // A leading dot starts no extension, and only the last dot counts, so archive.tar.gz gives gz.
    // The byte FF is not valid UTF-8: in the path it becomes U+FFFD, while a file name holding it
    // turns into "unknown" and an extension holding it into an empty one. A good extension beside
    // a bad stem is kept.
    const std::pair<std::string_view, InspectionReport::FileFacts> cases[] = {
        {"/a/archive.tar.gz", {"/a/archive.tar.gz", "archive.tar.gz", "gz"}},
        {"/a/.hidden", {"/a/.hidden", ".hidden", ""}},
        {"/a/..", {"/a/..", "unknown", ""}},
        {"/a/\xFF.obj", {"/a/\uFFFD.obj", "unknown", "obj"}},
        {"/a/b.\xFF", {"/a/b.\uFFFD", "unknown", ""}},
    };
    for (const auto& [path, file] : cases) {
        EXPECT_THAT(build_inspection_report({}, path, nullptr, {}).file,
                    FieldsAre(file.path, file.file_name, file.extension));
    }
}

TEST(InspectionReport, LeavesOutWhatIsAbsent) {
    // The empty format_specific is followed at once by generated_at, which proves that neither a
    // mesh diagnostic nor a notice is written when there is none.
    EXPECT_THAT(report_of({}), EndsWith(R"("clips":[]},"format_specific":{},"generated_at":"now"})"));

    ModelInspection inspection;
    inspection.stl.emplace();
    inspection.three_mf_models = {{"inch"}};
    // The only position is not finite, so there is nothing to bound and the box has to come out as
    // null.
    const Vec3 nowhere(std::numeric_limits<float>::infinity());
    const auto text = report_of(inspection, [&] {
        return DiagnosticMesh{"STL mesh", {nowhere}, {Vec3(0)}, {0, 0, 0}, true};
    });
    // Optional members vanish, but a list such as metadata is written even when it is empty.
    EXPECT_THAT(text, HasSubstr(R"({"stl":{"encoding":"ascii"},"three_mf_models":[{"unit":"inch","metadata":[]}]})"));
    EXPECT_THAT(text, HasSubstr(R"("aabb":null},"normals":{"normals_source":"generated",)"));
    // The zero normal counts as not of unit length. The closing braces follow directly, so the
    // members about triangles and face normals are left out for this mesh.
    EXPECT_THAT(text, HasSubstr(R"("non_unit_normal_count":1}},)"));
}

TEST(InspectionReport, WritesEveryMemberInItsPlace) {
    // The counts from material_count to animation_count are all different, so two swapped members
    // would show in the text. The endless clip has to become null, as JSON has no infinity. 1e-7f
    // and 2.5e13f have no exact float, so they come out short only if written with the precision
    // of a float.
    ModelInspection inspection{{.format = "OBJ",
                                .three_mf_models = {{"meter", {{"Title", "Box"}}, Vec3(1)}},
                                .clips = {{"Walk", 1, 2, 3, std::numeric_limits<float>::infinity()}},
                                .notice = "Old",
                                .stl = StlDetails{"box", "head", Vec3(1e-7f, 2.5e13f, 1), true},
                                .axis_system = "Y-up",
                                .unit_scale = 0.01f,
                                .fbx_version = 7400,
                                .has_embedded_media = false,
                                .material_count = 1,
                                .vertices = 2,
                                .faces = 3,
                                .tri_faces = 4,
                                .quad_faces = 5,
                                .ngon_faces = 6,
                                .texture_count = 7,
                                .uv_sets = 8,
                                .node_count = 9,
                                .animation_count = 10,
                                .has_normal_texture = true,
                                .has_tangents = true},
                               {{"Tin"}}};
    // An empty preview is enough to set has_metallic on the material. The summary's
    // has_metallic_texture stays false, so the two are not derived from each other.
    inspection.materials[0].previews[TextureSlot::Metallic] = std::make_shared<TexturePreview>();
    // No indices are given, so the vertices are taken in order as one triangle, with an
    // index_count of 3. Its face normal is +z, and the dots with the vertex normals are 1, 1 and
    // 0.25: the average is 0.75 and the least 0.25. The short normal is therefore not normalised
    // before it is compared.
    const auto mesh = [] {
        return DiagnosticMesh{"OBJ mesh", {{0, 0, 0}, {4, 0, 0}, {0, 2, 0}}, {{0, 0, 1}, {0, 0, 1}, {0, 0, 0.25f}}};
    };
    EXPECT_EQ(
        report_of(inspection, mesh),
        R"({"file":{"path":"/models/Cube.OBJ","file_name":"Cube.OBJ","extension":"OBJ"},"format":"OBJ",)"
        R"("geometry":{"vertices":2,"faces":3,"tri_faces":4,"quad_faces":5,"ngon_faces":6,"has_tangents":true,)"
        R"("winding_order":"CCW"},"materials":{"material_count":1,"texture_count":7,"uv_sets":8,)"
        R"("has_base_color_texture":false,"has_normal_texture":true,"has_metallic_texture":false,)"
        R"("has_roughness_texture":false,"materials":[{"name":"Tin","has_base_color":false,"has_normal":false,)"
        R"("has_metallic":true,"has_roughness":false}]},"scene":{"node_count":9,"has_hierarchy":false},)"
        R"("animation":{"animation_count":10,"clips":[{"index":1,"name":"Walk","duration_seconds":null,)"
        R"("channel_count":2,"target_node_count":3}]},"format_specific":{"stl":{"encoding":"binary",)"
        R"("solid_name":"box","header":"head","dimensions":[1e-7,2.5e+13,1.0]},"three_mf_models":[{"unit":"meter",)"
        R"("metadata":[{"name":"Title","value":"Box"}],"dimensions":[1.0,1.0,1.0]}],"unit_scale":0.01,)"
        R"("fbx_version":7400,"axis_system":"Y-up","has_embedded_media":false},"mesh_diagnostic":{"label":"OBJ mesh",)"
        R"("status":"ok","summary":["no major mesh data issue detected by current checks"],)"
        R"("topology":{"vertex_count":3,"index_count":3,"triangle_count":1,"referenced_vertex_count":3,)"
        R"("unreferenced_vertex_count":0,"invalid_index_count":0,"unique_position_count":3,)"
        R"("unique_referenced_position_count":3,"positions_with_multiple_normals":0,"indices_used_once":3,)"
        R"("max_index_reuse":1,"duplicate_triangle_count":0,"degenerate_triangle_count":0},)"
        R"("geometry":{"finite_position_count":3,"non_finite_position_count":0,"aabb":{"min":[0.0,0.0,0.0],)"
        R"("max":[4.0,2.0,0.0],"extent":[4.0,2.0,0.0],"center":[2.0,1.0,0.0]}},"normals":{"normals_source":"authored",)"
        R"("normal_count":3,"finite_normal_count":3,"non_finite_normal_count":0,"zero_normal_count":0,)"
        R"("non_unit_normal_count":1,"flat_triangle_count":0,"smooth_or_custom_triangle_count":1,)"
        R"("reversed_triangle_count":0,"average_face_normal_dot":0.75,"min_face_normal_dot":0.25}},)"
        R"("notice":"Old","generated_at":"now"})");
}

}  // namespace
}  // namespace kestrune
