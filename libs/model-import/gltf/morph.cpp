/*
 * Adds weighted morph target offsets to the vertex lists of a primitive that has already been
 * read. Each target is added to the result of the one before, and a list is replaced by its sum
 * rather than changed in place.
 */
#include "model-import/gltf/morph.hpp"

#include <cmath>

#include "model-import/gltf/accessor.hpp"

namespace kestrune::gltf {
namespace {

/// `values` plus `weight` times the offsets, as far as both go.
template <class T>
SharedArray<T> add_offsets(const SharedArray<T>& values, std::span<const Vec3> offsets, float weight) {
    // The sum keeps the length of `values`: with 4 values and 3 offsets, the fourth value stays as
    // it was.
    Bulk<T> sum(values.begin(), values.end());
    const auto count = std::min(sum.size(), offsets.size());
    for (std::size_t i = 0; i < count; ++i) {
        if constexpr (std::is_same_v<T, Vec4>) {
            // A tangent's w is the sign of its bitangent, not part of the direction, so no offset
            // may change it.
            sum[i] += Vec4(weight * offsets[i], 0.0f);
        } else {
            sum[i] += weight * offsets[i];
        }
    }
    return sum;
}

template <class T>
void add_target(const GltfSource& source, Link accessor, float weight, SharedArray<T>& values) {
    if (!accessor || values.empty()) return;
    if (const auto offsets = read_vectors(source, accessor)) values = add_offsets(values, *offsets, weight);
}

}  // namespace

void apply_morph_weights(const GltfSource& source, const Primitive& primitive, std::span<const float> weights,
                         ImportedPrimitive& shape) {
    const auto count = std::min(weights.size(), primitive.targets.size());
    for (std::size_t k = 0; k < count; ++k) {
        const float weight = weights[k];
        // A NaN or infinite weight would spoil the vertices it is added to; a zero weight is
        // skipped before its accessors are read.
        if (weight == 0.0f || !std::isfinite(weight)) continue;
        const auto& target = primitive.targets[k];
        add_target(source, target.position, weight, shape.positions);
        add_target(source, target.normal, weight, shape.normals);
        add_target(source, target.tangent, weight, shape.tangents);
    }
}

}  // namespace kestrune::gltf
