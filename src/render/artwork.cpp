/*
 * Finds the built-in studio panorama and the matcap images by file name among the embedded files.
 */
#include "render/artwork.hpp"

#include <array>

#include "base/embedded.hpp"

namespace kestrune {

EmbeddedFiles render_artwork();

ByteSpan studio_environment_bytes() { return find_embedded(render_artwork(), "studio.hdr"); }

ByteSpan matcap_bytes(Matcap matcap) {
    // The value of `Matcap` is the index, so both orders must match. `at` throws beyond the end.
    constexpr std::array<std::string_view, matcap_count> names{"plaster.png", "clay.png",   "hard_surface.png",
                                                               "ceramic.png", "metal.png",  "toon.png",
                                                               "brass.png",   "red_wax.png"};
    return find_embedded(render_artwork(), names.at(static_cast<std::size_t>(matcap)));
}

}  // namespace kestrune
