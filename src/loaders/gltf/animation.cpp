/*
 * Reads a glTF document's animations into clips. The keys of all animations are first added up
 * from their counts, and a document over the limit is refused before any key is read. After that
 * each channel goes through the same path: key times, values widened to four components, tangents
 * split off for a cubic spline, and `key_channel` to join them. Channels that give nothing are
 * left out, and the clip lives on without them.
 */
#include "loaders/gltf/animation.hpp"

#include <algorithm>

#include "model-import/gltf/accessor.hpp"

namespace kestrune::gltf {
namespace {

/// Everything in the channel's output accessor, or nothing for morph weights and for what cannot be read.
std::vector<Vec4> read_gltf_animation_sampler(const GltfSource& source, const Channel& channel) {
    std::vector<Vec4> values;
    if (channel.path == TargetPath::Rotation) {
        // Rotations fill all four components; translations and scales leave the last at 0.
        if (const auto rotations = read_rotations(source, channel.output))
            values.assign(rotations->begin(), rotations->end());
    } else if (channel.path != TargetPath::Other) {
        for (const Vec3 vector : read_vectors(source, channel.output).value_or(Bulk<Vec3>()))
            values.emplace_back(vector, 0.0f);
    }
    return values;
}

/// A spline stores every value between its in-tangent and its out-tangent; the tangents keep their order.
std::vector<Vec4> take_spline_tangents(std::vector<Vec4>& values) {
    // Rounds down, so an incomplete last key is dropped: 7 values make 2 keys.
    const std::size_t keys = values.size() / 3;
    std::vector<Vec4> tangents(2 * keys);
    for (std::size_t key = 0; key < keys; ++key) {
        tangents[2 * key] = values[3 * key];
        tangents[2 * key + 1] = values[3 * key + 2];
        // Works in place because the write never passes what is still to be read: key 1 reads
        // slots 3 to 5 and writes slot 1. It must follow the copy of the in-tangent, since key 0
        // overwrites slot 0. From {a0, v0, b0, a1, v1, b1} come the values {v0, v1} and the
        // tangents {a0, b0, a1, b1}.
        values[key] = values[3 * key + 1];
    }
    values.resize(keys);
    return tangents;
}

/// A cubic spline is the Bezier whose handles lie a third of the way along its tangents.
CurveInterpolation curve_interpolation(Interpolation interpolation) {
    switch (interpolation) {
        case Interpolation::Step: return CurveInterpolation::Constant;
        case Interpolation::CubicSpline: return CurveInterpolation::Bezier;
        case Interpolation::Linear: break;
    }
    return CurveInterpolation::Linear;
}

ChannelKind channel_kind(TargetPath path) {
    if (path == TargetPath::Translation) return ChannelKind::Translation;
    // `Other` comes out as a scale too, but `read_gltf_animation_sampler` gives such a channel no
    // values.
    return path == TargetPath::Rotation ? ChannelKind::Rotation : ChannelKind::Scale;
}

std::optional<AnimationChannel> read_channel(const GltfSource& source, const Channel& channel,
                                             std::span<const float> times) {
    if (!channel.node) return std::nullopt;
    auto values = read_gltf_animation_sampler(source, channel);
    const bool is_spline = channel.interpolation == Interpolation::CubicSpline;
    // Also shrinks `values` to one per key, so it has to run before they are passed on beside
    // `times`.
    const auto tangents = is_spline ? take_spline_tangents(values) : std::vector<Vec4>();
    return key_channel(channel_kind(channel.path), *channel.node, times, values,
                       curve_interpolation(channel.interpolation), tangents);
}

AnimationClip read_gltf_clip(const GltfSource& source, std::size_t index) {
    const auto& animation = source.document.animations[index];
    // An animation without a name is called after its index, counted from 0.
    AnimationClip clip{.name = animation.name.value_or(fmt::format("Animation {}", index))};
    for (const auto& channel : animation.channels) {
        const auto times = read_key_times(source, channel.input);
        if (!times || times->empty()) continue;
        // The last key counts as the latest. A channel stretches the clip even if it is then left
        // out: with a translation that ends at 2.0 and morph weights that end at 3.5, the clip
        // lasts 3.5.
        if (std::isfinite(times->back())) clip.duration = std::max(clip.duration, times->back());
        if (auto read = read_channel(source, channel, *times)) clip.channels.push_back(*std::move(read));
    }
    return clip;
}

std::uint64_t key_bytes(const GltfSource& source, const Animation& animation) {
    std::uint64_t bytes = 0;
    for (const auto& channel : animation.channels) {
        // Counted for each channel, even where several name one accessor, because each channel
        // reads a copy of its own. Sizes are those after reading: with a `Vec4` of 16 bytes, 1000
        // keys of a translation take 4000 + 16000 bytes.
        bytes += readable_count(source, channel.input) * sizeof(float);
        if (channel.path != TargetPath::Other) bytes += readable_count(source, channel.output) * sizeof(Vec4);
    }
    return bytes;
}

}  // namespace

std::uint64_t size_in_memory(const AnimationChannel& channel) {
    // The track is read without a check, so the channel must have one.
    std::uint64_t bytes = sizeof channel + sizeof *channel.track;
    for (const auto& layer : channel.track->layers) {
        for (const auto& curve : layer.curves) {
            bytes += sizeof curve + (curve.times.size() + curve.values.size() + curve.slopes.size()) * sizeof(float) +
                     curve.keys.size() * sizeof(CurveKey);
        }
    }
    return bytes;
}

std::uint64_t max_animation_bytes(const GltfSource& source) {
    constexpr std::uint64_t free_bytes = 256 << 20, largest_ratio = 256, ceiling = std::uint64_t{2} << 30;
    // A document of 1 MiB may take 256 + 256 = 512 MiB, and from 7 MiB on the ceiling of 2 GiB
    // holds. The ceiling is shifted in 64 bits because 2 << 30 does not fit a 32-bit int.
    return std::min(free_bytes + largest_ratio * stored_size(source), ceiling);
}

Result<std::vector<AnimationClip>> read_gltf_clips(const GltfSource& source) {
    const auto& animations = source.document.animations;
    std::uint64_t bytes = 0;
    // Summed over all animations, so that many small ones cannot pass the limit together.
    for (const auto& animation : animations) bytes += key_bytes(source, animation);
    if (bytes > max_animation_bytes(source)) return fail("GLTF animations are too large to play");

    std::vector<AnimationClip> clips;
    for (std::size_t i = 0; i < animations.size(); ++i) clips.push_back(read_gltf_clip(source, i));
    return clips;
}

}  // namespace kestrune::gltf
