/*
 * Turns the skins and clips of a glTF document into graphs that can be played, and tells for each
 * node which palette entry moves it. Every node first gets one parent and a depth, then the clips'
 * channels are filed by the node that they move, and from these tables one graph is cut for each
 * skin and one more for animated nodes that are no joints. Anchors are looked up by document node,
 * while parents, joints and channel targets inside a graph are positions in that graph's own node
 * list. All graphs draw on one byte budget.
 */
#include "loaders/gltf/rig.hpp"

#include <algorithm>
#include <glm/gtc/quaternion.hpp>
#include <unordered_map>
#include <unordered_set>

#include "base/decompose.hpp"
#include "base/graph_walk.hpp"
#include "loaders/gltf/animation.hpp"
#include "model-import/gltf/accessor.hpp"

namespace kestrune::gltf {
namespace {

/// A node's place in a tree that holds every node once, whatever cycles and shared children the file has.
struct Lineage {
    Link parent;
    // Greater than the parent's depth, which lets a sort by depth put parents before their
    // children.
    std::size_t depth;
};

/// The scene's roots, then those of the trees outside the scene, then whatever only a cycle leads to.
std::vector<std::size_t> possible_roots(const Document& document) {
    // A node may be listed several times, since trace_lineages keeps only its first visit. The
    // last loop lists every node, so that none is left without a lineage.
    auto roots = document.roots;
    for (const auto node : parentless_nodes(document.nodes)) roots.push_back(node);
    for (std::size_t node = 0; node < document.nodes.size(); ++node) roots.push_back(node);
    return roots;
}

Result<std::vector<Lineage>> trace_lineages(const Document& document) {
    std::vector<Lineage> lineages(document.nodes.size());
    std::vector<bool> seen(document.nodes.size());
    const auto children = [&](std::size_t node) -> const auto& { return document.nodes[node].children; };
    const auto visit = [&](WalkStep step, Link parent) -> std::optional<Link> {
        // The first visit settles a node's parent. Turning later ones away ends cycles and gives a
        // shared child to one parent only.
        if (seen[step.node]) return std::nullopt;
        seen[step.node] = true;
        lineages[step.node] = {parent, step.depth};
        return Link(step.node);
    };
    TRY(walk_graph(lineages.size(), possible_roots(document), Link(), children, visit));
    return lineages;
}

// The parent is a position in the graph that is being built, not a node of the document. A matrix,
// where the node has one, takes the place of its separate translation, rotation and scale.
SceneNode scene_node(const Node& source, Link parent) {
    constexpr int mirrored_axis = 2;
    const auto [translation, rotation, scale] = source.matrix ? decompose_trs(*source.matrix, mirrored_axis)
                                                              : Trs{source.translation, source.rotation, source.scale};
    return {.name = source.name.value_or("<node>"), .parent = parent, .pose = {translation, rotation, scale}};
}

/// Cuts graphs out of a document.
class GraphBuilder {
public:
    // The builder keeps a reference to the source's document, so the source must outlive it. The
    // channel table is sized from the member that holds the lineages, which is declared earlier
    // and so is filled by then; the parameter has already been moved from.
    GraphBuilder(const GltfSource& source, std::vector<Lineage> lineages, std::vector<AnimationClip> clips)
        : document_(source.document),
          max_bytes_(max_animation_bytes(source)),
          lineages_(std::move(lineages)),
          clips_(std::move(clips)),
          channels_(lineages_.size()) {
        for (std::size_t clip = 0; clip < clips_.size(); ++clip) {
            // The channels are taken out of their clip, so what stays behind is a light template
            // that each graph copies. Each channel's target must be a node of the document, as it
            // indexes the table.
            for (auto& channel : std::exchange(clips_[clip].channels, {})) {
                auto& of_node = channels_[channel.target_node];
                of_node.push_back({clip, std::move(channel)});
            }
        }
    }

    bool is_animated(std::size_t node) const { return !channels_[node].empty(); }

    /// The skins name nodes of the document.
    Result<RuntimeSceneGraph> build(std::vector<RuntimeSkin> skins) {
        std::vector<std::size_t> joints;
        std::uint64_t matrix_bytes = 0;
        for (const auto& skin : skins) {
            joints.insert(joints.end(), skin.joints.begin(), skin.joints.end());
            matrix_bytes += skin.inverse_bind_matrices.size() * sizeof(Mat4);
        }
        const auto members = sort_nodes_by_depth(with_ancestors(joints));
        // The sum runs on over all calls, because a channel whose node is in two graphs is copied
        // into both. It is checked before the nodes and clips of this graph are copied.
        spent_bytes_ += graph_size(members) + matrix_bytes;
        if (spent_bytes_ > max_bytes_) return fail("GLTF skins and animations are too large to play");

        std::unordered_map<std::size_t, std::size_t> positions;
        std::vector<SceneNode> nodes;
        for (const auto member : members) {
            const auto parent = lineages_[member].parent;
            positions[member] = nodes.size();
            // The parent already has its position: with_ancestors put it among the members, and
            // the sort by depth put it earlier.
            nodes.push_back(scene_node(document_.nodes[member], parent ? Link(positions.at(*parent)) : std::nullopt));
        }
        for (auto& skin : skins) {
            // From here on the skins name positions in this graph. The order of the joints stays,
            // so each still matches its inverse bind matrix.
            for (auto& joint : skin.joints) joint = positions.at(joint);
        }
        return build_runtime_scene_graph(std::move(nodes), std::move(skins), collect_gltf_clips(members));
    }

private:
    struct ClipChannel {
        std::size_t clip;
        AnimationChannel channel;
    };

    // The climb from a node stops at one already found, as that one's ancestors are in the set
    // too. With 0 the parent of 1 and 1 of 2, starting from 2 adds 2, 1 and 0, and starting from 1
    // then adds nothing.
    std::vector<std::size_t> with_ancestors(std::span<const std::size_t> nodes) const {
        std::unordered_set<std::size_t> found;
        for (Link node : nodes) {
            while (node && found.insert(*node).second) node = lineages_[*node].parent;
        }
        return {found.begin(), found.end()};
    }

    std::vector<std::size_t> sort_nodes_by_depth(std::vector<std::size_t> nodes) const {
        // Nodes of equal depth go by index, so the result does not hang on the order of the hash
        // set.
        std::ranges::sort(nodes, {}, [&](std::size_t node) { return std::pair(lineages_[node].depth, node); });
        return nodes;
    }

    std::uint64_t graph_size(std::span<const std::size_t> members) const {
        std::uint64_t bytes = 0;
        for (const auto& clip : clips_) bytes += sizeof clip + clip.name.size();
        for (const auto member : members) {
            const auto& name = document_.nodes[member].name;
            bytes += sizeof(SceneNode) + sizeof(Mat4) + (name ? name->size() : 0);
            for (const auto& [clip, channel] : channels_[member]) bytes += size_in_memory(channel);
        }
        return bytes;
    }

    /// A clip that moves none of the members has no duration, so it cannot be started on their graph.
    std::vector<AnimationClip> collect_gltf_clips(std::span<const std::size_t> members) const {
        // Every graph gets all the clips in the same order, so a clip has the same index in each
        // of them.
        auto clips = clips_;
        for (std::size_t position = 0; position < members.size(); ++position) {
            for (const auto& [clip, channel] : channels_[members[position]]) {
                // Only the copy is aimed at the position in this graph. The stored channel keeps
                // its document node for the next graph.
                clips[clip].channels.emplace_back(channel).target_node = position;
            }
        }
        for (auto& clip : clips) {
            if (clip.channels.empty()) clip.duration = 0.0f;
        }
        return clips;
    }

    const Document& document_;
    std::uint64_t max_bytes_;
    std::vector<Lineage> lineages_;
    /// Without their channels, which are kept by the node that they move.
    std::vector<AnimationClip> clips_;
    // Indexed by document node.
    std::vector<std::vector<ClipChannel>> channels_;
    std::uint64_t spent_bytes_ = 0;
};

RuntimeSkin read_skin(const GltfSource& source, const Skin& skin) {
    const auto matrices = read_matrices(source, skin.inverse_bind_matrices);
    // Without matrices each joint gets the identity, so that both lists have the same length.
    if (!matrices) return {skin.joints, std::vector(skin.joints.size(), identity_matrix)};
    return {skin.joints, {matrices->begin(), matrices->end()}};
}

/// The first skin that has a node in its palette anchors it.
void anchor_joints(Rig& rig, std::size_t graph_index, const Skin& skin) {
    // The graph must have been built from this same skin. Its joints are positions in the graph
    // and the skin's are document nodes, but both are in one order, so one index serves for both.
    auto& graph = rig.graphs[graph_index];
    const auto& [joints, inverse_bind_matrices] = graph.skins.front();
    for (const auto joint : joints) graph.nodes[joint].is_joint = true;

    const auto palette_size = std::min({joints.size(), inverse_bind_matrices.size(), max_skin_joints});
    for (std::uint32_t joint = 0; joint < palette_size; ++joint) {
        auto& anchor = rig.anchors[skin.joints[joint]];
        // Undoing the inverse bind matrix cancels it when the palette entry is applied, which
        // leaves the joint's own movement. If that matrix shifts by -5, the anchor shifts by +5
        // first.
        if (!anchor) anchor = {graph_index, 0, joint, glm::inverse(inverse_bind_matrices[joint])};
    }
}

}  // namespace

Result<Rig> import_gltf_animations(const GltfSource& source) {
    const auto& document = source.document;
    auto lineages = TRY(trace_lineages(document));
    auto clips = TRY(read_gltf_clips(source));
    GraphBuilder builder(source, std::move(lineages), std::move(clips));

    Rig rig;
    rig.anchors.resize(document.nodes.size());
    std::vector<bool> is_joint(document.nodes.size());
    for (const auto& skin : document.skins) {
        rig.graphs.push_back(TRY(builder.build({read_skin(source, skin)})));
        anchor_joints(rig, rig.graphs.size() - 1, skin);
        for (const auto joint : skin.joints) is_joint[joint] = true;
    }

    // Each animated node is a joint that stands where the node does, so one palette moves many of them.
    std::vector<RuntimeSkin> palettes;
    for (std::size_t node = 0; node < document.nodes.size(); ++node) {
        if (is_joint[node] || !builder.is_animated(node)) continue;
        if (palettes.empty() || palettes.back().joints.size() == max_skin_joints) palettes.emplace_back();
        auto& [joints, inverse_bind_matrices] = palettes.back();
        // This names the graph that is added after the loop, so no other graph may be added in
        // between. The joint's number is the palette's size before the node joins it: the first
        // node of a new palette is joint 0.
        rig.anchors[node] = {rig.graphs.size(), palettes.size() - 1, saturating_u32(joints.size()), identity_matrix};
        joints.push_back(node);
        inverse_bind_matrices.push_back(identity_matrix);
    }
    if (!palettes.empty()) rig.graphs.push_back(TRY(builder.build(std::move(palettes))));
    return rig;
}

}  // namespace kestrune::gltf
