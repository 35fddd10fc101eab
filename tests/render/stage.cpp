/*
 * Makes small models and panoramas, renders them in an offscreen window and hands back pixels as
 * colours. A test chains shapes on a ModelBuilder, installs what build() returns, adjusts the
 * fixture's camera or frame, then calls draw() or color_at(). Both render a new frame from the
 * current state, so a change shows with the next call.
 */
#include "stage.hpp"

#include "render/gpu/device.hpp"
#include "render/gpu/readback.hpp"
#include "support/files.hpp"
#include "support/log.hpp"

namespace kestrune::test {
namespace {

Vec3 direction(float azimuth, float elevation) {
    return {std::cos(elevation) * std::cos(azimuth), std::cos(elevation) * std::sin(azimuth), std::sin(elevation)};
}

}  // namespace

testing::Matcher<Color> is_near(Color expected, int tolerance) {
    const auto near = [&](int channel) {
        return testing::AllOf(testing::Ge(channel - tolerance), testing::Le(channel + tolerance));
    };
    return testing::ResultOf(
        [](Color color) {
            return std::vector{color.r, color.g, color.b, color.a};
        },
        testing::ElementsAre(near(expected.r), near(expected.g), near(expected.b), near(expected.a)));
}

Color pixel(const Image& image, std::uint32_t x, std::uint32_t y) {
    const auto* rgba = &image.pixels.at(4 * (std::size_t{y} * image.width + x));
    return {rgba[0], rgba[1], rgba[2], rgba[3]};
}

SharedTexture texture_of(TextureKind kind, std::uint32_t width, std::uint32_t height, Bulk<std::uint8_t> pixels) {
    return std::make_shared<MaterialTexture>(
        MaterialTexture{"Test", kind, width, height, std::make_shared<const Bulk<std::uint8_t>>(std::move(pixels))});
}

RuntimeMaterial unlit(Vec3 color) { return {.base_color_factor = color, .unlit = true}; }

HdrImage panorama_of(Vec3 (*radiance)(Vec3)) {
    HdrImage image{64, 32};
    for (float y = 0.5f; y < 32; ++y) {
        for (float x = 0.5f; x < 64; ++x) {
            // Samples pixel centres. The first row looks almost straight up, and the azimuth falls
            // from just under pi at the left through 0, which is +X, in the middle.
            const Vec3 color = radiance(direction((0.5f - x / 64) * 2 * pi, (0.5f - y / 32) * pi));
            image.pixels.insert(image.pixels.end(), {color.r, color.g, color.b});
        }
    }
    return image;
}

ModelBuilder& ModelBuilder::square(Vec3 centre, float side, const RuntimeMaterial& material) {
    const auto first_index = model_.indices.size();
    // The indices go in before the vertices, so vertices_.size() is still the number of the
    // square's first corner.
    for (const std::uint32_t corner : {0, 1, 2, 0, 2, 3}) model_.indices.push_back(vertices_.size() + corner);
    for (const Vec2 uv : {Vec2(0, 1), Vec2(1, 1), Vec2(1, 0), Vec2(0, 0)}) {
        vertices_.push_back(
            {centre + side * Vec3(uv.x - 0.5f, 0, 0.5f - uv.y), {0, -1, 0}, Vec4(1), uv, {1, 0, 0, -1}});
    }
    // sphere() adds no flags, so earlier triangles without any are first filled up with all three
    // edges. A cleared bit drops the edge opposite that corner: bit 1 in 0, 1, 2 and bit 2 in 0,
    // 2, 3 are both the diagonal.
    model_.edge_flags.resize(first_index / 3, 0b111);
    model_.edge_flags.insert(model_.edge_flags.end(), {0b101, 0b011});
    end_unit(first_index, material);
    return *this;
}

ModelBuilder& ModelBuilder::sphere(Vec3 centre, float radius, const RuntimeMaterial& material, std::uint32_t steps) {
    const auto first_index = model_.indices.size();
    for (std::uint32_t ring = 0; ring <= steps; ++ring) {
        for (std::uint32_t step = 0; step <= steps; ++step) {
            for (const auto corner : {0u, 1u, steps + 2, 0u, steps + 2, steps + 1}) {
                // The last ring and column add vertices but start no quad: 32 steps give 33 x 33
                // vertices and 6144 indices. As a divisor, steps must be at least 1.
                if (ring < steps && step < steps) model_.indices.push_back(vertices_.size() + corner);
            }
            const Vec3 normal = direction(2 * pi * step / steps, pi * ring / steps - pi / 2);
            vertices_.push_back({centre + radius * normal, normal, Vec4(1), Vec2(0), Vec4(0)});
        }
    }
    end_unit(first_index, material);
    return *this;
}

void ModelBuilder::end_unit(std::size_t first_index, const RuntimeMaterial& material) {
    // Runs after the shape's indices are in and before its material is, since the count and the
    // material's index come from the current sizes.
    model_.sub_meshes.push_back({.first = saturating_u32(first_index),
                                 .count = saturating_u32(model_.indices.size() - first_index),
                                 .material = model_.materials.size(),
                                 .transparent = material.alpha_mode == AlphaMode::Blend});
    model_.materials.push_back(material);
}

std::shared_ptr<RuntimeModel> ModelBuilder::build() {
    model_.bounds = Aabb();
    for (const auto& vertex : vertices_) model_.bounds->add(vertex.position);
    model_.vertices = std::move(vertices_);
    return std::make_shared<RuntimeModel>(std::move(model_));
}

Stage::Stage() : window(must(Window::create({.width = side, .height = side, .offscreen = true}))) {
    camera.orthographic = true;
    // At this distance half the picture's height is 2 units at the origin, so a unit takes 32 of
    // the 128 pixels.
    camera.orbit = {-pi / 2, 0.0f, 2.0f / std::tan(camera.field_of_view / 2)};
    frame.surface_size = {side, side};
    frame.view.ground_grid = false;
    frame.view.cast_shadows = false;
}

void Stage::TearDown() {
    EXPECT_FALSE(gpu::take_error());
    EXPECT_THAT(take_log(), testing::Not(testing::HasSubstr("[ERROR]")));
}

void Stage::light_with(std::size_t preset, Vec3 (*radiance)(Vec3)) {
    frame.lighting.directional_enabled = false;
    renderer.bake_ibl_environment(preset, panorama_of(radiance));
    renderer.wait_for_environments();
}

Image Stage::draw() {
    frame.camera = {camera.view_matrix(), camera.projection_matrix(1.0f)};
    renderer.render_frame(frame);
    return gpu::read_pixels(gpu::Framebuffer::window(frame.surface_size));
}

Color Stage::color_at(Vec3 point) {
    const Image image = draw();
    // draw() sets frame.camera, so it must come first. Row 0 is the top, hence -clip.y: from the
    // default camera {1, 0, 1} lands on pixel 96, 32. The point must be in view of the whole
    // window.
    const Vec4 clip = frame.camera.projection * frame.camera.view * Vec4(point, 1.0f);
    const glm::uvec2 at((Vec2(clip.x, -clip.y) / clip.w * 0.5f + 0.5f) * float{side});
    return pixel(image, at.x, at.y);
}

}  // namespace kestrune::test
