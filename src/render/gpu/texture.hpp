#pragma once

#include "base/bytes.hpp"
#include "base/math.hpp"
#include "render/gpu/object.hpp"

namespace kestrune::gpu {

/// Width and height in pixels.
using Size = glm::uvec2;

enum class Format : std::uint8_t {
    R8,
    Rgba8,
    /// Reads as linear light.
    Srgba8,
    /// Written from two floats a texel.
    Rg16Float,
    /// 32 bits a texel: three 9-bit mantissas and their 5-bit exponent. Cannot be drawn into.
    Rgb9E5,
    Rgba16Float,
    Depth,
};

enum class Shape : std::uint8_t { Flat, Cube, Multisampled };
enum class Filter : std::uint8_t { Nearest, Linear };

/// `Panorama` repeats from left to right only.
enum class Wrap : std::uint8_t { Clamp, Repeat, Panorama };

struct TextureDescription {
    std::string_view label;
    Size size{1, 1};
    Format format = Format::Rgba8;
    Shape shape = Shape::Flat;
    /// With more than one level, sampling is trilinear and anisotropic.
    std::uint32_t levels = 1;
    Filter filter = Filter::Linear;
    Wrap wrap = Wrap::Clamp;
};

/// The number of levels in a whole chain of mipmaps.
std::uint32_t mip_level_count(Size size);

/// An image on the device, with the way it is sampled.
class Texture {
public:
    Texture() = default;
    /// `pixels` are the tightly packed rows of a flat texture's first level, with the row at v = 0 first; the other
    /// levels are made from it. Without them the content is undefined.
    explicit Texture(const TextureDescription& description, ByteSpan pixels = {});
    /// A flat texture whose levels are given, the first one first; the device makes those that are not. A software
    /// device makes them on one thread.
    Texture(const TextureDescription& description, std::span<const ByteSpan> levels);

    /// Fills one level of a cube from its six faces, which follow each other in the order +X, -X, +Y, -Y, +Z, -Z.
    void write_cube_level(std::uint32_t level, ByteSpan faces);

    void bind(std::uint32_t unit) const;

    Size size() const { return size_; }
    /// Not 0, and unique among the living textures.
    std::uint32_t id() const { return object_.id(); }
    explicit operator bool() const { return id() != 0; }

private:
    Object object_;
    Size size_{0, 0};
    Format format_ = Format::Rgba8;
    Shape shape_ = Shape::Flat;
};

}  // namespace kestrune::gpu
