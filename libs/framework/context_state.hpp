#pragma once

// The kit's own bookkeeping. Nothing outside this library includes it.

#include <deque>
#include <limits>
#include <map>
#include <unordered_map>
#include <utility>

#include "framework/area.hpp"
#include "framework/context.hpp"
#include "framework/glyph_cache.hpp"
#include "framework/interaction.hpp"
#include "framework/layout.hpp"
#include "framework/text_editor.hpp"
#include "framework/theme.hpp"

struct ImDrawList;
struct ImGuiContext;
struct ImGuiWindow;

namespace kestrune::ui {

/// A rectangle that items are placed in, one after the other.
struct Region {
    Rect bounds;
    Layout layout;
    Vec2 spacing = item_spacing;
    /// How far the next item lies from the region's start, along its direction.
    float advance = 0;
    /// In a wrapping row: where the current line starts below the top, and its height.
    float line_offset = 0, line_height = 0;
    /// The size of everything placed so far.
    Vec2 used{0};
};

struct ScrollState {
    float offset = 0;
    /// Where the offset is gliding to.
    float target = 0;
    Vec2 content{0};
    bool shows_end = true;
};

/// What nested calls inherit.
struct Scope {
    Id id = 0;
    ImGuiWindow* window = nullptr;
    Region* region = nullptr;
    Rect clip;
    float opacity = 1;
    bool enabled = true;
    bool tooltips_at_right = false;
};

struct ShownArea {
    ImGuiWindow* window;
    Layer layer;
    /// Empty for an area that ignores the pointer.
    Rect sensed;
};

struct ShownWidget {
    Id id;
    ImGuiWindow* window;
    Rect rect;
    bool takes_text;
};

/// Who has the pointer and the keyboard; 0 is nobody.
struct Attention {
    /// The topmost widget under the pointer.
    Id hot = 0;
    /// The widget that the last press began on, until the frame after its release.
    Id active = 0;
    Id focused = 0;
    /// The focus came by the Tab key and is therefore shown.
    bool focus_visible = false;
    Vec2 press_position{0};
    bool press_moved = false;
    bool press_is_second = false;
};

struct PopupState {
    Id open = 0;
    Id submenu = 0;
    /// Where a context menu was asked for.
    Vec2 position{0};
    /// A popup whose owner has stopped showing it closes.
    bool shown = false;
    /// The widest row of the menu being laid out.
    float menu_width = 0;
    Vec3 picked_hsv{0};
};

struct TooltipState {
    Id owner = 0;
    double since = 0;
    /// The owner was pressed, which has told the user what it does.
    bool dismissed = false;
    bool wanted = false;
};

/// What one frame collects.
struct FrameRecord {
    /// Bottom to top once the frame has ended.
    std::vector<ShownArea> areas;
    std::vector<ShownWidget> widgets;
    std::unordered_map<Id, unsigned> name_uses;
    /// Keeps what the draw lists point to alive.
    std::vector<std::shared_ptr<TexturePixels>> textures;
    std::optional<Rect> scroll_request;
    /// The soonest that a widget asked for the next frame, in seconds.
    double next_frame_in = std::numeric_limits<double>::infinity();
    FrameOutput output;
};

struct ContextState {
    ImGuiContext* imgui = nullptr;
    Screen screen;
    Visuals visuals;
    GlyphCache glyphs;
    std::deque<InputEvent> events;
    Input input;
    std::string clipboard;
    bool records_landmarks = false;

    Scope scope;
    FrameRecord frame;
    Attention attention;
    PopupState popup;
    TooltipState tooltip;
    /// Belongs to the text field `edited`.
    TextEditor editor;
    Id edited = 0;

    std::unordered_map<Id, float> motion_values;
    /// How large content turned out last time, for whatever must be placed before it is laid out.
    std::unordered_map<Id, Vec2> sizes;
    std::unordered_map<Id, ScrollState> scrolls;
    std::map<std::string, Texture, std::less<>> icons;
};

ContextState& current();

/// Gives the scope back as it was found.
class ScopeGuard {
public:
    ScopeGuard() : saved_(current().scope) {}
    ~ScopeGuard() { current().scope = saved_; }
    ScopeGuard(const ScopeGuard&) = delete;
    ScopeGuard& operator=(const ScopeGuard&) = delete;

private:
    Scope saved_;
};

/// The current area's draw list, which is in pixels.
ImDrawList& draw_list();

/// The draw lists' form of a colour, at the scope's opacity.
std::uint32_t draw_color(Color color);

/// Paints a piece of the glyph atlas with its origin at a whole pixel.
void paint_sprite(const Sprite& sprite, Vec2 pixel, std::uint32_t color);

/// Runs `body`, then paints `background` underneath what it painted.
void paint_behind(Body body, Body background);

void add_landmark(Landmark::Kind kind, std::string_view text, const Rect& rect);

/// Decides who is hot, active and focused, from this frame's input and the last frame's widgets.
void update_attention(ContextState& state);

}  // namespace kestrune::ui
