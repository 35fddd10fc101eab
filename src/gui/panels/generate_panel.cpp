/*
 * Draws the generate drawer: a switch between text and image as the source, a scroll area with the
 * input, the status and recent results, and below it the model choice and the start button. The
 * form is edited in place, while starting, cancelling, picking a file and opening a result are
 * queued in `actions`. `from_image` decides which input is shown and which one is sent; the other
 * keeps its value. A model picked in the dropdown already counts for the button drawn after it.
 */
#include "gui/panels/generate_panel.hpp"

#include <algorithm>

#include "base/file.hpp"
#include "base/path.hpp"
#include "base/text.hpp"
#include "gui/shared/dropdown.hpp"
#include "gui/shared/nav_icon.hpp"
#include "gui/shared/widgets.hpp"
#include "image/decode.hpp"
#include "image/resample.hpp"
#include "utils/translate.hpp"

namespace kestrune {
namespace {

// Height kept free below the scroll area for the separator, the model dropdown and the button.
constexpr float generate_area_height = 116;
constexpr float min_inputs_height = 60;
constexpr float image_box_height = 120;
/// Enough pixels for the image box on a dense display.
constexpr std::uint32_t preview_size = 512;

constexpr ui::Themed header_text{ui::gray(175), {95, 95, 105}};
constexpr ui::Themed status_text{ui::gray(200), {63, 63, 70}};
constexpr ui::Color faint_text = ui::gray(100);

void show_generate_header() {
    ui::row([] {
        ui::paint_tinted_icon(nav_icon_texture(NavIcon::Sparkles), 14);
        ui::label("3D GENERATOR", {.size = 11, .color = header_text});
    });
}

void show_generation_mode_switch(bool& from_image) {
    constexpr ui::Themed card_fill{{0, 0, 0, 75}, {0, 0, 0, 20}};
    constexpr float gap = 6;

    const auto choice = [&](std::string_view symbol, std::string_view key, bool is_image, float width) {
        const ui::ButtonOptions options{
            .text_size = 11, .size = {width, 28}, .selected = from_image == is_image, .framed = false};
        if (ui::button(fmt::format("{} {}", symbol, tr(key)), options).clicked) from_image = is_image;
    };
    ui::frame({.margin = ui::Margin::symmetric(6, 5), .corners = 8, .fill = card_fill}, [&] {
        // Two equal halves with the gap between them: 206 of room gives 100 each.
        const float width = (ui::available_width() - gap) / 2;
        ui::row([&] {
            ui::set_spacing_x(gap);
            choice("🔤", "molvar_api.section_text", false, width);
            choice("🖼", "molvar_api.section_image", true, width);
        });
    });
}

void show_prompt_field(std::string& prompt) {
    // The second color of each pair is for the light theme, where the fill is the one shared with
    // other fields.
    const ui::Themed fill{ui::with_alpha({24, 24, 27}, 200), field_fill.light};
    const ui::Themed outline{ui::with_alpha({63, 63, 70}, 150), ui::gray(200)};

    hint_label(tr("molvar_api.prompt_label"));
    ui::space(4);
    ui::frame({.margin = ui::Margin::all(8), .corners = 8, .fill = fill, .stroke = {1, outline}}, [&] {
        ui::text_field("generation_prompt", prompt,
                       {.hint = tr("molvar_api.text_prompt_hint"), .rows = 4, .framed = false});
    });
}

// A file that cannot be read and one that does not decode both give an empty texture. Only a
// picture with a side above 512 is reduced: 1024 by 300 is, 512 by 512 is used as it is.
ui::Texture load_preview(const std::string& path) {
    const auto image = read_file(path).and_then(decode_image_bytes);
    if (!image) return {};
    const bool is_large = std::max(image->width, image->height) > preview_size;
    return ui::Texture(is_large ? make_square_preview(*image, preview_size) : *image);
}

void paint_dashed_outline(const ui::Rect& rect, ui::Color color) {
    using namespace ui::anchor;
    // The first corner is repeated at the end, so that four strokes close the rectangle.
    constexpr std::array corners{top_left, top_right, bottom_right, bottom_left, top_left};
    for (std::size_t i = 1; i < corners.size(); ++i) {
        ui::paint_dashed_line(rect.at(corners[i - 1]), rect.at(corners[i]), {1, color}, 5, 3);
    }
}

void paint_source_image(SourceImage& image, const ui::Rect& box) {
    // The optional is filled even when loading fails, then with an empty texture, so a bad file is
    // not read again in every frame.
    if (!image.preview) image.preview = load_preview(image.path);

    const auto room = box.shrunk(4).size();
    if (const auto& preview = *image.preview) {
        // The smaller ratio keeps the proportions, and the limit of 1 keeps small pictures at
        // their own size. In a room of 300 by 112, a picture of 400 by 224 has the ratios 0.75 and
        // 0.5 and is drawn at 200 by 112.
        const auto fit = room / preview.size();
        ui::paint_image(preview, ui::Rect::centered(box.center(), preview.size() * std::min({fit.x, fit.y, 1.0f})));
    } else {
        ui::paint_text(box.center(), ui::anchor::center, file_name(image.path).value_or("image"),
                       {.size = 11, .color = status_text, .max_width = room.x});
    }

    // The caption may lie on any picture, so it brings its own ground.
    const auto caption = tr("molvar_api.click_reupload");
    const ui::TextStyle style{.size = 9, .color = ui::secondary_text};
    const auto plate = ui::Rect::centered(box.at(ui::anchor::bottom) - Vec2(0, 10), ui::text_size(caption, style));
    ui::paint_rect(plate.grown(ui::Margin::symmetric(5, 1)), 4, ui::faded(ui::visuals().window_fill, 0.85f));
    ui::paint_text(plate.center(), ui::anchor::center, caption, style);
}

void paint_upload_invitation(const ui::Rect& box) {
    ui::paint_text(box.center() - Vec2(0, 10), ui::anchor::center, "📤", {.size = 18, .color = faint_text});
    ui::paint_text(box.center() + Vec2(0, 12), ui::anchor::center, tr("molvar_api.click_upload"),
                   {.size = 10, .color = faint_text});
}

void show_image_box(std::optional<SourceImage>& image, UiActions& actions) {
    constexpr ui::Themed outline{ui::gray(60), ui::gray(175)};

    hint_label(tr("molvar_api.image_label"));
    ui::space(4);
    // The whole box is one click target, so a picture already chosen is replaced in the same way
    // as the first one is picked.
    const auto box = ui::widget("generation_image", {ui::available_width(), image_box_height});
    paint_dashed_outline(box.rect.shrunk(1), box.hovered ? faint_text : outline);
    image ? paint_source_image(*image, box.rect) : paint_upload_invitation(box.rect);
    if (box.clicked) actions.push_back(action::PickGenerationImage{});
}

void show_progress(const generation_status::Running& running, UiActions& actions) {
    ui::row([&] {
        ui::spinner();
        ui::label(running.status_text, {.size = 11, .color = status_text});
    });
    ui::space(4);
    thin_progress_bar(running.progress);
    ui::space(6);
    if (link_label(tr("molvar_api.cancel_btn")).clicked) actions.push_back(action::CancelGeneration{});
}

// Only a running or a failed generation has something to show. The space is added inside the
// branches, so the other states leave no gap.
void show_status(const GenerationStatus& status, UiActions& actions) {
    if (const auto* running = std::get_if<generation_status::Running>(&status)) {
        ui::space(8);
        show_progress(*running, actions);
    } else if (const auto* failed = std::get_if<generation_status::Failed>(&status)) {
        ui::space(8);
        color_label(tr("molvar_api.status_error", {{"msg", failed->message}}), ui::Color{220, 80, 80});
    }
}

void show_recent_generations(std::span<const std::string> paths, UiActions& actions) {
    ui::space(8);
    hint_label(tr("molvar_api.recent_generations"));
    ui::space(4);
    // The action carries the position in `generated_models` and not the path, so the loop must
    // count in the order of that list.
    for (std::size_t i = 0; i < paths.size(); ++i) {
        ui::row([&] {
            ui::label("✅", {.size = 10, .color = ui::Color{80, 200, 120}});
            const auto name = file_name(paths[i]).value_or("model");
            if (ui::clickable_label(name, {.size = 11}).clicked) actions.push_back(action::OpenGeneratedModel{i});
        });
    }
}

void show_generation_inputs(GenerateForm& form, const Generation& generation, UiActions& actions) {
    form.from_image ? show_image_box(form.image, actions) : show_prompt_field(form.prompt);
    ui::space(12);
    show_status(generation.status, actions);
    if (!generation.generated_models.empty()) show_recent_generations(generation.generated_models, actions);
}

// `offered` must not be empty, since its first model is the fallback. The stored index can outlast
// the list it was chosen from: with 2 models on offer, an index of 2 goes back to 0. The result is
// read after the dropdown, so a new pick is returned in the same frame.
GenerationModel show_generation_model_dropdown(std::size_t& chosen, std::span<const GenerationModel> offered,
                                               const ServicesConfig& services) {
    if (chosen >= offered.size()) chosen = 0;
    const auto name = [&](std::size_t i) { return generation_model_name(offered[i], services); };

    hint_label(tr("molvar_api.model_label"));
    wide_dropdown("generation_model", name(chosen), [&] {
        for (std::size_t i = 0; i < offered.size(); ++i) {
            if (dropdown_item(i == chosen, name(i)).clicked) chosen = i;
        }
    });
    return offered[chosen];
}

void show_generate_button(const GenerateForm& form, GenerationModel model, bool has_key, bool running,
                          UiActions& actions) {
    // Only a view into the form: the trimmed prompt, the path of the picture, or nothing when none
    // is chosen. An empty source keeps the button disabled. The action gets a string of its own,
    // since it outlives this call.
    const auto source = !form.from_image ? trim(form.prompt) : form.image ? form.image->path : std::string_view();
    // This model can be chosen in text mode too but needs a picture, so the button stays disabled
    // until the mode is switched.
    const bool needs_image = model == GenerationModel::GaussianSplat && !form.from_image;
    const auto text =
        running ? fmt::format("⏳ {}", tr("molvar_api.generating")) : fmt::format("✨ {}", tr("molvar_api.generate_btn"));

    const auto button = wide_button(text, has_key && !running && !source.empty() && !needs_image);
    if (button.clicked) actions.push_back(action::StartGeneration{{form.from_image, model, std::string(source)}});
    if (!has_key || needs_image) {
        button.tooltip(tr(has_key ? "molvar_api.splat_requires_image" : "molvar_api.no_api_key_tip"));
    }
}

}  // namespace

void show_generate_panel(GenerateForm& form, const Generation& generation, const ApiConfig& api,
                         const ServicesConfig& services, UiActions& actions) {
    show_generate_header();
    ui::space(6);
    show_generation_mode_switch(form.from_image);
    ui::space(12);

    // With 400 of room left the inputs get 284; with 150 they get the minimum of 60 and not 34.
    const float inputs_height = std::max(ui::available_height() - generate_area_height, min_inputs_height);
    ui::box({ui::available_width(), inputs_height}, [&] {
        ui::scroll_area("generation_inputs", {.max_height = inputs_height},
                        [&] { show_generation_inputs(form, generation, actions); });
    });

    ui::separator();
    ui::space(6);
    const auto model =
        show_generation_model_dropdown(form.model_index, offered_generation_models(api, services), services);
    ui::space(6);
    show_generate_button(form, model, has_api_key(api), generation.is_running(), actions);
}

}  // namespace kestrune
