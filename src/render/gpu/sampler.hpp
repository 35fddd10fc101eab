#pragma once

#include <optional>

#include "render/gpu/object.hpp"
#include "render/gpu/texture.hpp"

namespace kestrune::gpu {

enum class Edge : std::uint8_t { Clamp, Repeat, Mirror };

struct SamplerDescription {
    Edge edge_s = Edge::Repeat;
    Edge edge_t = Edge::Repeat;
    Filter mag_filter = Filter::Linear;
    Filter min_filter = Filter::Linear;
    /// Absent where only the first level is read.
    std::optional<Filter> mipmap_filter = Filter::Linear;

    // NOLINTNEXTLINE(modernize-use-nullptr): the check mistakes the comparison that the compiler writes here
    auto operator<=>(const SamplerDescription&) const = default;
};

/// How a texture is read, in place of the texture's own way while both are bound to one unit. A trilinear sampler is
/// anisotropic as far as the device is worth it.
class Sampler {
public:
    Sampler() = default;
    explicit Sampler(const SamplerDescription& description);

    void bind(std::uint32_t unit) const;
    /// Gives the unit back to the way of its texture.
    static void unbind(std::uint32_t unit);

    std::uint32_t id() const { return object_.id(); }

private:
    Object object_;
};

}  // namespace kestrune::gpu
