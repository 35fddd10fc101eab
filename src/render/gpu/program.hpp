#pragma once

#include <optional>
#include <string>
#include <vector>

#include "render/gpu/object.hpp"

namespace kestrune::gpu {

/// A linked vertex and fragment shader. Its uniforms, samplers and uniform blocks are reached by name through a `Pass`.
class Program {
public:
    Program() = default;
    /// The sources are GLSL 4.10 without the version line. One that does not build is logged, and draws nothing.
    Program(std::string_view label, std::string_view vertex_source, std::string_view fragment_source);

    /// The location of a uniform, the texture unit of a sampler or the binding point of a block. Nothing when the
    /// compiler found no use for it.
    std::optional<std::uint32_t> slot(std::string_view name) const;

    std::uint32_t id() const { return object_.id(); }

private:
    struct Slot {
        std::string name;
        std::uint32_t index = 0;
    };

    void assign_uniform_slots();
    void assign_block_slots();

    Object object_;
    std::vector<Slot> slots_;
};

}  // namespace kestrune::gpu
