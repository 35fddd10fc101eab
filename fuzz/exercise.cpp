#include "fuzz/exercise.hpp"

#include "fuzz/invariants.hpp"
#include "loaders/load_model.hpp"
#include "scene/inspection_report.hpp"
#include "scene/playback.hpp"
#include "scene/skeleton.hpp"

namespace kestrune::fuzz {
namespace {

void play_each_clip(RuntimeSceneGraph& graph, const Mat4& model_matrix) {
    // The application plays one at a time, so it need not be quick to play thousands.
    constexpr std::size_t max_clips = 32;

    for (std::size_t clip = 0; clip < std::min(graph.clips.size(), max_clips); ++clip) {
        play_clip(graph, clip);
        advance_playback(graph, 0.4f * graph.clips[clip].duration);
    }
    for (std::size_t skin = 0; skin < graph.skins.size(); ++skin) compute_joint_matrices(graph, skin);
    collect_skeleton_line_points(graph, model_matrix);
    stop_playback(graph);
}

}  // namespace

Result<> exercise_model(const std::string& path) {
    // Instances may rightly fill the largest buffers that a GPU takes, which would be all the memory a fuzzer has.
    constexpr LoadOptions small_gpu{.max_buffer_size = 64 << 20};

    auto model = load_runtime_model(path, small_gpu);
    if (!model) return {};
    TRY(check_invariants(*model));

    for (auto& graph : model->scene_graphs) play_each_clip(graph, model->model_matrix);
    if (model->raw_json) (void)model->raw_json();
    inspection_report_json(build_inspection_report(model->inspection, path, model->diagnostic_mesh, WallTime()));
    return {};
}

}  // namespace kestrune::fuzz
