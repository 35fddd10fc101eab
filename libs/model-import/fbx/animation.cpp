#include "model-import/fbx/animation.hpp"

#include <algorithm>
#include <array>
#include <iterator>

#include "model-import/chunks.hpp"
#include "model-import/fbx/curve.hpp"
#include "model-import/fbx/properties.hpp"

namespace kestrune::fbx {
namespace {

constexpr std::array<std::string_view, 3> axis_properties = {"d|X", "d|Y", "d|Z"};
constexpr float key_merge_distance = 1e-6f;

/// An AnimationCurveNode that drives a part of a Model's transform.
struct CurveNode {
    std::size_t node;
    ChannelKind kind;
    std::vector<FbxCurve> curves;
    /// For X, Y and Z, a position in `curves`.
    std::array<std::optional<std::size_t>, 3> axis_curves;
    /// What an axis without a curve stays at.
    Vec3 still_value;
};

std::optional<ChannelKind> channel_kind(std::string_view property) {
    if (property == "Lcl Translation") return ChannelKind::Translation;
    if (property == "Lcl Rotation") return ChannelKind::Rotation;
    if (property == "Lcl Scaling") return ChannelKind::Scale;
    return std::nullopt;
}

std::optional<CurveNode> find_curve_node_target(const FbxDocumentIndex& index, ObjectId curve_node) {
    for (const auto& connection : index.connections_from(curve_node)) {
        const auto kind = channel_kind(connection.property);
        if (kind && connection.is_op && connection.parent->kind == "Model") {
            return CurveNode{index.model_index.at(connection.parent->id), *kind};
        }
    }
    return std::nullopt;
}

Vec3 read_still_value(const FbxNode& curve_node, const FbxTransformProperties& model, ChannelKind kind) {
    Vec3 value = kind == ChannelKind::Translation ? model.translation
                 : kind == ChannelKind::Rotation  ? model.rotation
                                                  : model.scaling;
    const auto table = read_properties70(curve_node);
    for (int axis = 0; axis < 3; ++axis) {
        value[axis] = static_cast<float>(table.number(axis_properties[axis]).value_or(value[axis]));
    }
    return value;
}

bool is_curve_input(const FbxConnection& connection) {
    return connection.is_op && connection.child->kind == "AnimationCurve";
}

Result<> read_curves(CurveNode& target, std::span<const FbxConnection> connections, std::int64_t start,
                     ExpansionBudget& budget) {
    for (const auto& connection : connections) {
        if (!is_curve_input(connection)) continue;
        TRY(budget.spend(search_cost(*connection.child->record)));
        auto curve = read_fbx_curve(*connection.child->record, start);
        if (!curve) continue;
        TRY(budget.spend(curve->times.size() * (sizeof(float) + sizeof(Vec4))));
        for (std::size_t axis = 0; axis < 3; ++axis) {
            if (!target.axis_curves[axis] && connection.property.starts_with(axis_properties[axis])) {
                target.axis_curves[axis] = target.curves.size();
            }
        }
        target.curves.push_back(*std::move(curve));
    }
    return {};
}

std::vector<float> merge_key_times(const std::vector<FbxCurve>& curves) {
    std::vector<float> all;
    for (const auto& curve : curves) {
        // Baked takes key all three axes at the same times.
        if (curve.times != all) all.insert(all.end(), curve.times.begin(), curve.times.end());
    }
    std::ranges::sort(all);
    std::vector<float> times;
    for (const float time : all) {
        if (times.empty() || time - times.back() >= key_merge_distance) times.push_back(time);
    }
    return times;
}

ImportedAnimationChannel sample_channel(const CurveNode& source, RotationOrder order) {
    ImportedAnimationChannel channel{source.node, source.kind, merge_key_times(source.curves)};
    channel.values.reserve(channel.key_times.size());
    for (const float time : channel.key_times) {
        Vec3 value = source.still_value;
        for (int axis = 0; axis < 3; ++axis) {
            if (const auto curve = source.axis_curves[axis]) value[axis] = eval_fbx_bezier(source.curves[*curve], time);
        }
        channel.values.push_back(source.kind == ChannelKind::Rotation ? quat_to_xyzw(fbx_euler_to_quat(value, order))
                                                                      : Vec4(value, 0.0f));
    }
    return channel;
}

Result<> add_channel(ImportedAnimation& clip, const FbxObjectRecord& curve_node, const FbxDocumentIndex& index,
                     std::int64_t start, ExpansionBudget& budget) {
    const auto inputs = index.connections_to(curve_node.id);
    TRY(budget.spend(inputs.size_bytes() + index.connections_from(curve_node.id).size_bytes()));
    auto source = find_curve_node_target(index, curve_node.id);
    if (!source) return {};
    TRY(read_curves(*source, inputs, start, budget));
    if (source->curves.empty()) return {};

    TRY(budget.spend(search_cost(*curve_node.record)));
    const auto& model = index.models[source->node].transform;
    source->still_value = read_still_value(*curve_node.record, model, source->kind);
    clip.channels.push_back(sample_channel(*source, model.rotation_order));
    for (const auto& curve : source->curves) clip.duration = std::max(clip.duration, curve.times.back());
    return {};
}

/// In ticks: the take's own start, or else its first key, so that a take that begins late does not stand still first.
Result<std::int64_t> find_take_start(const FbxObjectRecord& stack, const ObjectList& curve_nodes,
                                     const FbxDocumentIndex& index, ExpansionBudget& budget) {
    TRY(budget.spend(search_cost(*stack.record)));
    if (const auto local_start = read_properties70(*stack.record).number("LocalStart")) {
        return saturating_cast<std::int64_t>(*local_start);
    }
    std::optional<std::int64_t> first_key;
    for (const auto* curve_node : curve_nodes) {
        const auto inputs = index.connections_to(curve_node->id);
        TRY(budget.spend(inputs.size_bytes() + index.connections_from(curve_node->id).size_bytes()));
        if (!find_curve_node_target(index, curve_node->id)) continue;
        for (const auto& connection : inputs) {
            const auto time = is_curve_input(connection) ? first_key_time(*connection.child->record) : std::nullopt;
            if (time) first_key = std::min(first_key.value_or(*time), *time);
        }
    }
    return first_key.value_or(0);
}

Result<ImportedAnimation> read_clip(const FbxObjectRecord& stack, std::size_t position, const FbxDocumentIndex& index,
                                    ExpansionBudget& budget) {
    ImportedAnimation clip{stack.name.empty() ? fmt::format("Animation {}", position) : stack.name};
    ObjectList curve_nodes;
    for (const auto* layer : index.children_of(stack.id, {"AnimationLayer"})) {
        TRY(budget.spend(index.connections_to(layer->id).size_bytes()));
        std::ranges::copy(index.children_of(layer->id, {"AnimationCurveNode"}), std::back_inserter(curve_nodes));
    }
    const auto start = TRY(find_take_start(stack, curve_nodes, index, budget));
    for (const auto* curve_node : curve_nodes) TRY(add_channel(clip, *curve_node, index, start, budget));
    clip.channel_count = saturating_u32(clip.channels.size());
    return clip;
}

}  // namespace

Result<std::vector<ImportedAnimation>> read_fbx_animation(const FbxDocumentIndex& index, ExpansionBudget& budget) {
    const auto stacks = index.objects_of({"AnimationStack"});
    return read_chunks<ImportedAnimation>(stacks.size(),
                                          [&](std::size_t i) { return read_clip(*stacks[i], i, index, budget); });
}

}  // namespace kestrune::fbx
