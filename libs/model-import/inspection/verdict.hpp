#pragma once

#include "model-import/inspection/mesh_diagnostic.hpp"

namespace kestrune::inspection {

/// Fills in the summary and the status of a diagnostic whose statistics are complete.
void add_verdict(MeshDiagnostic& diagnostic);

}  // namespace kestrune::inspection
