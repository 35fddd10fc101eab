#pragma once

#include "loaders/materials.hpp"
#include "loaders/texture_cache.hpp"
#include "loaders/triangle_mesh.hpp"
#include "model-import/gltf/source.hpp"

// Every road of a glTF file makes its materials here, so that a file looks the same whichever road it takes.

namespace kestrune::gltf {

/// One image for each of the document's textures, null where it shows none: known by its header, and decoded when its
/// pixels are needed.
std::vector<TextureImage> texture_images(const GltfSource& source);

/// A metallic-roughness, specular-glossiness or unlit material, with `images` for the document's textures as
/// `texture_images` gives them, or decoded and smaller. A texture that cannot be made leaves its slot empty. The
/// record's name and slot are the caller's to fill.
///
/// Images are decoded here only where something is read of their pixels now: a small one, which may give a factor, and
/// the base colour of a material that blends, whose alpha decides whether it is drawn among the transparent ones.
/// The rest are decoded as they are uploaded, and the file's bytes need not stay for them.
LoadedMaterial load_gltf_material(const GltfSource& source, std::span<const TextureImage> images,
                                  const Material& material, TextureCache& cache);

/// Points are drawn each in one colour of its own, which this makes of their material's base colour and texture and of
/// their vertex colours, in the sRGB that the point shader reads. A primitive without a material takes the default one.
void give_points_their_material(const GltfSource& source, ImportedPrimitive& points);

/// The document's materials in its order, and last the default one. A material keeps its index in the document as its
/// slot, which is how the summary counts them too. Only those that the parts use are loaded, and their records come in
/// the order of first use. The textures that come of the source's own images can be made again from its bytes.
SceneMaterials load_gltf_materials(const GltfSource& source, std::span<const TextureImage> images,
                                   std::span<const MeshPart> parts);

}  // namespace kestrune::gltf
