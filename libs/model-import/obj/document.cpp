/*
 * Reads an OBJ file into objects that each have their own lists. The parsed statements first give
 * the material libraries, then their faces are cut into objects, and last the file-wide lists are
 * shared out. Materials must come before the cutting, because an object refers to its material by
 * its place in that list. The spans of corners run parallel to the objects from then on. A failed
 * library is kept inside the document, while a file that cannot be read or parsed fails the whole
 * call.
 */
#include "model-import/obj/document.hpp"

#include <algorithm>
#include <set>

#include "base/file.hpp"
#include "base/parallel.hpp"
#include "base/path.hpp"
#include "base/text.hpp"
#include "model-import/obj/statements.hpp"
#include "model-import/texture_file.hpp"

namespace kestrune::obj {
namespace {

/// `mtllib` is followed by one name that may hold spaces, or by several names, and perhaps by a comment.
std::vector<std::string> library_paths(std::string_view folder, std::string_view argument) {
    auto names = trim(argument.substr(0, argument.find(" #")));
    // The uncut argument goes first, so that a file whose name really holds ` #` is found. Only if
    // neither form is a file is the text split into words: `a.mtl b.mtl` then gives two paths.
    for (const auto whole : {argument, names}) {
        if (auto path = side_file_path(folder, whole); is_regular_file(path)) return {path};
    }
    // These paths are not checked here. One that does not exist fails later, in `read_library`.
    std::vector<std::string> paths;
    while (!names.empty()) paths.push_back(side_file_path(folder, take_word(names)));
    return paths;
}

Result<std::vector<Material>> read_library(const std::string& path) {
    const auto bytes = read_file(path);
    if (!bytes) return fail("open file failed");
    return parse_mtl(as_text(*bytes));
}

Result<std::vector<Material>> read_libraries(std::string_view folder, std::span<const Directive> directives) {
    std::vector<Material> materials;
    std::optional<Error> failure;
    std::set<std::string> seen;
    for (const auto& directive : directives) {
        if (directive.kind != Directive::Kind::MaterialLibrary) continue;
        for (const auto& path : library_paths(folder, directive.argument)) {
            // A library named twice is read once, even under two spellings. A path without a
            // canonical form is compared as written.
            if (!seen.insert(canonical_path(path).value_or(path)).second) continue;
            if (auto library = read_library(path)) {
                std::ranges::move(*library, std::back_inserter(materials));
            } else {
                failure = library.error();
            }
        }
    }
    // One readable library with a material is enough to hide the failures of the others. Of
    // several failures the last is reported.
    if (failure && materials.empty()) return fail_with(*failure);
    return materials;
}

/// Fills in the objects' names, materials and arities, and returns the corners of each.
std::vector<std::span<const Corner>> divide_into_objects(const Statements& file, Document& document) {
    // A long name would otherwise be copied for each of a million changes of material.
    constexpr std::size_t max_name_size = 1024;

    // The keys are views into the materials' names, so the materials must stay as they are while
    // the map is in use. Of two materials with the same name the later one wins.
    std::map<std::string_view, std::size_t> material_ids;
    for (std::size_t id = 0; document.materials && id < document.materials->size(); ++id) {
        material_ids[(*document.materials)[id].name] = id;
    }

    std::vector<std::span<const Corner>> corners;
    std::string name = "unnamed_object";
    std::optional<std::size_t> material;
    std::size_t first_face = 0, first_corner = 0;
    // Closes the run of faces that began at `first_face`. An empty run makes no object, so of two
    // names in a row only the second is used.
    const auto end_object = [&](std::size_t end_face, std::size_t end_corner) {
        if (end_face == first_face) return;
        auto& object = document.objects.emplace_back(Object{.name = name, .material_id = material});
        const auto arities = std::span(file.arities).subspan(first_face, end_face - first_face);
        if (std::ranges::any_of(arities, [](auto arity) { return arity != 3; }))
            object.face_arities.assign(arities.begin(), arities.end());
        // The span points into `file.corners`, so the result is good only as long as `file` lives.
        corners.push_back(std::span(file.corners).subspan(first_corner, end_corner - first_corner));
        first_face = end_face;
        first_corner = end_corner;
    };

    for (const auto& directive : file.directives) {
        if (directive.kind == Directive::Kind::Name) {
            // The run has to end before the name changes, because `end_object` takes the current
            // name and material.
            end_object(directive.face, directive.corner);
            name = utf8_lossy(directive.argument.substr(0, max_name_size));
        } else if (directive.kind == Directive::Kind::UseMaterial) {
            const auto found = material_ids.find(directive.argument);
            // An unknown name means no material. Naming the current material again does not split
            // the object.
            const auto next = found == material_ids.end() ? std::nullopt : std::optional(found->second);
            if (next != material) end_object(directive.face, directive.corner);
            material = next;
        }
    }
    // No directive follows the last faces, so their run is closed here.
    end_object(file.arities.size(), file.corners.size());
    return corners;
}

/// Turns indices into one of the file-wide lists into indices into the part of it that an object uses.
class Renumbering {
public:
    Renumbering(std::uint32_t Corner::*member, std::size_t list_size)
        : member_(member), own_index_(list_size, unused) {}

    /// The corners' new indices; empty when they use nothing of the list.
    Bulk<std::uint32_t> renumber(std::span<const Corner> corners) {
        // Clears only the entries that the previous object used. Refilling the whole list would
        // cost the size of the file for every object.
        for (const auto index : used_) own_index_[index] = unused;
        used_.clear();
        if (own_index_.empty()) return {};

        Bulk<std::uint32_t> indices(corners.size());
        // Numbers are given by first use: corners with 7, 9, 7 become 0, 1, 0, and `used_` holds
        // 7, 9.
        for (std::size_t i = 0; i < corners.size(); ++i) indices[i] = own_index_of(corners[i].*member_);
        // No corner refers to the list, so the indices would be mere fillers.
        if (used_.empty()) return {};
        return indices;
    }

    /// What the last corners use of a file-wide list.
    template <class T>
    Bulk<T> used_part(const Bulk<T>& list) const {
        // Call this after `renumber` for the same object. The list must be empty or as long as the
        // one the numbering was made for, which lets the numbering of positions pick out colours
        // too.
        Bulk<T> part(list.empty() ? 0 : used_.size());
        parallel_for(part.size(), [&](std::size_t i) { part[i] = list[used_[i]]; });
        return part;
    }

private:
    static constexpr std::uint32_t unused = UINT32_MAX;

    std::uint32_t own_index_of(std::uint32_t index) {
        // Such an index never enters `used_`. An undefined one keeps its value and so stays
        // outside the object's part, which is no longer than the file's list: with 10 entries in
        // the file, 12 remains 12.
        if (index >= own_index_.size()) return index == Corner::absent ? 0 : index;
        if (own_index_[index] == unused) {
            own_index_[index] = static_cast<std::uint32_t>(used_.size());
            used_.push_back(index);
        }
        return own_index_[index];
    }

    std::uint32_t Corner::*member_;
    // The two undo each other: `own_index_[used_[k]]` is k, and entries not named in `used_` are
    // `unused`.
    Bulk<std::uint32_t> own_index_;
    Bulk<std::uint32_t> used_;
};

/// None where the lines of an object's positions give none; grey for a position without one beside those with one.
Bulk<Vec3> colors_of_object(Bulk<Vec3> colors) {
    constexpr float missing_grey = 0.8f;
    if (std::ranges::none_of(colors, is_given)) return {};
    for (auto& color : colors) color = is_given(color) ? color : Vec3(missing_grey);
    return colors;
}

void fill_lists(const Statements& file, std::span<const std::span<const Corner>> corners, std::span<Object> objects) {
    const auto fill_positions = [&] {
        Renumbering numbering(&Corner::position, file.positions.size());
        for (std::size_t i = 0; i < objects.size(); ++i) {
            objects[i].indices = numbering.renumber(corners[i]);
            objects[i].positions = numbering.used_part(file.positions);
            objects[i].vertex_color = colors_of_object(numbering.used_part(file.colors));
        }
    };
    const auto fill = [&](auto member, const auto& list, auto own_indices, auto own_list) {
        Renumbering numbering(member, list.size());
        for (std::size_t i = 0; i < objects.size(); ++i) {
            objects[i].*own_indices = numbering.renumber(corners[i]);
            objects[i].*own_list = numbering.used_part(list);
        }
    };
    // Each task has its own `Renumbering` and writes other members of the objects, so they need no
    // lock. Positions and colours share one numbering and therefore one task.
    parallel_tasks(3, [&](std::size_t task) {
        if (task == 0) fill_positions();
        if (task == 1) fill(&Corner::texcoord, file.texcoords, &Object::texcoord_indices, &Object::texcoords);
        if (task == 2) fill(&Corner::normal, file.normals, &Object::normal_indices, &Object::normals);
    });
}

}  // namespace

Result<Document> read_document(const std::string& path) {
    const auto file = TRY(parse_statements(TRY(read_file(path))));
    Document document{.materials = read_libraries(parent_path(path), file.directives)};
    const auto corners = divide_into_objects(file, document);
    fill_lists(file, corners, document.objects);
    return document;
}

}  // namespace kestrune::obj
