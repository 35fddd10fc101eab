#include "bridge/draco_wrapper.hpp"

#include <draco/compression/encode.h>
#include <draco/mesh/triangle_soup_mesh_builder.h>
#include <gmock/gmock.h>

#include "base/function.hpp"

namespace kestrune {
namespace {

using testing::Each;
using testing::ElementsAre;
using Decoded = Owned<draco_mesh, draco_mesh_free>;

std::unique_ptr<draco::Mesh> triangle() {
    constexpr float corners[3][3] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 0}};
    draco::TriangleSoupMeshBuilder builder;
    builder.Start(1);
    const int position = builder.AddAttribute(draco::GeometryAttribute::POSITION, 3, draco::DT_FLOAT32);
    builder.SetAttributeValuesForFace(position, draco::FaceIndex(0), corners[0], corners[1], corners[2]);
    return builder.Finalize();
}

TEST(DracoWrapper, CopiesWhatFitsAndPadsMissingComponents) {
    draco::Encoder encoder;
    draco::EncoderBuffer bytes;
    encoder.SetEncodingMethod(draco::MESH_SEQUENTIAL_ENCODING);
    ASSERT_TRUE(encoder.EncodeMeshToBuffer(*triangle(), &bytes).ok());
    const Decoded mesh(draco_decode_mesh(bytes.data(), bytes.size()));
    ASSERT_TRUE(mesh);

    std::vector<float> values(12, -1);
    EXPECT_EQ(draco_mesh_copy_attribute_f32(mesh.get(), 0, 4, values.data(), 11), 0);
    EXPECT_EQ(draco_mesh_copy_attribute_f32(mesh.get(), 1, 4, values.data(), 12), 0);
    EXPECT_THAT(values, Each(-1));
    EXPECT_EQ(draco_mesh_copy_attribute_f32(mesh.get(), 0, 4, values.data(), 12), 1);
    EXPECT_THAT(values, ElementsAre(1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 0, 0));

    std::uint32_t indices[3];
    EXPECT_EQ(draco_mesh_copy_indices(mesh.get(), indices, 2), 0u);
    ASSERT_EQ(draco_mesh_copy_indices(mesh.get(), indices, 3), 3u);
    EXPECT_THAT(indices, ElementsAre(0, 1, 2));
    EXPECT_FALSE(Decoded(draco_decode_mesh(bytes.data(), bytes.size() / 2)));
}

TEST(DracoWrapper, RefusesPointCloudsAndNull) {
    draco::EncoderBuffer bytes;
    ASSERT_TRUE(draco::Encoder().EncodePointCloudToBuffer(*triangle(), &bytes).ok());
    EXPECT_FALSE(Decoded(draco_decode_mesh(bytes.data(), bytes.size())));
    EXPECT_FALSE(Decoded(draco_decode_mesh(nullptr, 8)));

    float value = 0;
    std::uint32_t index = 0;
    EXPECT_EQ(draco_mesh_copy_attribute_f32(nullptr, 0, 1, &value, 1), 0);
    EXPECT_EQ(draco_mesh_copy_indices(nullptr, &index, 1), 0u);
}

}  // namespace
}  // namespace kestrune
