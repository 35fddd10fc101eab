/*
 * Creates, labels and deletes OpenGL names according to their kind, and counts those alive. Each
 * name has one owner: a move leaves 0 behind, and the destructor skips 0. The count changes only
 * where a name is made or deleted, so moves leave it alone.
 */
#include "render/gpu/object.hpp"

#include <epoxy/gl.h>

#include <utility>

#include "render/gpu/device.hpp"

namespace kestrune::gpu {
namespace {

/// Every implementation accepts labels up to this length.
constexpr std::size_t max_label_length = 255;

// A plain integer will do, because objects stay on the thread that holds the context.
std::size_t live_objects = 0;

GLenum label_namespace(ObjectKind kind) {
    switch (kind) {
        case ObjectKind::Buffer: return GL_BUFFER;
        case ObjectKind::Texture: return GL_TEXTURE;
        case ObjectKind::Sampler: return GL_SAMPLER;
        case ObjectKind::Framebuffer: return GL_FRAMEBUFFER;
        case ObjectKind::VertexArray: return GL_VERTEX_ARRAY;
        case ObjectKind::Program: break;
    }
    return GL_PROGRAM;
}

}  // namespace

Object::Object(ObjectKind kind) : kind_(kind) {
    switch (kind) {
        case ObjectKind::Buffer: glGenBuffers(1, &id_); break;
        case ObjectKind::Texture: glGenTextures(1, &id_); break;
        case ObjectKind::Sampler: glGenSamplers(1, &id_); break;
        case ObjectKind::Framebuffer: glGenFramebuffers(1, &id_); break;
        case ObjectKind::VertexArray: glGenVertexArrays(1, &id_); break;
        case ObjectKind::Program: id_ = glCreateProgram(); break;
    }
    // A failed creation leaves 0, which the destructor would not count down again.
    if (id_ != 0) ++live_objects;
}

Object::Object(Object&& other) noexcept : kind_(other.kind_), id_(std::exchange(other.id_, 0)) {}

Object& Object::operator=(Object&& other) noexcept {
    // The old name ends up in `taken`, which deletes it on return. The kind is swapped along with
    // it, since it selects the delete call. Assigning an object to itself gives it its name back.
    Object taken(std::move(other));
    std::swap(kind_, taken.kind_);
    std::swap(id_, taken.id_);
    return *this;
}

Object::~Object() {
    if (id_ == 0) return;
    switch (kind_) {
        case ObjectKind::Buffer: glDeleteBuffers(1, &id_); break;
        case ObjectKind::Texture: glDeleteTextures(1, &id_); break;
        case ObjectKind::Sampler: glDeleteSamplers(1, &id_); break;
        case ObjectKind::Framebuffer: glDeleteFramebuffers(1, &id_); break;
        case ObjectKind::VertexArray: glDeleteVertexArrays(1, &id_); break;
        case ObjectKind::Program: glDeleteProgram(id_); break;
    }
    --live_objects;
}

void Object::set_label(std::string_view label) const {
    if (!device().has_debug_labels) return;
    // The length is passed along, so the view needs no terminating zero. A label over the device's
    // limit would be an error and set nothing.
    label = label.substr(0, max_label_length);
    glObjectLabel(label_namespace(kind_), id_, static_cast<GLsizei>(label.size()), label.data());
}

std::size_t live_object_count() { return live_objects; }

}  // namespace kestrune::gpu
