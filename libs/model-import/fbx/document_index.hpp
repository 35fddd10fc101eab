#pragma once

#include <string>
#include <unordered_map>

#include "model-import/fbx/node.hpp"
#include "model-import/fbx/transform.hpp"

// An FBX scene is a flat list of objects tied together by connections. The index points into the record tree.

namespace kestrune::fbx {

using ObjectId = std::int64_t;

/// From an object's id to the position of what was made from it in one of the scene's lists.
using IndexById = std::unordered_map<ObjectId, std::size_t>;

struct FbxObjectRecord {
    ObjectId id = 0;
    std::string name;
    /// The record's name: "Model", "Geometry", "Deformer".
    std::string_view kind;
    /// "Mesh", "LimbNode", "Cluster".
    std::string_view subclass;
    const FbxNode* record = nullptr;
};

/// A connection between two objects of the file.
struct FbxConnection {
    const FbxObjectRecord* child;
    const FbxObjectRecord* parent;
    /// It leads to one property of the parent ("OP") and not to the object as a whole ("OO").
    bool is_op;
    std::string_view property;
};

struct FbxModel {
    const FbxObjectRecord* object;
    FbxTransformProperties transform;
    /// Positions in the index's `models`. Of several parents the last one connected counts.
    std::optional<std::size_t> parent;
    std::vector<std::size_t> children;
};

/// Kind and, unless it is empty, subclass of the objects that a query asks for.
struct ObjectClass {
    std::string_view kind;
    std::string_view subclass;

    bool matches(const FbxObjectRecord& object) const {
        return object.kind == kind && (subclass.empty() || object.subclass == subclass);
    }
};

using ObjectList = std::vector<const FbxObjectRecord*>;

struct FbxDocumentIndex {
    /// Of two objects with one id the later counts.
    std::unordered_map<ObjectId, std::unique_ptr<FbxObjectRecord>> objects;
    std::unordered_map<ObjectId, std::vector<FbxConnection>> connections_by_child;
    std::unordered_map<ObjectId, std::vector<FbxConnection>> connections_by_parent;
    /// In ascending order of id, which is also the order of the scene's nodes.
    std::vector<FbxModel> models;
    IndexById model_index;

    /// In ascending order of id.
    ObjectList objects_of(ObjectClass wanted) const;

    // The rest answer in the order of the file's connections, and keep their duplicates.

    std::span<const FbxConnection> connections_from(ObjectId child) const;
    std::span<const FbxConnection> connections_to(ObjectId parent) const;
    /// Through "OO" connections.
    ObjectList children_of(ObjectId parent, ObjectClass wanted) const;
    ObjectList parents_of(ObjectId child, ObjectClass wanted) const;
};

/// Unusable connections and those that name an id without an object are left out.
Result<FbxDocumentIndex> build_fbx_document_index(const FbxNode& objects, const FbxNode& connections);

/// What the map holds for the objects, in their order and without those that it lacks.
std::vector<std::size_t> indices_of(const ObjectList& objects, const IndexById& map);

}  // namespace kestrune::fbx
