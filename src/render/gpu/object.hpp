#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

/// A thin layer over OpenGL 4.1, and the only code that calls it. Everything here belongs to the thread that holds the
/// context, and must be destroyed before the context is.
namespace kestrune::gpu {

enum class ObjectKind : std::uint8_t { Buffer, Texture, Sampler, Framebuffer, VertexArray, Program };

/// Owns one OpenGL name. A default or moved-from object owns none.
class Object {
public:
    Object() = default;
    explicit Object(ObjectKind kind);
    Object(Object&& other) noexcept;
    Object& operator=(Object&& other) noexcept;
    ~Object();

    std::uint32_t id() const { return id_; }

    /// Names the object in graphics debuggers. It must have been bound once.
    void set_label(std::string_view label) const;

private:
    ObjectKind kind_ = ObjectKind::Buffer;
    std::uint32_t id_ = 0;
};

/// How many OpenGL objects are alive; a leak shows as growth.
std::size_t live_object_count();

}  // namespace kestrune::gpu
