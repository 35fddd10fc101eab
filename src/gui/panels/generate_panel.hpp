#pragma once

#include <optional>
#include <string>

#include "framework/texture.hpp"
#include "gui/ui_action.hpp"
#include "online/generation.hpp"

namespace kestrune {

/// The picture to generate from. Its preview is made once, when it is first shown.
struct SourceImage {
    std::string path;
    /// An empty texture for a file that is no image.
    std::optional<ui::Texture> preview;
};

struct GenerateForm {
    bool from_image = false;
    std::string prompt;
    std::optional<SourceImage> image;
    /// Into the models on offer.
    std::size_t model_index = 0;
};

/// Fills the rest of the generate drawer.
void show_generate_panel(GenerateForm& form, const Generation& generation, const ApiConfig& api,
                         const ServicesConfig& services, UiActions& actions);

}  // namespace kestrune
