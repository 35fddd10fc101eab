#pragma once

#include <gmock/gmock.h>

#include "infra/platform/window.hpp"
#include "render/renderer.hpp"
#include "scene/camera.hpp"

namespace kestrune::test {

/// sRGB and alpha, 0 to 255.
using Color = glm::ivec4;

inline constexpr Color black{0, 0, 0, 255};
inline constexpr Color red{255, 0, 0, 255};
inline constexpr Color green{0, 255, 0, 255};
inline constexpr Color blue{0, 0, 255, 255};

testing::Matcher<Color> is_near(Color expected, int tolerance = 5);

Color pixel(const Image& image, std::uint32_t x, std::uint32_t y);

SharedTexture texture_of(TextureKind kind, std::uint32_t width, std::uint32_t height, Bulk<std::uint8_t> pixels);
RuntimeMaterial unlit(Vec3 color);

/// A panorama of 64 x 32 pixels whose radiance is a function of the direction.
HdrImage panorama_of(Vec3 (*radiance)(Vec3));

/// Builds a static model, a draw unit and a material to each shape.
class ModelBuilder {
public:
    /// Upright and facing -Y, with v = 0 along its top. Its diagonal is not an edge.
    ModelBuilder& square(Vec3 centre, float side, const RuntimeMaterial& material);
    ModelBuilder& sphere(Vec3 centre, float radius, const RuntimeMaterial& material, std::uint32_t steps = 32);

    std::shared_ptr<RuntimeModel> build();

private:
    void end_unit(std::size_t first_index, const RuntimeMaterial& material);

    Bulk<StaticVertex> vertices_;
    RuntimeModel model_;
};

/// A renderer in a small hidden window. The camera looks along +Y at the origin, without perspective, at a square of
/// four units; the sky is black and the ground bare.
class Stage : public testing::Test {
protected:
    static constexpr std::uint32_t side = 128;

    Stage();
    /// Fails the test when a GL call or a shader was wrong.
    void TearDown() override;

    void show(ModelBuilder& builder) { renderer.install_model(builder.build()); }
    void paint_sky(Vec3 color) { frame.sky.target = {color, color, color}; }
    void light_with(std::size_t preset, Vec3 (*radiance)(Vec3));

    /// Draws a frame and reads the window.
    Image draw();
    /// Draws a frame and reads the pixel that a point of the world falls on.
    Color color_at(Vec3 point);

    std::unique_ptr<Window> window;
    Renderer renderer;
    Camera camera;
    Frame frame;
};

}  // namespace kestrune::test
