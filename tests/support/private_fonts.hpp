#pragma once

#include <gtest/gtest.h>

#include "base/file.hpp"
#include "base/path.hpp"
#include "support/environment.hpp"
#include "support/files.hpp"

namespace kestrune::test {

/// Faces that Debian has, as another system would keep them.
inline constexpr const char* regular_face = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline constexpr const char* bold_face = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

/// A font configuration of the test's own, which knows copies of `faces` in a folder of its own and nothing else.
class PrivateFonts {
public:
    explicit PrivateFonts(std::initializer_list<const char*> faces) {
        for (const auto* face : faces) {
            if (!is_regular_file(face)) {
                missing_ = true;
                continue;
            }
            folder_.write(std::string("fonts/dejavu-sans-fonts/").append(*file_name(face)), file_text(face));
        }
        folder_.write("fonts.conf", "<?xml version=\"1.0\"?>\n<fontconfig><dir>" + folder_ / "fonts" +
                                        "</dir><cachedir>" + folder_ / "cache" + "</cachedir></fontconfig>\n");
    }

    /// Where the copy of a face is.
    std::string copy_of(const char* face) const {
        return join_path(folder_ / "fonts/dejavu-sans-fonts", *file_name(face));
    }
    /// The system has not got one of the faces.
    bool is_incomplete() const { return missing_; }

private:
    TempDir folder_;
    ScopedVariable variable_{"FONTCONFIG_FILE", folder_ / "fonts.conf"};
    bool missing_ = false;
};

}  // namespace kestrune::test
