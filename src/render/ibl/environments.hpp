#pragma once

#include <map>

#include "base/channel.hpp"
#include "render/artwork.hpp"
#include "render/gpu/texture.hpp"
#include "render/ibl/bake.hpp"

namespace kestrune {

/// A baked environment on the device.
struct GpuEnvironment {
    gpu::Texture panorama;
    gpu::Texture specular;
    gpu::Texture irradiance;
};

/// The baked lighting environments by preset, and the bakes under way. It starts with the built-in studio.
class Environments {
public:
    Environments();
    /// Waits for the workers, which take a fraction of a second.
    ~Environments();

    /// Chooses a preset that is baked or being baked. Otherwise false, and an earlier choice that is still being baked
    /// is given up.
    bool activate(std::size_t preset);
    /// Chooses a preset, and bakes the panorama for it unless there is one already.
    void bake(std::size_t preset, HdrImage panorama);

    /// Uploads the bakes that have finished.
    void poll();
    void wait();

    bool is_baked(std::size_t preset) const { return baked_.contains(preset); }
    bool is_baking() const { return !baking_.empty(); }
    /// The chosen preset, or the one before it while it is being baked.
    std::size_t current_preset() const { return current_; }

    /// Waits for a preset that is still being baked, as the studio is in the program's first moments.
    const GpuEnvironment& environment(std::size_t preset);

    const gpu::Texture& brdf_table() const { return brdf_table_; }

private:
    template <class MakePanorama>
    void start_bake(std::size_t preset, MakePanorama make_panorama);
    void accept(std::size_t preset, const std::optional<BakedEnvironment>& baked);

    std::map<std::size_t, GpuEnvironment> baked_;
    std::map<std::size_t, Receiver<BakedEnvironment>> baking_;
    std::size_t chosen_ = studio_preset;
    std::size_t current_ = studio_preset;
    gpu::Texture brdf_table_;
};

}  // namespace kestrune
