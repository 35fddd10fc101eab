#include "render/gpu/device.hpp"

#include <epoxy/gl.h>

#include <algorithm>

namespace kestrune::gpu {
namespace {

constexpr std::uint32_t wanted_samples = 4;
constexpr float wanted_anisotropy = 16.0f;

/// There is one flag per kind of error, but a lost context reports itself for ever.
constexpr int max_error_flags = 8;

std::uint32_t limit(GLenum name) {
    GLint value = 0;
    glGetIntegerv(name, &value);
    return static_cast<std::uint32_t>(std::max(value, 1));
}

float usable_anisotropy() {
    if (!epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic")) return 1.0f;
    float most = 1.0f;
    glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &most);
    return std::min(most, wanted_anisotropy);
}

Device examine_device() {
    Device found;
    if (const GLubyte* name = glGetString(GL_RENDERER)) found.name = reinterpret_cast<const char*>(name);
    found.is_software = found.name.starts_with("llvmpipe") || found.name.find("Software") != std::string::npos;
    found.has_debug_labels = epoxy_has_gl_extension("GL_KHR_debug");
    // A graphics card would fetch shared memory across the bus for every draw.
    found.shares_memory = found.is_software && epoxy_has_gl_extension("GL_AMD_pinned_memory");
    found.max_texture_size = limit(GL_MAX_TEXTURE_SIZE);
    found.samples =
        std::min({wanted_samples, limit(GL_MAX_COLOR_TEXTURE_SAMPLES), limit(GL_MAX_DEPTH_TEXTURE_SAMPLES)});
    // In software, an anisotropic fetch costs five trilinear ones.
    found.anisotropy = found.is_software ? 1.0f : usable_anisotropy();
    return found;
}

}  // namespace

const Device& device() {
    static const Device current = examine_device();
    return current;
}

void wait_until_idle() { glFinish(); }

std::optional<DeviceError> take_error() {
    std::optional<DeviceError> gravest;
    for (int flag = 0; flag < max_error_flags; ++flag) {
        const GLenum error = glGetError();
        if (error == GL_NO_ERROR) break;
        if (error == GL_OUT_OF_MEMORY) gravest = DeviceError::OutOfMemory;
        if (!gravest) gravest = DeviceError::InvalidCall;
    }
    return gravest;
}

}  // namespace kestrune::gpu
