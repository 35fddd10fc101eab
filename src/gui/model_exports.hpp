#pragma once

// Saving the inspection report and the raw data. Each has a dialog of its own, and describes the model that is loaded
// when that dialog returns. The document is made and written on a worker, since making it reads the model file again;
// every outcome but a cancelled dialog is logged when the worker is done.

namespace kestrune {

struct GuiState;

/// Opens no dialog while the last report is still being saved.
void request_inspection_report(GuiState& gui);

/// Opens no dialog for a model that has no raw data, or while the last raw data is still being saved.
void request_raw_data_export(GuiState& gui);

/// Starts writing the documents whose dialogs have returned a path, and logs those that are written.
void finish_model_exports(GuiState& gui);

}  // namespace kestrune
