#pragma once

#include <optional>
#include <string>
#include <vector>

#include "config/app_config.hpp"
#include "framework/context.hpp"
#include "framework/pending.hpp"
#include "framework/sdl_bridge.hpp"
#include "gui/drawers.hpp"
#include "gui/model_view.hpp"
#include "gui/panels/feedback_form.hpp"
#include "gui/panels/generate_panel.hpp"
#include "gui/panels/library_view.hpp"
#include "gui/panels/model_info_panel.hpp"
#include "gui/panels/settings_panel.hpp"
#include "gui/panels/uv_editor_panel.hpp"
#include "gui/shared/floating_window.hpp"
#include "gui/shared/rail_glyphs.hpp"
#include "gui/ui_action.hpp"
#include "gui/window_widening.hpp"
#include "infra/platform/platform.hpp"
#include "model/library_actions.hpp"
#include "online/environment_preset.hpp"
#include "online/updater.hpp"
#include "render/interface_renderer.hpp"
#include "utils/logger.hpp"

namespace kestrune {

/// The kit's context with its ends in the window and on the GPU.
struct Toolkit {
    ui::Context context;
    ui::SdlBridge input;
    InterfaceRenderer renderer;
};

enum class SidebarTab : std::uint8_t { View, Lighting, ModelInfo };

/// What the rail and the drawers' shells remember.
struct ShellMemory {
    SidebarTab sidebar_tab = SidebarTab::ModelInfo;
    std::optional<RailGlyphMetrics> rail_glyph_metrics;
    float animation_controls_height = 0;
    ui::Rect uv_editor_rect = ui::Rect::from_size({120, 80}, {420, 360});
};

/// The background preset in use, and those to choose from.
struct ThemeChoice {
    std::string theme_name;
    EnvironmentConfig environment_config;
    ui::Color accent;
    SkyPalette sky_palette;
};

/// The panorama that lights the scene.
struct EnvironmentChoice {
    EnvironmentPreset preset = EnvironmentPreset::Studio;
    /// Asks the next update to try a failed download again.
    bool retry = false;
    /// Copied here by the update.
    HdrPresetStatuses statuses;
    /// What lights the scene, which is the one before `preset` until that has come.
    EnvironmentPreset in_use = EnvironmentPreset::Studio;
};

/// The latest records of the logger, oldest first.
struct LogView {
    static constexpr std::size_t capacity = 100;

    std::vector<LogEntry> entries;

    void append(std::vector<LogEntry> newer);
};

/// A picture of the loaded model.
struct ModelPreview {
    /// Left here by the renderer; the next frame makes it the texture.
    std::optional<Image> pending_preview;
    ui::Texture preview_texture;
};

/// While it is visible, nothing else of the interface is.
struct Splash {
    ui::Texture texture;
    float opacity = 1;
};

/// A native file dialog, while it shows. Its result is the chosen path, or nothing when the user cancels.
using PendingDialog = std::optional<Pending<std::optional<std::string>>>;

/// A document that a worker makes and writes: making one reads the model file again, as long as a load.
struct SavedDocument {
    std::string path;
    Result<> written;
};
using PendingSave = std::optional<Pending<SavedDocument>>;

struct Dialogs {
    PendingDialog open_model_pending;
    PendingDialog image_picker_pending;
    PendingDialog report_save_pending;
    PendingDialog raw_export_pending;
    PendingSave report_saving;
    PendingSave raw_export_saving;
};

/// The interface's part of the application state. Panels edit it in place. Main thread only.
struct GuiState {
    /// `config` has the user's settings applied. Needs neither a window nor a GPU.
    GuiState(const AppConfig& config, Platform host);

    Platform platform;
    Toolkit toolkit;

    DrawerFlags drawers;
    ShellMemory shell;
    WindowWidening widening;
    std::optional<Splash> splash;
    /// Where the 3D view lies, in physical pixels. Empty stands for the whole window.
    gpu::Rect viewport_rect;

    ThemeChoice theme;
    ViewSettings view;
    LightingSettings lighting;
    EnvironmentChoice environment;

    ModelView model;
    ModelInfoView model_info;
    PlaybackView playback;
    ModelPreview preview;
    UvEditorView uv_editor;

    ModelLibrary library;
    LibraryActivity library_activity;
    LibraryView library_view;
    ThumbnailBoard thumbnails;

    LogView log;
    SettingsView settings;

    ServicesConfig services;
    ApiConfig api;
    Updater updater;
    Generation generation;
    GenerateForm generate_form;
    FeedbackFormState feedback;

    Dialogs dialogs;
    /// Pushed by the panels during a frame, and handled at its end.
    UiActions actions;
    /// For the next update to take.
    ForwardedActions forwarded_actions;
    bool quit_requested = false;
};

}  // namespace kestrune
