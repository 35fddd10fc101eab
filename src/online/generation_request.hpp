#pragma once

#include <cstdint>
#include <string>

namespace kestrune {

enum class GenerationModel : std::uint8_t { V5_2, V5_1, V4_6, Q1, GaussianSplat, SecondProvider = 255 };

struct GenerationRequest {
    bool is_image = false;
    GenerationModel model = GenerationModel::V5_2;
    /// The prompt, or the path of the image.
    std::string text;

    bool operator==(const GenerationRequest&) const = default;
};

}  // namespace kestrune
