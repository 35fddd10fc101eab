#pragma once

#include <array>

#include "base/bytes.hpp"
#include "model-import/pmx/vmd.hpp"

namespace kestrune {

enum class PmxDeform : std::uint8_t { Bdef1, Bdef2, Bdef4, Sdef, Qdef };

/// As stored: a bone may be -1 or out of range, and the weights need not add up. BDEF1 has one bone and no weight;
/// BDEF2 and SDEF have two bones and the weight of the first.
struct PmxWeight {
    PmxDeform deform = PmxDeform::Bdef1;
    std::array<std::int32_t, 4> bones{-1, -1, -1, -1};
    Vec4 weights{0.0f};
};

struct PmxVertex {
    PmxWeight weight;
    Vec3 position;
    Vec3 normal;
    Vec2 uv;
};

struct PmxMaterial {
    std::string name;
    Vec4 diffuse;
    float specular_strength;
    /// Into `textures`; -1 for none. Not tested.
    std::int32_t texture_index;
    /// Materials cover the face list in order, each this many of its entries.
    std::int32_t index_count;
};

struct PmxBone {
    std::string name;
    /// In model space.
    Vec3 position;
    /// -1 for a root. Not tested: it may be out of range, or close a cycle.
    std::int32_t parent_index;
};

struct PmxModel {
    std::string name;
    float version = 0.0f;
    std::vector<PmxVertex> vertices;
    /// In the file's clockwise winding, and not tested against the number of vertices.
    Bulk<std::uint32_t> indices;
    /// Paths relative to the model as stored, often with backslashes.
    std::vector<std::string> textures;
    std::vector<PmxMaterial> materials;
    std::vector<PmxBone> bones;
    std::uint64_t morph_count = 0;
    std::uint64_t rigid_body_count = 0;
    std::uint8_t additional_uv_count = 0;
    /// The motion files beside the model; empty after parsing.
    std::vector<VmdMotion> motions;
};

/// Reads PMX 2.0 and 2.1.
Result<PmxModel> parse_pmx(ByteSpan bytes);

}  // namespace kestrune
