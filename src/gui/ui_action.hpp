#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/variant.hpp"
#include "online/generation_request.hpp"
#include "online/update_action.hpp"
#include "render/view_settings.hpp"
#include "scene/material.hpp"

namespace kestrune {

/// What a panel can ask for. `handle_ui_action` carries out what concerns only the interface, right after the frame,
/// and forwards the rest to the next update.
namespace action {

struct OpenModelDialog {};
struct LoadModel {
    std::string path;
};
struct ExportRawData {};
struct SaveInspectionReport {};
struct Quit {};
struct ClearLog {};
struct SendToBlender {
    std::string path;
};

struct SetShadingMode {
    ShadingMode mode;
};
struct SetMatcap {
    std::optional<Matcap> matcap;
};
struct FadeSky {
    SkyPalette palette;
};
/// In radians.
struct SetCameraAngles {
    float yaw;
    float pitch;
};
/// In physical pixels from the window's top-left corner.
struct ViewportClick {
    Vec2 position;
};

struct PlayClip {
    std::size_t clip;
};
struct PauseAnimation {};
struct ResumeAnimation {};
/// Stops, and returns to the rest pose.
struct StopAnimation {};
struct SetAnimationSpeed {
    float speed;
};
struct SetAnimationLooping {
    bool looping;
};
struct SeekAnimation {
    float time;
};

struct ToggleTextureSlot {
    std::size_t material;
    TextureSlot slot;
};
struct SetTextureSlots {
    std::vector<PerSlot<bool>> enabled;
};
struct ToggleVertexColors {
    std::size_t material;
};
struct SetVertexColors {
    std::vector<bool> enabled;
};
struct SetMeshVisibility {
    std::vector<bool> visible;
};
struct SetMeshSelection {
    std::optional<std::vector<std::size_t>> draw_units;
};

struct SetLanguage {
    std::string code;
};
struct SetTheme {
    std::string name;
};
struct SetAmbientSource {
    AmbientSource source;
};

struct OpenLibraryEntry {
    std::string path;
};
struct RevealFile {
    std::string path;
};
struct RenameLibraryEntry {
    std::string path;
    std::string new_name;
};
struct DeleteLibraryEntry {
    std::string path;
};

struct UpdaterStep {
    UpdateAction step;
};
struct SaveApiConfig {};
struct StartGeneration {
    GenerationRequest request;
};
struct CancelGeneration {};
struct PickGenerationImage {};
struct ResetGenerationStatus {};
struct OpenGeneratedModel {
    std::size_t index;
};

/// Carried out by the interface right after its frame (`handle_ui_action`).
using ForInterface = std::variant<OpenModelDialog, ExportRawData, SaveInspectionReport, Quit, ClearLog, SendToBlender,
                                  ToggleTextureSlot, ToggleVertexColors, RevealFile, RenameLibraryEntry,
                                  DeleteLibraryEntry, UpdaterStep, PickGenerationImage>;

/// Carried out by the next update as it takes them, before its queue of commands.
using ForUpdate = std::variant<LoadModel, SaveApiConfig, StartGeneration, CancelGeneration, ResetGenerationStatus,
                               OpenGeneratedModel>;

/// Queued as they are, to run in order with the loads: the kinds of `AppCommand` that the interface asks for. The
/// interface may act on some of them first.
using Queued = std::variant<OpenLibraryEntry, SetShadingMode, SetMatcap, FadeSky, SetCameraAngles, ViewportClick,
                            PlayClip, PauseAnimation, ResumeAnimation, StopAnimation, SetAnimationSpeed,
                            SetAnimationLooping, SeekAnimation, SetTextureSlots, SetVertexColors, SetMeshVisibility,
                            SetMeshSelection, SetLanguage, SetTheme, SetAmbientSource>;

/// What the interface hands to the next update.
using Forwarded = JoinedVariant<ForUpdate, Queued>;

/// Every kind is in exactly one of the lists above, and each stage visits its own list without a fallback, so a kind
/// that nothing carries out does not compile.
using Any = JoinedVariant<ForInterface, Forwarded>;

}  // namespace action

using UiAction = action::Any;
using UiActions = std::vector<UiAction>;
using ForwardedActions = std::vector<action::Forwarded>;

}  // namespace kestrune
