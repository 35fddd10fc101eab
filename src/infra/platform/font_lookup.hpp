#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kestrune {

/// What a face is asked for by, where a system keeps its fonts in places of its own.
struct FontQuery {
    /// In order of preference. When none is installed, any face that passes the other tests will do.
    std::vector<std::string> families;
    /// Such as "zh-cn" or "ko": a language that the face must be made for.
    std::string language;
    bool bold = false;
    /// A character that the face must have.
    char32_t sample = U'A';
};

struct FoundFont {
    std::string path;
    std::string family;
};

/// The system's font configuration, read once. Where fonts are kept is its own business: FONTCONFIG_FILE and the
/// user's configuration are honoured.
class FontLookup {
public:
    FontLookup();
    ~FontLookup();
    FontLookup(const FontLookup&) = delete;
    FontLookup& operator=(const FontLookup&) = delete;

    /// The best outline face that fits, or nothing when no installed face does.
    std::optional<FoundFont> find(const FontQuery& query) const;

private:
    struct Config;
    std::unique_ptr<Config> config_;
};

}  // namespace kestrune
