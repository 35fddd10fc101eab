/*
 * Turns the object and connection records of a scene into lookup tables by id, and answers queries
 * from them. The build takes objects first, then models, then connections, since each step looks
 * up what the one before it stored. Connections and models point at object records that the index
 * owns on the heap, so these pointers survive a rehash of the map. The record tree has to outlive
 * the index.
 */
#include "model-import/fbx/document_index.hpp"

#include <algorithm>

#include "base/text.hpp"

namespace kestrune::fbx {
namespace {

using ConnectionMap = std::unordered_map<ObjectId, std::vector<FbxConnection>>;

std::span<const FbxConnection> connections_of(const ConnectionMap& map, ObjectId id) {
    // The span views the vector in the map, so it holds only while no connection is added. An id
    // without connections gives an empty span.
    const auto entry = map.find(id);
    return entry == map.end() ? std::span<const FbxConnection>() : entry->second;
}

ObjectList linked_objects(std::span<const FbxConnection> connections, const FbxObjectRecord* FbxConnection::*end,
                          ObjectClass wanted) {
    ObjectList linked;
    for (const auto& connection : connections) {
        // `end` picks which side of the connection is tested and returned: the child or the
        // parent.
        if (!connection.is_op && wanted.matches(*(connection.*end))) linked.push_back(connection.*end);
    }
    return linked;
}

Result<> add_object(FbxDocumentIndex& index, const FbxNode& record) {
    const auto id = property_as_int(record, 0);
    if (!id) return fail("FBX object missing int64 id");
    const auto label = as_text(property_as_bytes(record, 1).value_or(ByteSpan()));
    // A repeated id destroys the earlier object here, which is harmless only because no model or
    // connection points at it yet.
    index.objects[*id] = std::make_unique<FbxObjectRecord>(FbxObjectRecord{
        *id, utf8_lossy(without_class(label)), record.name, property_as_str(record, 2).value_or(""), &record});
    return {};
}

const FbxObjectRecord* find_object(const FbxDocumentIndex& index, std::optional<ObjectId> id) {
    // An id that could not be read ends up like one that is not in the map: as null.
    const auto entry = id ? index.objects.find(*id) : index.objects.end();
    return entry == index.objects.end() ? nullptr : entry->second.get();
}

void add_connection(FbxDocumentIndex& index, const FbxNode& record) {
    const auto* child = find_object(index, property_as_int(record, 1));
    const auto* parent = find_object(index, property_as_int(record, 2));
    if (record.name != "C" || !child || !parent) return;

    // Any type but "OP", even a missing one, counts as a link to the whole object.
    const FbxConnection connection{child, parent, property_as_str(record, 0) == "OP",
                                   property_as_str(record, 3).value_or("")};
    index.connections_by_child[child->id].push_back(connection);
    index.connections_by_parent[parent->id].push_back(connection);

    if (connection.is_op || child->kind != "Model" || parent->kind != "Model") return;
    // `at` finds both, because every object of kind "Model" was numbered before the first
    // connection is read.
    const auto child_model = index.model_index.at(child->id);
    const auto parent_model = index.model_index.at(parent->id);
    index.models[child_model].parent = parent_model;
    index.models[parent_model].children.push_back(child_model);
}

}  // namespace

ObjectList FbxDocumentIndex::objects_of(ObjectClass wanted) const {
    ObjectList found;
    for (const auto& [id, object] : objects) {
        if (wanted.matches(*object)) found.push_back(object.get());
    }
    // The hash map yields its entries in no fixed order, so the sort is what makes the result
    // repeatable.
    std::ranges::sort(found, {}, &FbxObjectRecord::id);
    return found;
}

std::span<const FbxConnection> FbxDocumentIndex::connections_from(ObjectId child) const {
    return connections_of(connections_by_child, child);
}

std::span<const FbxConnection> FbxDocumentIndex::connections_to(ObjectId parent) const {
    return connections_of(connections_by_parent, parent);
}

ObjectList FbxDocumentIndex::children_of(ObjectId parent, ObjectClass wanted) const {
    return linked_objects(connections_to(parent), &FbxConnection::child, wanted);
}

ObjectList FbxDocumentIndex::parents_of(ObjectId child, ObjectClass wanted) const {
    return linked_objects(connections_from(child), &FbxConnection::parent, wanted);
}

Result<FbxDocumentIndex> build_fbx_document_index(const FbxNode& objects, const FbxNode& connections) {
    FbxDocumentIndex index;
    index.objects.reserve(objects.children.size());
    for (const auto& record : objects.children) TRY(add_object(index, record));
    for (const auto* model : index.objects_of({"Model"})) {
        // The size before the push is the new model's position: models with ids 7 and 3 get 1 and
        // 0.
        index.model_index[model->id] = index.models.size();
        index.models.push_back({model, read_transform_properties(*model->record)});
    }
    for (const auto& record : connections.children) add_connection(index, record);
    return index;
}

std::vector<std::size_t> indices_of(const ObjectList& objects, const IndexById& map) {
    std::vector<std::size_t> indices;
    for (const auto* object : objects) {
        // Skipped objects leave no gap: for ids 5, 9, 7 and a map of 5 to 0 and 7 to 1, the result
        // is 0, 1.
        if (const auto entry = map.find(object->id); entry != map.end()) indices.push_back(entry->second);
    }
    return indices;
}

}  // namespace kestrune::fbx
