/*
 * Translates a sampler description into the parameters of a GL sampler object, which is bound to a
 * texture unit by its plain number and overrides the parameters of the texture there.
 */
#include "render/gpu/sampler.hpp"

#include <epoxy/gl.h>

#include "render/gpu/device.hpp"

namespace kestrune::gpu {
namespace {

GLint gl_edge(Edge edge) {
    if (edge == Edge::Clamp) return GL_CLAMP_TO_EDGE;
    return edge == Edge::Mirror ? GL_MIRRORED_REPEAT : GL_REPEAT;
}

// The first half of a GL name is the filter within a level, the second the one between levels:
// Nearest with a Linear mipmap filter gives GL_NEAREST_MIPMAP_LINEAR.
GLint gl_min_filter(Filter filter, std::optional<Filter> mipmap_filter) {
    const bool nearest = filter == Filter::Nearest;
    if (!mipmap_filter) return nearest ? GL_NEAREST : GL_LINEAR;
    if (*mipmap_filter == Filter::Nearest) return nearest ? GL_NEAREST_MIPMAP_NEAREST : GL_LINEAR_MIPMAP_NEAREST;
    return nearest ? GL_NEAREST_MIPMAP_LINEAR : GL_LINEAR_MIPMAP_LINEAR;
}

}  // namespace

Sampler::Sampler(const SamplerDescription& description) : object_(ObjectKind::Sampler) {
    const auto id = object_.id();
    glSamplerParameteri(id, GL_TEXTURE_WRAP_S, gl_edge(description.edge_s));
    glSamplerParameteri(id, GL_TEXTURE_WRAP_T, gl_edge(description.edge_t));
    glSamplerParameteri(id, GL_TEXTURE_MAG_FILTER, description.mag_filter == Filter::Nearest ? GL_NEAREST : GL_LINEAR);
    glSamplerParameteri(id, GL_TEXTURE_MIN_FILTER, gl_min_filter(description.min_filter, description.mipmap_filter));
    // An absent mipmap filter compares unequal to Linear, so such a sampler gets no anisotropy.
    const bool is_trilinear = description.min_filter == Filter::Linear && description.mipmap_filter == Filter::Linear;
    if (is_trilinear && device().anisotropy > 1.0f) {
        glSamplerParameterf(id, GL_TEXTURE_MAX_ANISOTROPY_EXT, device().anisotropy);
    }
}

void Sampler::bind(std::uint32_t unit) const { glBindSampler(unit, id()); }

void Sampler::unbind(std::uint32_t unit) { glBindSampler(unit, 0); }

}  // namespace kestrune::gpu
