#include "loaders/load_model.hpp"
#include "probe.hpp"

namespace kestrune::probe {

Counts counts_of(const RuntimeModel& model) {
    const auto& graphs = model.scene_graphs;
    return {model.vertex_count(), model.triangle_count(), graphs.empty() ? 0 : graphs.front().clips.size()};
}

Result<Counts> load_stage(const Request& request) { return counts_of(TRY(load_runtime_model(request.path))); }

}  // namespace kestrune::probe
