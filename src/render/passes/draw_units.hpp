#pragma once

#include "base/function.hpp"
#include "render/passes/scene.hpp"

namespace kestrune {

/// How one draw unit is drawn. `features` need not say whether it is skinned.
struct Look {
    Shader shader;
    ShaderFeatures features;
    MaterialParams params;
    /// Where `features` names maps.
    const GpuMaterial* material = nullptr;
    gpu::DrawState state;

    bool operator==(const Look&) const = default;
};

/// A unit's own material in physically based or unlit shading, without what the user has switched off. It is opaque or
/// masked: blending is for the caller to add.
Look material_look(const GpuModel& model, std::size_t unit, const Frame& frame);

/// The draw units that the user has not hidden.
std::vector<std::size_t> visible_units(const GpuModel& model, const ModelSwitches& switches);

/// Spreads one sequence of draws over several frames. Each frame goes through all of it and draws only what `take`
/// leaves, so the order, on which blending depends, is that of a single frame.
class DrawPortions {
public:
    /// `vertices` to a portion, a multiple of three.
    explicit DrawPortions(std::size_t vertices) : size_(vertices) {}

    /// The part of the sequence's next draw that falls into this portion.
    IndexRange take(IndexRange range);
    /// Ends a run through the sequence. False when that was the last portion.
    bool advance();

private:
    std::size_t size_;
    std::size_t start_ = 0;
    std::size_t position_ = 0;
};

/// Draws a model's units into a pass, changing no more between two of them than it must.
class UnitPainter {
public:
    /// `prepare` gives each program the uniforms that are the pass's own, and must outlive the painter. Without
    /// `portions`, everything is drawn.
    UnitPainter(gpu::Pass& pass, const Scene& scene, const GpuModel& model, const GpuPrimitives& primitives,
                FunctionRef<void()> prepare, DrawPortions* portions = nullptr);

    void draw(std::size_t unit, Look look);

private:
    void apply(const Look& look);

    gpu::Pass& pass_;
    const Scene& scene_;
    const GpuModel& model_;
    const GpuPrimitives& primitives_;
    FunctionRef<void()> prepare_;
    DrawPortions* portions_;
    std::optional<Look> applied_;
};

/// Draws units in one linear colour that no light changes.
void draw_plain(gpu::Pass& pass, const Scene& scene, const GpuModel& model, const GpuPrimitives& primitives,
                std::span<const std::size_t> units, Vec4 color, gpu::DrawState state);

}  // namespace kestrune
