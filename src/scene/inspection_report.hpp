#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/time.hpp"
#include "model-import/inspection/mesh_diagnostic.hpp"
#include "scene/model_inspection.hpp"

namespace kestrune {

/// What the user can save about the loaded model.
struct InspectionReport {
    struct FileFacts {
        std::string path;
        /// "unknown" when the path ends in no name, or in one that is not UTF-8.
        std::string file_name;
        /// In the case in which it stands. Empty when there is none, or it is not UTF-8.
        std::string extension;
    };

    FileFacts file;
    ModelFacts facts;
    std::vector<MaterialSummary> materials;
    std::optional<MeshDiagnostic> mesh_diagnostic;
    /// In local time.
    std::string generated_at;
};

/// Makes the diagnostic mesh, when there is one, and diagnoses it.
InspectionReport build_inspection_report(const ModelInspection& inspection, std::string_view model_path,
                                         const OnDemand<std::optional<DiagnosticMesh>>& diagnostic_mesh, WallTime now);

std::string inspection_report_json(const InspectionReport& report);

}  // namespace kestrune
