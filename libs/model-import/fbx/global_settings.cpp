/*
 * Turns a file's axis and unit settings into the matrix, up vector and text that go with an
 * imported model. Axis numbers come straight from the file, so each is tested before it is used as
 * an index, and an unusable one gets a fallback instead of an error.
 */
#include "model-import/fbx/global_settings.hpp"

#include "model-import/fbx/properties.hpp"

namespace kestrune::fbx {
namespace {

constexpr float centimetres_per_metre = 100.0f;

bool is_valid(SignedAxis direction) { return direction.axis >= 0 && direction.axis < 3; }
float sign_of(SignedAxis direction) { return direction.sign < 0 ? -1.0f : 1.0f; }

// An out-of-range number is clamped, so an axis of 3e9 stays invalid for `is_valid` instead of
// wrapping onto a real one.
void read_axis(const Properties70Table& table, const std::string& name, SignedAxis& direction) {
    direction.axis = saturating_cast<std::int32_t>(table.number(name).value_or(direction.axis));
    direction.sign = saturating_cast<std::int32_t>(table.number(name + "Sign").value_or(direction.sign));
}

std::string axis_text(SignedAxis direction) {
    return {direction.sign < 0 ? '-' : '+', is_valid(direction) ? "XYZ"[direction.axis] : '?'};
}

Mat4 axis_matrix(const GlobalSettings& settings) {
    const auto& [up, front, coord, unit_scale] = settings;
    // Exporters of Y-up scenes disagree about the front's sign, so it is not believed.
    if (up.axis == 1 && up.sign >= 0 && coord.axis == 0 && coord.sign >= 0) return y_up_to_z_up;

    // Coord goes to X, front to -Y and up to Z; an invalid axis leaves its identity entry. Up +Z,
    // front -Y, coord +X gives the identity, as the negative front sign sends the file's Y to +Y.
    Mat4 matrix = identity_matrix;
    if (is_valid(coord)) matrix[coord.axis] = {sign_of(coord), 0.0f, 0.0f, 0.0f};
    if (is_valid(front)) matrix[front.axis] = {0.0f, front.sign <= 0 ? 1.0f : -1.0f, 0.0f, 0.0f};
    if (is_valid(up)) matrix[up.axis] = {0.0f, 0.0f, sign_of(up), 0.0f};
    return matrix;
}

}  // namespace

GlobalSettings read_global_settings(const FbxNode& root) {
    GlobalSettings settings;
    const auto* record = find_child(root, "GlobalSettings");
    if (!record) return settings;

    const auto table = read_properties70(*record);
    read_axis(table, "UpAxis", settings.up);
    read_axis(table, "FrontAxis", settings.front);
    read_axis(table, "CoordAxis", settings.coord);
    if (const auto centimetres = table.number("UnitScaleFactor")) {
        // A factor of 1 gives 0.01, and 2.54 gives 0.0254.
        settings.unit_scale = static_cast<float>(*centimetres) / centimetres_per_metre;
    }
    return settings;
}

std::string axis_system_text(const GlobalSettings& settings) {
    return fmt::format("Up: {} | Front: {} | Coord: {}", axis_text(settings.up), axis_text(settings.front),
                       axis_text(settings.coord));
}

Mat4 coordinate_transform(const GlobalSettings& settings) {
    return mat4_mul(axis_matrix(settings), scale_matrix(Vec3(settings.unit_scale)));
}

Vec3 up_vector(const GlobalSettings& settings) {
    Vec3 up(0.0f);
    // An invalid axis becomes Y but keeps its sign: axis 7 with sign -1 gives (0, -1, 0).
    up[is_valid(settings.up) ? settings.up.axis : 1] = sign_of(settings.up);
    return up;
}

}  // namespace kestrune::fbx
