/*
 * Turns the transform operations authored on prims into matrices and accumulates them down the
 * hierarchy. `TransformCache::local_to_world` hands `apply_operations` to its cache, and that
 * function takes the matrix from above and multiplies the operations in `xformOpOrder` onto its
 * right, so the last one listed acts on a point first. `operation_matrix` picks the formula by the
 * kind in the name and the type of the value, and gives the identity for what it can't read, so
 * such an operation drops out and the others still count.
 */
#include "usd/schema/transform.hpp"

#include <cfloat>
#include <cstring>
#include <glm/ext/matrix_transform.hpp>

#include "usd/property.hpp"

namespace kestrune::usd {
namespace {

/// On a prim of any other type, or of none, transform operations mean nothing.
// clang-format off
constexpr std::string_view transformable_types[] = {
    "Xform", "Mesh", "SkelRoot", "Skeleton", "Camera", "PointInstancer", "Points", "TetMesh",
    "BasisCurves", "HermiteCurves", "NurbsCurves", "NurbsPatch",
    "Capsule", "Capsule_1", "Cone", "Cube", "Cylinder", "Cylinder_1", "Plane", "Sphere",
    "CylinderLight", "DiskLight", "DistantLight", "DomeLight", "DomeLight_1", "GeometryLight", "PluginLight",
    "PortalLight", "RectLight", "SphereLight", "LightFilter", "PluginLightFilter",
    "Volume", "Field3DAsset", "OpenVDBAsset", "GenerativeProcedural", "SpatialAudio",
};
// clang-format on

constexpr std::string_view operation_prefix = "xformOp:";
constexpr std::string_view invert_prefix = "!invert!";
constexpr std::string_view reset_operation = "!resetXformStack!";
// The place of a letter is the index of its axis in a vector: X is 0, Y is 1 and Z is 2.
constexpr std::string_view axis_letters = "XYZ";
const Matrix identity(1.0);

/// The axes that follow `stem` in the kind of an operation, as "ZXY" in "rotateZXY". Nothing for another kind.
std::optional<std::string_view> axes_after(std::string_view stem, std::string_view kind) {
    // "translate" gives an empty view, which is not nullopt: the kind matches and names no single
    // axis. "translateX" gives "X".
    if (!kind.starts_with(stem) || kind.find_first_not_of(axis_letters, stem.size()) != kind.npos) return std::nullopt;
    return kind.substr(stem.size());
}

/// The operand of an operation on one axis or on all three, with `neutral` on the axes that it leaves alone.
glm::dvec3 vector_operand(const Value& value, std::string_view axes, double neutral) {
    glm::dvec3 vector(neutral);
    // The shape must fit the number of axes. A vector for "translateX" or a single number for
    // "translate" leaves `neutral` everywhere, and the operation does nothing. "scaleY" with 2
    // gives (1, 2, 1).
    if (axes.size() != 1 && value.type.shape == Shape::Vec3) vector = {value.real(0), value.real(1), value.real(2)};
    if (axes.size() == 1 && value.type.shape == Shape::Single) vector[axis_letters.find(axes[0])] = value.real(0);
    return vector;
}

/// The first of the axes acts first.
Matrix euler_rotation(glm::dvec3 degrees, std::string_view axes) {
    Matrix rotation = identity;
    for (const char letter : axes) {
        const auto axis = axis_letters.find(letter);
        // The angle is chosen by the letter and not by its place: for "ZXY" with (10, 20, 30), Z
        // turns by 30 degrees. Each rotation goes on the left of those before it, since the
        // rightmost reaches a column vector first.
        rotation = glm::rotate(identity, glm::radians(degrees[axis]), glm::dvec3(identity[axis])) * rotation;
    }
    return rotation;
}

/// The angle comes from the real part alone, which decides what a quaternion of another length than 1 does.
Matrix quaternion_rotation(const Value& value) {
    constexpr double shortest_axis = 1e-10;
    const glm::dvec3 axis(value.real(0), value.real(1), value.real(2));
    // An axis of no length can't be normalized for the rotation. The test is negated so that a
    // length that is NaN ends here too.
    if (!(glm::length(axis) > shortest_axis)) return identity;
    // Clamping keeps `acos` within its domain, where a real part just above 1 would give NaN. A
    // real part of 1 means no turn, and 0 means 180 degrees.
    return glm::rotate(identity, 2.0 * std::acos(std::clamp(value.real(3), -1.0, 1.0)), axis);
}

Matrix operation_matrix(const Prim& prim, std::string_view name) {
    const auto value = name.starts_with(operation_prefix) ? default_value(prim, name) : nullptr;
    if (!value || !value->is_floating() || value->type.is_array) return identity;
    auto kind = name.substr(operation_prefix.size());
    // Drops the suffix that tells operations of one kind apart: "translate:pivot" becomes
    // "translate".
    kind = kind.substr(0, kind.find(':'));

    if (kind == "transform" && value->type == types::matrix4d) return matrix_at(*value, 0);
    if (kind == "orient" && value->type.shape == Shape::Quaternion) return quaternion_rotation(*value);
    if (const auto axes = axes_after("translate", kind)) {
        return glm::translate(identity, vector_operand(*value, *axes, 0));
    }
    if (const auto axes = axes_after("scale", kind)) return glm::scale(identity, vector_operand(*value, *axes, 1));
    if (const auto axes = axes_after("rotate", kind)) return euler_rotation(vector_operand(*value, *axes, 0), *axes);
    return identity;
}

bool is_inverse_of(std::string_view operation, std::string_view other) {
    return operation.starts_with(invert_prefix) && operation.substr(invert_prefix.size()) == other;
}

Matrix apply_operations(const Prim& prim, Matrix transform) {
    // The inherited matrix passes through unchanged, so the prims below still get it.
    if (std::ranges::find(transformable_types, prim.type_name) == std::end(transformable_types)) return transform;
    const auto order = default_tokens(prim, "xformOpOrder");
    for (std::size_t i = 0; i < order.size(); ++i) {
        const auto name = order[i];
        if (name == reset_operation) {
            // Drops what the operations earlier in this list have done as well as what came from
            // above.
            transform = identity;
        } else if (i + 1 < order.size() && (is_inverse_of(name, order[i + 1]) || is_inverse_of(order[i + 1], name))) {
            // An operation beside its own inverse cancels out, so both are skipped, one here and
            // one by the loop. This holds even for a singular matrix, whose product with
            // `inverse_of` would not be the identity.
            ++i;
        } else if (name.starts_with(invert_prefix)) {
            transform *= inverse_of(operation_matrix(prim, name.substr(invert_prefix.size())));
        } else {
            transform *= operation_matrix(prim, name);
        }
    }
    return transform;
}

}  // namespace

Matrix matrix_at(const Value& value, std::size_t index) {
    Matrix matrix;
    // Element 2 starts at double 32. The caller must see to it that the value is of type
    // `matrix4d` and that `index` is below its size.
    std::memcpy(&matrix[0][0], &value.doubles[index * width_of(Shape::Matrix4)], sizeof matrix);
    return matrix;
}

Matrix inverse_of(const Matrix& matrix) {
    // A determinant that is NaN fails the comparison too and gets the same scale.
    return std::abs(glm::determinant(matrix)) > 0.0 ? glm::inverse(matrix) : glm::scale(identity, glm::dvec3(FLT_MAX));
}

const Matrix& TransformCache::local_to_world(const Prim& prim) { return known_.of(prim, apply_operations); }

}  // namespace kestrune::usd
