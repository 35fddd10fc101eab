/*
 * Draws the material part of the model info panel anew on each call: one chosen material with its
 * type, then either its texture slots or a colour swatch. The entry point settles which material
 * is shown, and a jump target overrides the remembered choice before the selector is drawn. The
 * chosen index and the preview textures live in the `MaterialView` between calls. A click on a
 * slot switches nothing here; it is queued as an action that names the material slot and the
 * texture slot. A model without a material list falls back to the slots noted in its facts.
 */
#include "gui/panels/model_info/material_section.hpp"

#include <fmt/core.h>

#include <algorithm>

#include "gui/panels/model_info/rows.hpp"
#include "gui/shared/widgets.hpp"

namespace kestrune::model_info {
namespace {

using enum TextureSlot;

// Indexed by `TextureSlot`, so the keys must stand in the order of its values. They end the
// translation keys of the labels and also name the thumbnail widgets, so each has to be distinct.
constexpr PerSlot<std::string_view> slot_keys{
    {"base_color", "normal", "metallic", "roughness", "emissive", "ao", "specular"}};

// These lists decide which rows can appear and in what order. In the specular list, `Specular`
// takes the place of `Metallic`.
constexpr std::array all_slots{BaseColor, Normal, Metallic, Roughness, Emissive, Occlusion, Specular};
constexpr std::array metallic_slots{BaseColor, Normal, Metallic, Roughness, Emissive, Occlusion};
constexpr std::array specular_slots{BaseColor, Normal, Specular, Roughness, Emissive, Occlusion};

// With the specular workflow `BaseColor` is looked up as "model_info.tex_diffuse" and `Roughness`
// as "model_info.tex_glossiness". Only the label differs; the slot and its key stay the same.
std::string slot_label(TextureSlot slot, bool specular_workflow) {
    auto name = slot_keys[slot];
    if (specular_workflow && slot == BaseColor) name = "diffuse";
    if (specular_workflow && slot == Roughness) name = "glossiness";
    return std::string(tr(fmt::format("model_info.tex_{}", name)));
}

void material_type_row(MaterialKind kind) {
    // The value of the kind is the index, so a new `MaterialKind` needs its key at the same
    // position.
    constexpr std::string_view keys[] = {"model_info.material_pbr", "model_info.material_unlit",
                                         "model_info.material_unknown"};
    info_row(tr("model_info.material_type"), tr(keys[static_cast<std::size_t>(kind)]));
}

/// The name, between arrows when there is a choice. Returns the index to show from now on.
std::size_t material_selector(std::string_view name, std::size_t count, std::size_t index) {
    const auto show_name = [&] {
        ui::label(name.empty() ? tr("model_info.material") : name,
                  {.size = 13, .color = ui::primary_text, .wrap = false});
    };
    const auto arrow = [](std::string_view glyph, bool enabled) {
        return ui::button(glyph, {.text_size = 16, .enabled = enabled}).clicked;
    };
    auto chosen = index;
    ui::row([&] {
        if (count < 2) return show_name();
        // Both arrows are tested against the index that was passed in. With three materials and
        // index 2, 2 + 1 < 3 is false and the right arrow is disabled, which keeps the result in
        // range.
        if (arrow("◀", index > 0)) --chosen;
        // The right arrow is laid out before the name, so that the available width read after it
        // is what the name may fill.
        ui::row_from_right([&] {
            if (arrow("▶", index + 1 < count)) ++chosen;
            const Vec2 size{ui::available_width(), ui::line_height(13)};
            ui::box(size, ui::top_down_centered, show_name);
        });
    });
    return chosen;
}

void base_color_swatch(Vec3 color) {
    // A channel above 1 stops at 255 instead of wrapping round: 1.5 gives 382.5, which becomes
    // 255.
    const auto byte = [](float channel) { return saturating_cast<std::uint8_t>(channel * 255); };
    const ui::Color fill{byte(color.r), byte(color.g), byte(color.b)};
    ui::row([&] {
        ui::paint_rect(ui::allocate(Vec2(14)), 2, fill, {1, field_outline});
        ui::label(fmt::format("#{:02X}{:02X}{:02X}", fill.r, fill.g, fill.b));
    });
}

/// The slots that have a texture, or should have.
std::vector<TextureSlot> slots_in_use(const MaterialTextureInfo& material, std::span<const TextureSlot> candidates) {
    std::vector<TextureSlot> slots;
    // Keeps the order of the candidates, so the caller's list sets the order of the rows.
    std::ranges::copy_if(candidates, std::back_inserter(slots),
                         [&](TextureSlot slot) { return material.previews[slot] || material.missing[slot]; });
    return slots;
}

/// The slots that the import saw in use anywhere in the model.
std::vector<TextureSlot> slots_in_use(const ModelFacts& facts) {
    // Indexed by `TextureSlot` too, so the facts are listed in the same order as `slot_keys`.
    const PerSlot<bool> used{{facts.has_base_color_texture, facts.has_normal_texture, facts.has_metallic_texture,
                              facts.has_roughness_texture, facts.has_emissive_texture, facts.has_occlusion_texture,
                              facts.has_specular_texture}};
    std::vector<TextureSlot> slots;
    std::ranges::copy_if(all_slots, std::back_inserter(slots), [&](TextureSlot slot) { return used[slot]; });
    return slots;
}

void show_texture_slots(const MaterialTextureInfo& material, std::span<const TextureSlot> slots,
                        const ModelSwitches& switches, PreviewSlots& previews, UiActions& actions) {
    const auto& flags = switches.texture_slot_flags;
    const auto index = material.material_slot;
    ui::column([&] {
        ui::set_spacing_y(switch_row_gap);
        for (const auto slot : slots) {
            // Needs a variable of its own, because the row holds only a view of the text.
            const auto label = slot_label(slot, material.specular_workflow);
            // A material slot past the end of the flags counts as switched on: with two entries,
            // slot 2 shows "✓".
            const TextureSlotRow row{.slot_key = slot_keys[slot],
                                     .label = label,
                                     .preview = material.previews[slot].get(),
                                     .enabled = index >= flags.size() || flags[index][slot],
                                     .missing = material.missing[slot]};
            if (texture_slot_row(row, previews)) actions.push_back(action::ToggleTextureSlot{index, slot});
        }
    });
}

/// For a model whose materials are not known one by one.
void show_unknown_material(MaterialView& view, const ModelView& model, UiActions& actions) {
    const auto slots = slots_in_use(*model.model_inspection);
    if (slots.empty()) return;
    ui::space(2);
    // A count of 1 leaves out the arrows, and the empty name is replaced by the general word for a
    // material. The result is dropped, as there is nothing to choose.
    material_selector("", 1, 0);
    material_type_row(MaterialKind::Unknown);
    // An empty material has no previews, so the rows show the checkerboard.
    show_texture_slots({}, slots, model.switches, view.previews, actions);
}

// Needs at least one material, since it returns a reference into the list.
const MaterialTextureInfo& choose_material(const std::vector<MaterialTextureInfo>& materials, std::size_t& selected,
                                           std::optional<std::size_t> jump_target) {
    ui::space(2);
    // The index may be left over from a model with more materials.
    if (selected >= materials.size()) selected = 0;
    // The target is a material slot and not an index: if the materials have slots 0, 2 and 5, a
    // target of 5 selects index 2. A target that no material has leaves the selection alone.
    const auto target =
        jump_target ? std::ranges::find(materials, *jump_target, &MaterialTextureInfo::material_slot) : materials.end();
    if (target != materials.end()) selected = static_cast<std::size_t>(target - materials.begin());

    // Comes after the jump, so that the name drawn is already that of the target. After an arrow
    // click the returned material is the new one at once, while the name follows on the next call.
    const ui::Rect selector =
        ui::column([&] { selected = material_selector(materials[selected].name, materials.size(), selected); });
    // Only on a jump, or the panel would be pulled back here on each call.
    if (target != materials.end()) ui::scroll_to(selector);
    return materials[selected];
}

}  // namespace

void show_material_section(MaterialView& view, const ModelView& model, std::optional<std::size_t> jump_target,
                           UiActions& actions) {
    muted_section_heading(tr("model_info.material"));
    const auto& materials = model.model_inspection->materials;
    if (materials.empty()) return show_unknown_material(view, model, actions);

    const auto& material = choose_material(materials, view.selected_material, jump_target);
    material_type_row(material.kind);
    // Tested against all slots and not the workflow's list, so the swatch is kept for a material
    // with no texture, present or missing, in any slot.
    if (slots_in_use(material, all_slots).empty()) return base_color_swatch(material.base_color_factor);
    const auto slots = slots_in_use(material, material.specular_workflow ? specular_slots : metallic_slots);
    show_texture_slots(material, slots, model.switches, view.previews, actions);
}

}  // namespace kestrune::model_info
