/*
 * Turns the animation stacks of an FBX document into clips. For each stack it gathers the layers'
 * curve nodes, settles the start that is passed to every curve read, and then goes through the
 * layers in order. Each curve node that drives a model adds one layer to the channel of its node
 * and property, which later layers find again. Once all layers are in, every channel is evaluated
 * at its merged key times. One expansion budget is drawn on throughout, and a failure to spend
 * from it ends the reading.
 */
#include "model-import/fbx/animation.hpp"

#include <algorithm>
#include <array>
#include <iterator>
#include <unordered_map>

#include "model-import/chunks.hpp"
#include "model-import/fbx/curve.hpp"
#include "model-import/fbx/properties.hpp"

namespace kestrune::fbx {
namespace {

constexpr std::array<std::string_view, 3> axis_properties = {"d|X", "d|Y", "d|Z"};
constexpr float key_merge_distance = 1e-6f;

/// An AnimationCurveNode that drives a part of a Model's transform.
struct CurveNode {
    // An index into the document's models, not an object id.
    std::size_t node;
    ChannelKind kind;
};

std::optional<ChannelKind> channel_kind(std::string_view property) {
    if (property == "Lcl Translation") return ChannelKind::Translation;
    if (property == "Lcl Rotation") return ChannelKind::Rotation;
    if (property == "Lcl Scaling") return ChannelKind::Scale;
    return std::nullopt;
}

// Takes the first connection that leads to a model's translation, rotation or scaling. A curve
// node that drives something else, such as a layer's weight, gives nothing.
std::optional<CurveNode> find_curve_node_target(const FbxDocumentIndex& index, ObjectId curve_node) {
    for (const auto& connection : index.connections_from(curve_node)) {
        const auto kind = channel_kind(connection.property);
        if (kind && connection.is_op && connection.parent->kind == "Model") {
            return CurveNode{index.model_index.at(connection.parent->id), *kind};
        }
    }
    return std::nullopt;
}

Vec3 saved_value(const FbxTransformProperties& model, ChannelKind kind) {
    return kind == ChannelKind::Translation ? model.translation
           : kind == ChannelKind::Rotation  ? model.rotation
                                            : model.scaling;
}

bool is_curve_input(const FbxConnection& connection) {
    return connection.is_op && connection.child->kind == "AnimationCurve";
}

// The search is paid for before the record is read, the keys once their number is known. A key is
// charged for a time, a value and two slopes, a `CurveKey`, and the `Vec4` sampled at its time;
// with 4-byte floats that is 44 bytes, so 1000 keys cost 44,000.
Result<std::optional<AnimationCurve>> read_budgeted_curve(const FbxNode& record, std::int64_t start,
                                                          ExpansionBudget& budget) {
    TRY(budget.spend(search_cost(record)));
    auto curve = read_fbx_curve(record, start);
    if (curve) TRY(budget.spend(curve->times.size() * (4 * sizeof(float) + sizeof(CurveKey) + sizeof(Vec4))));
    return curve;
}

/// A property's layers as they are gathered, with the key times of their curves.
struct ChannelBuilder {
    std::size_t node;
    AnimationTrack track;
    std::vector<float> key_times;
};

/// The clip's channels in the order in which the layers first animate their properties.
struct ChannelList {
    std::vector<ChannelBuilder> channels;
    std::unordered_map<std::uint64_t, std::size_t> by_target;

    // Finds the channel of a model's property or starts it from the model's saved value. Starting
    // one may move the others in memory, so the reference holds only until the next call.
    ChannelBuilder& of(const CurveNode& target, const FbxTransformProperties& model) {
        // There are three kinds, so no two targets share a key: rotation, kind 1, of node 5 gives
        // 16.
        const auto key = 3 * static_cast<std::uint64_t>(target.node) + static_cast<std::uint64_t>(target.kind);
        // The size is taken before the new channel is appended, which makes it that channel's
        // index.
        const auto [entry, is_new] = by_target.try_emplace(key, channels.size());
        if (is_new) {
            channels.push_back({target.node,
                                {.kind = target.kind,
                                 .turn_form = TurnForm::Angles,
                                 .order = model.rotation_order,
                                 .saved = Vec4(saved_value(model, target.kind), 0.0f)}});
        }
        return channels[entry->second];
    }
};

/// To each axis the first curve that the curve node has for it; nothing when it has none.
Result<std::optional<std::array<std::optional<AnimationCurve>, 3>>> read_axis_curves(
    std::span<const FbxConnection> inputs, std::int64_t start, ExpansionBudget& budget) {
    std::array<std::optional<AnimationCurve>, 3> found;
    for (const auto& connection : inputs) {
        if (!is_curve_input(connection)) continue;
        for (std::size_t axis = 0; axis < 3; ++axis) {
            // Only the start of the property name has to match. An axis stays open when its curve
            // could not be read, so a later input may still fill it.
            if (found[axis] || !connection.property.starts_with(axis_properties[axis])) continue;
            found[axis] = TRY(read_budgeted_curve(*connection.child->record, start, budget));
            break;
        }
    }
    // Without a single curve there is nothing to animate, and `add_channel` then leaves the
    // property out.
    if (std::ranges::none_of(found, [](const auto& curve) { return curve.has_value(); })) return std::nullopt;
    return found;
}

/// An axis without a curve holds the curve node's value, or else the saved value on the first layer and, above it,
/// the value that changes nothing.
Vec3 held_values(const FbxNode& curve_node, const ChannelBuilder& channel, const CurveLayer& layer) {
    // Scales that multiply are left unchanged by 1; added numbers and turns given as angles are
    // left unchanged by 0.
    const bool multiplies = channel.track.kind == ChannelKind::Scale && layer.scales_multiply;
    Vec3 held = layer.is_base ? Vec3(channel.track.saved) : Vec3(multiplies ? 1.0f : 0.0f);
    const auto table = read_properties70(curve_node);
    for (int axis = 0; axis < 3; ++axis) {
        held[axis] = static_cast<float>(table.number(axis_properties[axis]).value_or(held[axis]));
    }
    return held;
}

void add_layer(ChannelBuilder& channel, std::array<std::optional<AnimationCurve>, 3> found, Vec3 held,
               const CurveLayer& layer, float& duration) {
    // Copies the layer's weight and modes, which are shared by all properties that the layer
    // animates. The curves are then the property's own.
    auto& part = channel.track.layers.emplace_back(layer);
    // There is one curve to an axis even where nothing is animated, because `layer_value` joins
    // them by position: without a curve for y, z would slip into its place.
    part.curves.resize(3);
    for (std::size_t axis = 0; axis < 3; ++axis) {
        if (!found[axis]) {
            part.curves[axis] = still_curve(held[axis]);
            continue;
        }
        const auto& times = found[axis]->times;
        // The clip lasts until the latest last key among the curves of all its channels.
        duration = std::max(duration, times.back());
        // Baked takes key all three axes at the same times.
        if (axis == 0 || !found[axis - 1] || found[axis - 1]->times != times) {
            channel.key_times.insert(channel.key_times.end(), times.begin(), times.end());
        }
        part.curves[axis] = *std::move(found[axis]);
    }
}

// Gathers the times of all axes and layers into one rising list. Each time is compared with the
// last one kept, not the last one seen, so a long run of close times cannot collapse into one: of
// 0, 0.6 and 1.2 microseconds, 0 and 1.2 stay.
std::vector<float> merge_key_times(std::vector<float> all) {
    std::ranges::sort(all);
    std::vector<float> times;
    for (const float time : all) {
        if (times.empty() || time - times.back() >= key_merge_distance) times.push_back(time);
    }
    return times;
}

// Samples the finished track at every key time, so the values have all layers blended in, and
// keeps the track beside them for evaluation at other times. It moves the contents out of the
// builder, which must not be used afterwards.
ImportedAnimationChannel finish_channel(ChannelBuilder& builder) {
    auto track = std::make_shared<const AnimationTrack>(std::move(builder.track));
    ImportedAnimationChannel channel{builder.node, track->kind, merge_key_times(std::move(builder.key_times))};
    channel.values.reserve(channel.key_times.size());
    for (const float time : channel.key_times) channel.values.push_back(evaluate_track(*track, time));
    channel.track = std::move(track);
    return channel;
}

/// The layer's weight, still or animated through its "Weight" property, and its modes.
Result<CurveLayer> read_layer(const FbxObjectRecord& layer, bool is_base, const FbxDocumentIndex& index,
                              std::int64_t start, ExpansionBudget& budget) {
    TRY(budget.spend(search_cost(*layer.record)));
    const auto table = read_properties70(*layer.record);
    // A missing mode counts as 0, so a layer that says nothing is additive, combines rotations as
    // turns and multiplies scales.
    const auto code = [&](std::string_view name) { return table.number(name).value_or(0.0); };
    const auto blend = code("BlendMode");
    // The still weight, whole when the file gives none, stands unless a readable curve is found
    // below.
    CurveLayer settings{.weight = still_curve(static_cast<float>(table.number("Weight").value_or(100.0))),
                        .blend = blend == 0   ? LayerBlend::Additive
                                 : blend == 2 ? LayerBlend::OverridePassthrough
                                              : LayerBlend::Override,
                        .is_base = is_base,
                        .turns_by_layer = code("RotationAccumulationMode") == 0,
                        .scales_multiply = code("ScaleAccumulationMode") == 0};
    // The list is charged before it is walked, so that walking long lists counts against the
    // budget too.
    TRY(budget.spend(index.connections_to(layer.id).size_bytes()));
    for (const auto& link : index.connections_to(layer.id)) {
        if (!link.is_op || link.property != "Weight" || link.child->kind != "AnimationCurveNode") continue;
        TRY(budget.spend(index.connections_to(link.child->id).size_bytes()));
        for (const auto& input : index.connections_to(link.child->id)) {
            if (!is_curve_input(input)) continue;
            // The first curve that can be read wins; one that gives nothing is passed over.
            if (auto weight = TRY(read_budgeted_curve(*input.child->record, start, budget))) {
                settings.weight = *std::move(weight);
                return settings;
            }
        }
    }
    return settings;
}

Result<> add_channel(ChannelList& list, ImportedAnimation& clip, const FbxObjectRecord& curve_node,
                     const CurveLayer& layer, const FbxDocumentIndex& index, std::int64_t start,
                     ExpansionBudget& budget) {
    const auto inputs = index.connections_to(curve_node.id);
    TRY(budget.spend(inputs.size_bytes() + index.connections_from(curve_node.id).size_bytes()));
    const auto target = find_curve_node_target(index, curve_node.id);
    // A curve node without a model to drive, or without a curve, is left out and is no error.
    if (!target) return {};
    auto found = TRY(read_axis_curves(inputs, start, budget));
    if (!found) return {};

    TRY(budget.spend(search_cost(*curve_node.record)));
    // The channel has to exist before `held_values` is called, which reads its saved value and
    // kind.
    auto& channel = list.of(*target, index.models[target->node].transform);
    add_layer(channel, *std::move(found), held_values(*curve_node.record, channel, layer), layer, clip.duration);
    return {};
}

/// In ticks: the take's own start, or else its first key, so that a take that begins late does not stand still first.
Result<std::int64_t> find_take_start(const FbxObjectRecord& stack, const ObjectList& curve_nodes,
                                     const FbxDocumentIndex& index, ExpansionBudget& budget) {
    TRY(budget.spend(search_cost(*stack.record)));
    // A start given by the stack wins even when the first key comes earlier or later.
    if (const auto local_start = read_properties70(*stack.record).number("LocalStart")) {
        return saturating_cast<std::int64_t>(*local_start);
    }
    std::optional<std::int64_t> first_key;
    for (const auto* curve_node : curve_nodes) {
        const auto inputs = index.connections_to(curve_node->id);
        TRY(budget.spend(inputs.size_bytes() + index.connections_from(curve_node->id).size_bytes()));
        // Only curves that move a model count, so an early key on some other property does not
        // shift the start.
        if (!find_curve_node_target(index, curve_node->id)) continue;
        for (const auto& connection : inputs) {
            const auto time = is_curve_input(connection) ? first_key_time(*connection.child->record) : std::nullopt;
            if (time) first_key = std::min(first_key.value_or(*time), *time);
        }
    }
    // With no key at all the take starts at 0.
    return first_key.value_or(0);
}

Result<ImportedAnimation> read_clip(const FbxObjectRecord& stack, std::size_t position, const FbxDocumentIndex& index,
                                    ExpansionBudget& budget) {
    // The position counts from 0, so a first stack without a name becomes "Animation 0".
    ImportedAnimation clip{stack.name.empty() ? fmt::format("Animation {}", position) : stack.name};
    const auto layers = index.children_of(stack.id, {"AnimationLayer"});
    // Kept for each layer, so that the second pass need not search for them again. The joined list
    // serves only to find the start, which has to be known before any curve is read.
    std::vector<ObjectList> curve_nodes;
    ObjectList all_curve_nodes;
    for (const auto* layer : layers) {
        TRY(budget.spend(index.connections_to(layer->id).size_bytes()));
        curve_nodes.push_back(index.children_of(layer->id, {"AnimationCurveNode"}));
        std::ranges::copy(curve_nodes.back(), std::back_inserter(all_curve_nodes));
    }
    const auto start = TRY(find_take_start(stack, all_curve_nodes, index, budget));

    ChannelList list;
    for (std::size_t i = 0; i < layers.size(); ++i) {
        // The first layer is the base: its value replaces the saved one, whatever its weight and
        // mode.
        const auto layer = TRY(read_layer(*layers[i], i == 0, index, start, budget));
        for (const auto* curve_node : curve_nodes[i]) {
            TRY(add_channel(list, clip, *curve_node, layer, index, start, budget));
        }
    }
    // This has to wait for the last layer, since any layer may add to any channel and finishing a
    // channel empties its builder.
    for (auto& channel : list.channels) clip.channels.push_back(finish_channel(channel));
    clip.channel_count = saturating_u32(clip.channels.size());
    return clip;
}

}  // namespace

// Each stack is a task of its own, and the clips come back in the order of the stacks. The tasks
// all draw on the same budget, so what one clip spends is no longer there for the others.
Result<std::vector<ImportedAnimation>> read_fbx_animation(const FbxDocumentIndex& index, ExpansionBudget& budget) {
    const auto stacks = index.objects_of({"AnimationStack"});
    return read_chunks<ImportedAnimation>(stacks.size(),
                                          [&](std::size_t i) { return read_clip(*stacks[i], i, index, budget); });
}

}  // namespace kestrune::fbx
