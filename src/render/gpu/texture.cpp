/*
 * Creates GL textures and fills their levels. A constructor first binds the new texture to the
 * staging unit, because the GL calls that follow act on whichever texture is bound there. Flat
 * textures then get their sampling and their levels. A cube gets only its sampling, and its levels
 * come later through `write_cube_level`.
 */
#include "render/gpu/texture.hpp"

#include <epoxy/gl.h>

#include <algorithm>
#include <bit>

#include "render/gpu/device.hpp"

namespace kestrune::gpu {
namespace {

constexpr std::uint32_t cube_faces = 6;

/// No program has this many samplers, so filling a texture here disturbs no pass.
constexpr std::uint32_t staging_unit = 15;

// `channels` and `type` describe the pixels handed over, not the storage: Rgba16Float takes four
// 32-bit floats a texel, which GL narrows to 16 bits.
struct GlFormat {
    GLenum stored;
    GLenum channels;
    GLenum type;
};

GlFormat gl_format(Format format) {
    switch (format) {
        case Format::R8: return {GL_R8, GL_RED, GL_UNSIGNED_BYTE};
        case Format::Rgba8: return {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE};
        case Format::Srgba8: return {GL_SRGB8_ALPHA8, GL_RGBA, GL_UNSIGNED_BYTE};
        case Format::Rg16Float: return {GL_RG16F, GL_RG, GL_FLOAT};
        case Format::Rgb9E5: return {GL_RGB9_E5, GL_RGB, GL_UNSIGNED_INT_5_9_9_9_REV};
        case Format::Rgba16Float: return {GL_RGBA16F, GL_RGBA, GL_FLOAT};
        case Format::Depth: break;
    }
    return {GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT};
}

GLenum gl_target(Shape shape) {
    if (shape == Shape::Cube) return GL_TEXTURE_CUBE_MAP;
    return shape == Shape::Flat ? GL_TEXTURE_2D : GL_TEXTURE_2D_MULTISAMPLE;
}

// Halves the base size once per level and stops at 1, so an 8 by 2 base gives 2 by 1 at level 2.
// Null `pixels` reserve the level with undefined content.
void define_level(GLenum target, std::uint32_t level, Size base_size, Format format, const void* pixels) {
    const GlFormat gl = gl_format(format);
    const auto width = static_cast<GLsizei>(std::max(base_size.x >> level, 1u));
    const auto height = static_cast<GLsizei>(std::max(base_size.y >> level, 1u));
    // At GL's default alignment of 4, a tightly packed R8 row of 5 pixels would be read as 8
    // bytes.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(target, static_cast<GLint>(level), static_cast<GLint>(gl.stored), width, height, 0, gl.channels,
                 gl.type, pixels);
}

void set_sampling(const TextureDescription& description) {
    const GLenum target = gl_target(description.shape);
    const GLint filter = description.filter == Filter::Linear ? GL_LINEAR : GL_NEAREST;
    const bool mipmapped = description.levels > 1;
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, mipmapped ? GL_LINEAR_MIPMAP_LINEAR : filter);
    // GL expects a chain down to 1 by 1 unless told where it ends, and a shorter one would leave
    // the texture incomplete. `levels` must be at least 1.
    glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(description.levels - 1));
    glTexParameteri(target, GL_TEXTURE_WRAP_S, description.wrap == Wrap::Clamp ? GL_CLAMP_TO_EDGE : GL_REPEAT);
    glTexParameteri(target, GL_TEXTURE_WRAP_T, description.wrap == Wrap::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE);
    if (description.shape == Shape::Cube) {
        glEnable(GL_TEXTURE_CUBE_MAP_SEAMLESS);
    } else if (mipmapped && device().anisotropy > 1.0f) {
        glTexParameterf(target, GL_TEXTURE_MAX_ANISOTROPY_EXT, device().anisotropy);
    }
}

}  // namespace

std::uint32_t mip_level_count(Size size) {
    // The bit width of the longer side is the number of halvings down to 1, plus one: 800 by 600
    // gives 10. An empty size counts as 1 and gives 1.
    return static_cast<std::uint32_t>(std::bit_width(std::max({size.x, size.y, 1u})));
}

Texture::Texture(const TextureDescription& description, ByteSpan pixels)
    : object_(ObjectKind::Texture), size_(description.size), format_(description.format), shape_(description.shape) {
    bind(staging_unit);
    object_.set_label(description.label);
    // Multisampled textures have no filter or wrap, and GL rejects attempts to set them, hence the
    // return before `set_sampling`.
    if (shape_ == Shape::Multisampled) {
        glTexImage2DMultisample(GL_TEXTURE_2D_MULTISAMPLE, static_cast<GLsizei>(device().samples),
                                gl_format(format_).stored, static_cast<GLsizei>(size_.x), static_cast<GLsizei>(size_.y),
                                GL_TRUE);
        return;
    }
    set_sampling(description);
    if (shape_ == Shape::Cube) return;
    define_level(GL_TEXTURE_2D, 0, size_, format_, pixels.empty() ? nullptr : pixels.data());
    if (description.levels > 1) glGenerateMipmap(GL_TEXTURE_2D);
}

Texture::Texture(const TextureDescription& description, std::span<const ByteSpan> levels)
    : object_(ObjectKind::Texture), size_(description.size), format_(description.format), shape_(Shape::Flat) {
    bind(staging_unit);
    object_.set_label(description.label);
    set_sampling(description);
    const auto given = static_cast<std::uint32_t>(std::min<std::size_t>(levels.size(), description.levels));
    // With no level given, the first is still defined, without content.
    for (std::uint32_t level = 0; level < std::max(given, 1u); ++level) {
        define_level(GL_TEXTURE_2D, level, size_, format_, level < given ? levels[level].data() : nullptr);
    }
    if (given < description.levels) glGenerateMipmap(GL_TEXTURE_2D);
}

void Texture::write_cube_level(std::uint32_t level, ByteSpan faces) {
    bind(staging_unit);
    // The face size follows from the data, so the six faces must be equally long: 384 bytes make
    // faces of 64. GL numbers the face targets consecutively from +X.
    const std::size_t face_bytes = faces.size() / cube_faces;
    for (std::uint32_t face = 0; face < cube_faces; ++face)
        define_level(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, level, size_, format_, &faces[face * face_bytes]);
}

void Texture::bind(std::uint32_t unit) const {
    glActiveTexture(GL_TEXTURE0 + unit);
    glBindTexture(gl_target(shape_), id());
}

}  // namespace kestrune::gpu
