/*
 * Bakes each environment on a thread of its own and uploads the result on the thread that asks for
 * it. start_bake puts a receiver in baking_, and poll or wait takes the result from it and hands
 * it to accept, which fills baked_. chosen_ is the preset last asked for and current_ the one to
 * show, which follows once the chosen one is baked.
 */
#include "render/ibl/environments.hpp"

#include "base/thread.hpp"
#include "image/decode.hpp"
#include "render/ibl/brdf_table.hpp"
#include "utils/logger.hpp"

namespace kestrune {
namespace {

gpu::Texture upload_cube(std::string_view label, std::uint32_t size, std::span<const PackedRadiance> levels) {
    const auto level_count = saturating_u32(levels.size());
    gpu::Texture cube({.label = label,
                       .size = gpu::Size(size),
                       .format = gpu::Format::Rgb9E5,
                       .shape = gpu::Shape::Cube,
                       .levels = level_count});
    for (std::uint32_t level = 0; level < level_count; ++level) cube.write_cube_level(level, bytes_of(levels[level]));
    return cube;
}

GpuEnvironment upload_environment(const BakedEnvironment& baked) {
    const gpu::TextureDescription panorama{.label = "IBL Panorama",
                                           .size = {baked.panorama_width, baked.panorama_height},
                                           .format = gpu::Format::Rgb9E5,
                                           .wrap = gpu::Wrap::Panorama};
    return {gpu::Texture(panorama, bytes_of(baked.panorama)),
            upload_cube("IBL Prefiltered Specular", specular_cube_size, baked.specular_levels),
            upload_cube("IBL Irradiance", irradiance_cube_size, {&baked.irradiance, 1})};
}

HdrImage decode_studio() { return decode_radiance(studio_environment_bytes()).value(); }

}  // namespace

// The preset must not be in baking_ yet, because emplace would keep the old receiver; bake makes
// sure of that through activate.
template <class MakePanorama>
void Environments::start_bake(std::size_t preset, MakePanorama make_panorama) {
    auto channel = make_channel<BakedEnvironment>();
    baking_.emplace(preset, std::move(channel.receiver));
    const auto started =
        spawn_thread("ibl-bake", [sender = std::move(channel.sender), make = std::move(make_panorama)] {
            sender.send(bake_environment(make()));
        });
    if (!started) log_warn("Environment bake thread failed to start: {}", started.error().message);
}

Environments::Environments() {
    // Begun before the table is computed, so that the two can run side by side.
    start_bake(studio_preset, decode_studio);
    brdf_table_ =
        gpu::Texture({.label = "IBL BRDF LUT", .size = gpu::Size(brdf_table_size), .format = gpu::Format::Rg16Float},
                     bytes_of(compute_brdf_table()));
}

Environments::~Environments() {
    for (auto& [preset, result] : baking_) result.receive();
}

// chosen_ changes even when the result is false. If 2 is chosen while it is being baked, and then
// 1, which is ready, current_ becomes 1 at once, and 2 is later stored without being shown.
bool Environments::activate(std::size_t preset) {
    chosen_ = preset;
    if (is_baked(preset)) current_ = preset;
    return is_baked(preset) || baking_.contains(preset);
}

void Environments::bake(std::size_t preset, HdrImage panorama) {
    if (activate(preset) || panorama.pixels.empty()) return;
    // The closure owns the image and is moved into the thread's function, so it outlasts the bake,
    // and returning a reference saves a copy.
    start_bake(preset, [image = std::move(panorama)]() -> const HdrImage& { return image; });
}

void Environments::poll() {
    for (auto entry = baking_.begin(); entry != baking_.end();) {
        const auto baked = entry->second.try_receive();
        const bool has_ended = baked || entry->second.is_closed();
        // A bake that failed leaves baking_ as well, so that bake can start the preset again.
        if (has_ended) accept(entry->first, baked);
        entry = has_ended ? baking_.erase(entry) : std::next(entry);
    }
}

void Environments::wait() {
    for (auto& [preset, result] : baking_) accept(preset, result.receive());
    baking_.clear();
}

void Environments::accept(std::size_t preset, const std::optional<BakedEnvironment>& baked) {
    if (!baked) return log_warn("Environment preset {} could not be baked", preset);
    baked_[preset] = upload_environment(*baked);
    if (preset == chosen_) current_ = preset;
}

const GpuEnvironment& Environments::environment(std::size_t preset) {
    // This waits for every bake under way, not just for this preset.
    if (!is_baked(preset)) wait();
    // Without an environment the scene is still drawn, by the directional light alone.
    return baked_[preset];
}

}  // namespace kestrune
