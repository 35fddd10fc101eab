/*
 * Draws the three world axes as seen from the camera's angles and turns a click on one into the
 * angles for a new view. The axes are sorted from far to near, then projected, tested against the
 * pointer and painted in that order. Nearer arms therefore cover farther ones, and where two
 * overlap under the pointer, the nearer one takes the click because the last hit wins.
 */
#include "gui/shared/axis_gizmo.hpp"

#include <algorithm>
#include <array>

#include "framework/ui.hpp"

namespace kestrune {
namespace {

constexpr float axis_length = 24, label_distance = 12, grab_distance = 6;
constexpr float arrow_length = 6, arrow_half_width = 2.4f;
/// Just short of straight down, where the camera would lose its sense of up.
constexpr float top_view_pitch = radians(89.9f);

struct Axis {
    std::string_view letter;
    Vec3 direction;
    ui::Color color;
    action::SetCameraAngles view;
};

/// An axis on the screen.
struct Arm {
    Vec2 center, end, heading;
    /// Positive towards the viewer.
    float depth;

    Vec2 label() const { return end + label_distance * heading; }
};

Arm project(Vec3 axis, Vec2 center, Vec3 toward_camera) {
    // World z is up. Looking exactly along it makes the cross product zero, and the arms then
    // shrink to the centre instead of turning into NaN.
    const Vec3 right = normalize_or_zero(glm::cross(-toward_camera, Vec3(0, 0, 1)));
    const Vec3 up = normalize_or_zero(glm::cross(right, -toward_camera));
    // Screen y grows downwards, hence the minus.
    const Vec2 reach = axis_length * Vec2(glm::dot(axis, right), -glm::dot(axis, up));
    // An axis that points almost straight at or away from the viewer has no usable direction on
    // the screen, so its arrow and letter go upwards.
    const Vec2 heading = glm::dot(reach, reach) > 1e-4f ? glm::normalize(reach) : Vec2(0, -1);
    return {center, center + reach, heading, glm::dot(axis, toward_camera)};
}

float distance_to_segment(Vec2 point, Vec2 from, Vec2 to) {
    const Vec2 along = to - from;
    // Clamping keeps the nearest point between the two ends. The ends must differ, which holds for
    // the caller: from centre to letter is about 12 at the least.
    const float t = std::clamp(glm::dot(point - from, along) / glm::dot(along, along), 0.0f, 1.0f);
    return glm::distance(point, from + t * along);
}

ui::Color brightened(ui::Color color) {
    // Worked out as an int, since the product can exceed a byte: 80 becomes 120, while 220 would
    // become 330 and is held at 255.
    const auto raise = [](int channel) { return static_cast<std::uint8_t>(std::min(channel * 3 / 2, 255)); };
    return {raise(color.r), raise(color.g), raise(color.b)};
}

void paint_arm(const Arm& arm, std::string_view letter, ui::Stroke stroke) {
    // Arms that point away from the viewer are dashed.
    if (arm.depth >= 0)
        ui::paint_line(arm.center, arm.end, stroke);
    else
        ui::paint_dashed_line(arm.center, arm.end, stroke, 4, 3);
    const Vec2 base = arm.end - arrow_length * arm.heading,
               side = arrow_half_width * Vec2(-arm.heading.y, arm.heading.x);
    ui::paint_line(arm.end, base + side, stroke);
    ui::paint_line(arm.end, base - side, stroke);
    ui::paint_text(arm.label(), ui::anchor::center, letter, {.size = 14, .color = stroke.color});
}

}  // namespace

std::optional<action::SetCameraAngles> axis_gizmo(float pitch, float yaw, float opacity) {
    const auto square = ui::widget("axis_gizmo", Vec2(axis_gizmo_side));
    const Vec3 toward_camera{std::cos(pitch) * std::cos(yaw), std::cos(pitch) * std::sin(yaw), std::sin(pitch)};
    // The last pair is yaw, then pitch. Yaw 0 puts the camera on the positive x side and -pi / 2
    // on the negative y side. The z view keeps the current yaw, so the camera tips over without
    // turning.
    std::array axes{Axis{"X", {1, 0, 0}, {255, 80, 80}, {0, 0}}, Axis{"Y", {0, 1, 0}, {120, 220, 120}, {-pi / 2, 0}},
                    Axis{"Z", {0, 0, 1}, {100, 150, 255}, {yaw, top_view_pitch}}};
    std::ranges::stable_sort(axes, {}, [&](const Axis& axis) { return glm::dot(axis.direction, toward_camera); });

    std::optional<action::SetCameraAngles> chosen;
    for (const auto& axis : axes) {
        const Arm arm = project(axis.direction, square.rect.center(), toward_camera);
        // `square.hovered` is tested first, as the pointer is dereferenced after it. The grab zone
        // runs past the arrow to the letter.
        const bool hovered =
            square.hovered && distance_to_segment(*ui::input().pointer, arm.center, arm.label()) < grab_distance;
        if (hovered) ui::set_cursor(ui::Cursor::PointingHand);
        if (hovered && square.clicked) chosen = axis.view;
        const float width = hovered ? 4 : arm.depth > 0 ? 2.5f : 1.5f;
        paint_arm(arm, axis.letter, {width, ui::faded(hovered ? brightened(axis.color) : axis.color, opacity)});
    }
    ui::paint_circle(square.rect.center(), 2.5f, ui::faded(ui::gray(200), opacity));
    return chosen;
}

}  // namespace kestrune
