#pragma once

#include "gui/ui_action.hpp"

namespace kestrune {

struct LoadModelFile {
    std::string path;
};

/// One entry of the queue that every update drains in order. Most are actions of the interface, passed on as they are.
using AppCommand =
    std::variant<LoadModelFile, action::OpenLibraryEntry, action::SetShadingMode, action::SetMatcap, action::FadeSky,
                 action::SetCameraAngles, action::ViewportClick, action::PlayClip, action::PauseAnimation,
                 action::ResumeAnimation, action::StopAnimation, action::SetAnimationSpeed, action::SetAnimationLooping,
                 action::SeekAnimation, action::SetTextureSlots, action::SetVertexColors, action::SetMeshVisibility,
                 action::SetMeshSelection, action::SetLanguage, action::SetTheme, action::SetAmbientSource>;

}  // namespace kestrune
