#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kestrune::ui {

/// A font is opened when a character first needs it, so a face that no text uses costs nothing. After every font of a
/// family, the toolkit's built-in face is tried, which has the printable ASCII characters.
struct FontFile {
    std::string name;
    std::string path;
    /// What the face is taken for, from 100 (thin) to 900 (black). A variable face is set to it; a face of one weight
    /// draws as it is.
    int weight = 400;
};

inline constexpr int bold_weight = 700;

/// In each family, the first font that has a character draws it.
struct FontDefinitions {
    std::vector<FontFile> proportional;
    /// For bold text, which falls back to `proportional`.
    std::vector<FontFile> section_bold;
};

/// The first candidate that can be read: all are tried beside the program, then in the bundle's "Resources" folder,
/// then in the working directory. An absolute candidate is found in the first round.
std::optional<std::string> find_first_resource(std::span<const std::string> candidates);

/// Adds a font to the proportional family after the font named `insert_after`, or else after the primary one.
void register_font(FontDefinitions& fonts, FontFile font, std::string_view insert_after = {});

}  // namespace kestrune::ui
