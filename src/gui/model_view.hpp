#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "render/frame.hpp"
#include "scene/model_inspection.hpp"
#include "scene/runtime_scene_graph.hpp"
#include "scene/uv_layout.hpp"

namespace kestrune {

/// What the interface knows of the displayed model.
struct ModelView {
    /// Set when a load starts, and kept when it fails. The system's bytes, which need not be UTF-8.
    std::optional<std::string> current_model_path;
    /// Null while no model is loaded.
    std::shared_ptr<const ModelInspection> model_inspection;
    /// Grows with every installed model, so that what was derived from the last one can be dropped.
    std::uint64_t model_revision = 0;

    ModelSwitches switches;
    /// The selected draw units.
    std::optional<std::vector<std::size_t>> selection;
    /// The material of each draw unit.
    std::vector<std::size_t> draw_unit_meshes;
    bool show_skeleton = false;

    OnDemand<UvLayout> uv_layout;
    OnDemand<std::optional<DiagnosticMesh>> diagnostic_mesh;
    OnDemand<Result<std::string>> raw_data_text;
};

/// Makes `inspection` what the panels show, with every switch at its default and nothing selected.
void install_model_inspection(ModelView& model, std::shared_ptr<const ModelInspection> inspection);

/// One more than the largest draw unit named anywhere in the trees; 0 when they name none.
std::size_t max_hierarchy_index(const std::vector<HierarchyNode>& roots);

/// A copy of the model's playback, renewed by every update. The controls also write what they change into it, so that
/// it shows in the same frame.
struct PlaybackView {
    /// Of the clips that can be played.
    std::vector<std::string> clip_names;
    PlaybackState state = PlaybackState::Stopped;
    /// The clip that `state` is about.
    std::size_t clip = 0;
    /// The clip that the play button starts.
    std::size_t selected_clip = 0;
    float time = 0;
    float duration = 0;
    float speed = 1;
    bool looping = true;
};

/// Also true for a model whose clips are only known, and cannot be played.
bool has_animation(const ModelView& model, const PlaybackView& playback);

}  // namespace kestrune
