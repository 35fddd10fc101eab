#pragma once

#include <cstdint>
#include <string>

// A flat interface over a USD stage: handles, plain records and result codes, and no exception crosses it.
//
// - A null argument gives `USD_ERR_INVALID_STAGE` from the `usd_stage_` calls and `USD_ERR_INVALID_PRIM` from all
//   others, and nothing is written.
// - Records are passed in zeroed. What a call puts into one is the caller's until the record's free function releases
//   it, whatever the result was and whichever handles have been closed. The free and close functions accept null, and
//   the free functions a record that they have released before.
// - An empty string is returned as null, and an empty array as `USD_ERR_NO_DATA`.
// - A matrix is 16 floats with the translation in 12 to 14.
// - Values are those of the default time: what exists only as time samples is not seen, except in animations.
// - A stage and the handles made from it serve one thread at a time.

extern "C" {

enum : std::int32_t {
    USD_OK = 0,
    USD_ERR_FILE_NOT_FOUND = 1,
    USD_ERR_INVALID_STAGE = 2,
    USD_ERR_INVALID_PRIM = 3,
    /// Also for a result whose size does not fit its 32-bit count.
    USD_ERR_ALLOC_FAILED = 4,
    USD_ERR_NO_DATA = 5,
    USD_ERR_UNKNOWN = 99,
};

/// A mesh or skeleton handle keeps its stage alive, so handles may be closed in any order.
using usd_stage_handle = struct usd_stage*;
using usd_mesh_handle = struct usd_mesh*;
using usd_skeleton_handle = struct usd_skeleton*;

/// The stage's own value, when an array lends it rather than holding a copy.
using usd_value_handle = struct usd_value*;

/// The data of an array that lends a value must not be written.
struct usd_float_array {
    float* data;
    std::uint32_t len;
    usd_value_handle lent;
};

struct usd_uint32_array {
    std::uint32_t* data;
    std::uint32_t len;
    usd_value_handle lent;
};

struct usd_byte_array {
    std::uint8_t* data;
    std::uint32_t len;
};

void usd_free_string(char** text);
void usd_free_float_array(usd_float_array* array);
void usd_free_uint32_array(usd_uint32_array* array);
void usd_free_byte_array(usd_byte_array* array);

// Stages

struct usd_stage_metadata {
    std::int32_t up_axis_is_z;
    double meters_per_unit;
    /// Released with `usd_free_string`.
    char* default_prim_path;
};

struct usd_mesh_info {
    char* path;
    char* name;
    float world_transform[16];
    /// The skeleton that its binding names, for `usd_mesh_get_skinning`; null for none.
    char* skeleton_path;
};

struct usd_mesh_list {
    usd_mesh_info* items;
    std::uint32_t count;
};

struct usd_skeleton_info {
    char* path;
    char* name;
};

struct usd_skeleton_list {
    usd_skeleton_info* items;
    std::uint32_t count;
};

struct usd_scene_contents {
    usd_mesh_list meshes;
    usd_skeleton_list skeletons;
};

/// An absent file is `USD_ERR_FILE_NOT_FOUND`; one that is there but can't be read is `USD_ERR_INVALID_STAGE`.
std::int32_t usd_stage_open(const char* file_path, usd_stage_handle* out_stage);
/// The same, with a text for `usd_free_string`: why the file can't be read, or a line for each layer that is left out.
std::int32_t usd_stage_open_with_report(const char* file_path, usd_stage_handle* out_stage, char** out_report);
void usd_stage_close(usd_stage_handle stage);
/// Whether so much has been read from the stage that its properties now read as absent.
int usd_stage_is_exhausted(usd_stage_handle stage);

std::int32_t usd_stage_get_metadata(usd_stage_handle stage, usd_stage_metadata* out);

/// These list the prims of the default traversal, which does not enter instances.
std::int32_t usd_stage_collect_meshes(usd_stage_handle stage, usd_mesh_list* out);
std::int32_t usd_stage_collect_scene(usd_stage_handle stage, usd_scene_contents* out);
/// What a renderer draws: the same and the prims inside instances, each where its instance stands, but no mesh that is
/// invisible or whose purpose is guide or proxy. `USD_ERR_ALLOC_FAILED` when instances make too many prims.
std::int32_t usd_stage_collect_drawn(usd_stage_handle stage, usd_scene_contents* out);

void usd_free_mesh_list(usd_mesh_list* list);
void usd_free_skeleton_list(usd_skeleton_list* list);
void usd_free_scene_contents(usd_scene_contents* contents);

// Meshes

enum usd_interpolation : std::int32_t {
    /// The file does not say.
    USD_INTERPOLATION_UNSTATED,
    USD_INTERPOLATION_CONSTANT,
    USD_INTERPOLATION_PER_FACE,
    USD_INTERPOLATION_PER_POINT,
    USD_INTERPOLATION_PER_CORNER,
};

/// How a mesh's arrays are meant.
struct usd_mesh_layout {
    usd_interpolation normals;
    usd_interpolation uvs;
    /// The corners of a face run clockwise when seen from its front.
    std::uint8_t left_handed;
};

struct usd_subset_info {
    /// The subset's own material, or else the one that it inherits.
    char* material_path;
    usd_uint32_array indices;
};

struct usd_subset_list {
    usd_subset_info* items;
    std::uint32_t count;
};

std::int32_t usd_mesh_open(usd_stage_handle stage, const char* prim_path, usd_mesh_handle* out_mesh);
void usd_mesh_close(usd_mesh_handle mesh);

std::int32_t usd_mesh_get_points(usd_mesh_handle mesh, usd_float_array* out);
/// Normals and texture coordinates come with their indices resolved.
std::int32_t usd_mesh_get_normals(usd_mesh_handle mesh, usd_float_array* out);
std::int32_t usd_mesh_get_uvs(usd_mesh_handle mesh, usd_float_array* out);
/// The texture coordinates of the primvar `name` and how they vary, or where it has none those of `usd_mesh_get_uvs`.
std::int32_t usd_mesh_get_named_uvs(usd_mesh_handle mesh, const char* name, usd_float_array* out,
                                    usd_interpolation* out_interpolation);
std::int32_t usd_mesh_get_layout(usd_mesh_handle mesh, usd_mesh_layout* out);
std::int32_t usd_mesh_get_uv_set_count(usd_mesh_handle mesh, std::int32_t* out);

/// Counts and indices are the file's signed numbers bit for bit, unchecked.
std::int32_t usd_mesh_get_face_vertex_counts(usd_mesh_handle mesh, usd_uint32_array* out);
std::int32_t usd_mesh_get_face_vertex_indices(usd_mesh_handle mesh, usd_uint32_array* out);

/// The subsets of faces, of every family; those of points and edges are not listed.
std::int32_t usd_mesh_get_subsets(usd_mesh_handle mesh, usd_subset_list* out);
/// The copies of one material in the instances of one prototype come back as one path, here and in the subsets.
std::int32_t usd_mesh_get_bound_material(usd_mesh_handle mesh, char** out_path);

void usd_free_subset_list(usd_subset_list* list);

// Materials

/// Which part of a texture an input takes.
enum usd_texture_channel : std::int32_t {
    /// All colours, or the file does not say.
    USD_CHANNEL_RGB,
    USD_CHANNEL_RED,
    USD_CHANNEL_GREEN,
    USD_CHANNEL_BLUE,
    USD_CHANNEL_ALPHA,
};

struct usd_preview_surface {
    float diffuse_color[3];
    float metallic;
    float roughness;
    float opacity;
    float emissive_color[3];
    /// Resolved asset paths, or the authored ones where nothing is there.
    char* diffuse_texture;
    char* metallic_texture;
    char* roughness_texture;
    char* normal_texture;
    std::uint8_t use_specular_workflow;
    std::uint8_t reserved_flag;
    usd_texture_channel metallic_channel;
    usd_texture_channel roughness_channel;
    /// The primvar that the textures take their coordinates from, where a primvar reader names one.
    char* uv_set;
};

/// `USD_ERR_NO_DATA` unless the material's surface is connected directly to a UsdPreviewSurface shader.
std::int32_t usd_material_get_preview_surface(usd_stage_handle stage, const char* material_path,
                                              usd_preview_surface* out);
/// A relative path starts at the root layer, inside its package if it has one.
std::int32_t usd_resource_read_bytes(usd_stage_handle stage, const char* asset_path, usd_byte_array* out);

void usd_free_preview_surface(usd_preview_surface* surface);

// Skeletons

struct usd_joint_info {
    char* name;
    /// -1 for none.
    std::int32_t parent_index;
    float inverse_bind[16];
    float rest_local[16];
    float bind_world[16];
};

struct usd_joint_list {
    usd_joint_info* items;
    std::uint32_t count;
};

/// The four heaviest influences of each point, scaled to a sum of 1. Unused ones are joint 0 with weight 0.
struct usd_skin_weights {
    std::int32_t* joint_indices;
    float* joint_weights;
    /// Fewer than the mesh's points when the influences don't reach for all.
    std::uint32_t vertex_count;
    float geom_bind_transform[16];
};

struct usd_anim_info {
    std::uint8_t has_animation;
    /// The stage's range, not that of the samples.
    float start_seconds;
    float end_seconds;
    char* animation_path;
};

/// Local joint transforms, by frame and then by joint. An animation without time samples has one frame, at 0.
struct usd_anim_samples {
    float* translations;
    /// x, y, z, w
    float* rotations;
    float* scales;
    /// In seconds.
    float* times;
    std::uint32_t frame_count;
    std::uint32_t joint_count;
};

std::int32_t usd_skeleton_open(usd_stage_handle stage, const char* prim_path, usd_skeleton_handle* out_skeleton);
void usd_skeleton_close(usd_skeleton_handle skeleton);

std::int32_t usd_skeleton_get_joints(usd_skeleton_handle skeleton, usd_joint_list* out);
/// From the space in which the joints move into the world.
std::int32_t usd_skeleton_get_world_transform(usd_skeleton_handle skeleton, float out_matrix[16]);
std::int32_t usd_mesh_get_skinning(usd_stage_handle stage, usd_mesh_handle mesh, const char* skeleton_path,
                                   usd_skin_weights* out);
std::int32_t usd_skeleton_get_anim_info(usd_stage_handle stage, const char* skeleton_path, usd_anim_info* out);
std::int32_t usd_skeleton_sample_animation(usd_stage_handle stage, const char* skeleton_path, usd_anim_samples* out);

void usd_free_joint_list(usd_joint_list* list);
void usd_free_skin_weights(usd_skin_weights* weights);
void usd_free_anim_info(usd_anim_info* info);
void usd_free_anim_samples(usd_anim_samples* samples);
}

namespace kestrune::bridge {

/// A copy for `usd_free_string`. Null for an empty text, or when there is no memory.
char* make_usd_string(const std::string& text);

}  // namespace kestrune::bridge
