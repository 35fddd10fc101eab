#pragma once

// Saving the inspection report and the raw data. Each has a dialog of its own, and describes the model that is loaded
// when that dialog returns. Every outcome but a cancelled dialog is logged.

namespace kestrune {

struct GuiState;

void request_inspection_report(GuiState& gui);

/// Opens no dialog for a model that has no raw data.
void request_raw_data_export(GuiState& gui);

/// Writes the documents whose dialogs have returned a path.
void finish_model_exports(GuiState& gui);

}  // namespace kestrune
