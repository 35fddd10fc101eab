/*
 * Releases the memory that the bridge hands out and makes the strings among it. The free functions
 * differ only in which pointers a record owns; the shared templates above them do the deleting and
 * reset the pointers, which is what makes a second call on the same record harmless. Strings and
 * arrays must come from new[], because they are released with delete[].
 */
#include <cstring>
#include <new>
#include <span>
#include <utility>

#include "bridge/usd_support.hpp"

namespace {

// Nulls the caller's pointer as it deletes, so a repeated call deletes null, which does nothing.
template <class T>
void release(T*& items) {
    delete[] std::exchange(items, nullptr);
}

template <class Array>
void release_array(Array* array) {
    if (!array || !array->data) return;
    release(array->data);
    array->len = 0;
}

// A lent array does not own its data: only the handle is deleted, and the data pointer is dropped
// without delete[]. Without a handle the data is the array's own copy.
template <class Array>
void release_lendable_array(Array* array) {
    if (!array || !array->lent) return release_array(array);
    delete std::exchange(array->lent, nullptr);
    array->data = nullptr;
    array->len = 0;
}

// Entries go before the array that holds them, since their pointers live inside it. A list whose
// items are null is treated as empty whatever its count says.
template <class List, class ReleaseEntry>
void release_list(List* list, ReleaseEntry release_entry) {
    if (!list) return;
    for (auto& entry : std::span(list->items, list->items ? list->count : 0)) release_entry(entry);
    release(list->items);
    list->count = 0;
}

constexpr auto release_path_and_name = [](auto& entry) {
    release(entry.path);
    release(entry.name);
};

}  // namespace

char* kestrune::bridge::make_usd_string(const std::string& text) {
    // One byte more than the text for the terminator, so "abc" takes 4. The nothrow form turns a
    // lack of memory into null instead of an exception.
    char* copy = text.empty() ? nullptr : new (std::nothrow) char[text.size() + 1];
    if (copy) std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

void usd_free_string(char** text) {
    if (text) release(*text);
}

void usd_free_float_array(usd_float_array* array) { release_lendable_array(array); }
void usd_free_uint32_array(usd_uint32_array* array) { release_lendable_array(array); }
void usd_free_byte_array(usd_byte_array* array) { release_array(array); }

void usd_free_mesh_list(usd_mesh_list* list) {
    release_list(list, [](usd_mesh_info& entry) {
        release_path_and_name(entry);
        release(entry.skeleton_path);
    });
}
void usd_free_skeleton_list(usd_skeleton_list* list) { release_list(list, release_path_and_name); }

void usd_free_scene_contents(usd_scene_contents* contents) {
    if (!contents) return;
    usd_free_mesh_list(&contents->meshes);
    usd_free_skeleton_list(&contents->skeletons);
}

void usd_free_subset_list(usd_subset_list* list) {
    release_list(list, [](usd_subset_info& subset) {
        release(subset.material_path);
        // Subset indices are filled by copy_array and never lent, so deleting the data is enough.
        // Lending them would need release_lendable_array here.
        release(subset.indices.data);
    });
}

void usd_free_preview_surface(usd_preview_surface* surface) {
    if (!surface) return;
    release(surface->diffuse_texture);
    release(surface->metallic_texture);
    release(surface->roughness_texture);
    release(surface->normal_texture);
    release(surface->uv_set);
}

void usd_free_joint_list(usd_joint_list* list) {
    release_list(list, [](usd_joint_info& joint) { release(joint.name); });
}

void usd_free_skin_weights(usd_skin_weights* weights) {
    if (!weights) return;
    release(weights->joint_indices);
    release(weights->joint_weights);
    weights->vertex_count = 0;
}

void usd_free_anim_info(usd_anim_info* info) {
    if (info) release(info->animation_path);
}

void usd_free_anim_samples(usd_anim_samples* samples) {
    if (!samples) return;
    // The loop deletes through copies of the pointers, so the record still holds the old ones
    // until the assignment below clears it.
    for (float* array : {samples->translations, samples->rotations, samples->scales, samples->times}) delete[] array;
    *samples = {};
}
