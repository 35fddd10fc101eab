/*
 * Turns the tables of a crate file into a layer in one pass over its specs, sending each spec's
 * fields to the prim, the property or the layer metadata they describe. Lists, links and plain
 * values are decoded during that pass, while defaults and time samples are kept as the raw bits of
 * their reps. Those bits come back later as value ids, which the store decodes against the same
 * crate file. The store therefore owns the file and moves into the layer. A read error in a list
 * or link ends the whole read, while a plain value that cannot be decoded counts as absent.
 */
#include "usd/layer/crate_layer.hpp"

#include "usd/layer/crate_value.hpp"

namespace kestrune::usd {
namespace {

/// Any number of specs may share one stored list, so the file's size alone does not bound what they add up to.
constexpr std::uint64_t max_list_items = 1 << 25;
// A minor version. From 0.8 on a payload carries a time offset as a reference does; reading one
// from an older file would eat into the next item.
constexpr int first_version_with_payload_offsets = 8;

// An id is the bits of a `ValueRep`, so no table leads from ids to values, but an id means
// something only together with the file it came from.
struct CrateValues final : ValueStore {
    CrateFile file;

    // Nothing is cached: each call decodes again and returns a value of its own. A failed read
    // becomes a default value, which keeps the pointer from being null.
    ValuePtr value(ValueId id) const override {
        auto decoded = read_crate_value(file, {id});
        return std::make_shared<Value>(decoded ? *std::move(decoded) : Value());
    }

    // The array bit is tested first, so that the short circuit spares decoding a whole array.
    bool is_block(ValueId id) const override { return !ValueRep{id}.is_array() && value(id)->is_block(); }

    // A list that cannot be read gives no samples. The ids in the samples are reps again, to be
    // passed to `value`.
    std::vector<TimeSample> time_samples(ValueId id) const override {
        auto decoded = read_crate_time_samples(file, {id});
        return decoded ? *std::move(decoded) : std::vector<TimeSample>();
    }
};

/// The lists of a list op in the order they are stored, with their bits in its first byte.
constexpr std::pair<ListEditKind, std::uint8_t> stored_list_edits[] = {
    {ListEditKind::Explicit, 0x02}, {ListEditKind::Add, 0x04},    {ListEditKind::Prepend, 0x20},
    {ListEditKind::Append, 0x40},   {ListEditKind::Delete, 0x08}, {ListEditKind::Reorder, 0x10},
};
// Makes the op explicit without a stored list, so a first byte of 0x01 alone gives an explicit
// list of no items.
constexpr std::uint8_t explicit_mode_bit = 0x01;

// 0, 1 and 2 are Def, Over and Class. Larger numbers give Over, which is also what a prim without
// the field has.
Specifier specifier_numbered(std::uint64_t number) {
    constexpr Specifier specifiers[] = {Specifier::Def, Specifier::Over, Specifier::Class};
    return number < std::size(specifiers) ? specifiers[number] : Specifier::Over;
}

/// A field is known by its name and its type together. One of another type than expected is passed over.
class CrateLayerReader {
public:
    CrateLayerReader(const CrateFile& file, Layer& layer) : file_(file), layer_(layer) {}

    Result<> read() {
        for (const auto& spec : file_.specs) TRY(read_spec(spec));
        auto& sublayers = layer_.metadata.sublayers;
        // The assets and their offsets are two separate fields that may come in either order, so
        // they are joined only after all specs are read. With three assets and two offsets, the
        // third sublayer gets offset 0 and scale 1; surplus offsets are dropped.
        for (std::size_t i = 0; i < sublayer_assets_.size(); ++i) {
            sublayers.push_back(
                {sublayer_assets_[i], {}, i < sublayer_times_.size() ? sublayer_times_[i] : TimeOffset()});
        }
        return {};
    }

private:
    // Reads one item of a list. Passing it as a member pointer lets the same list code serve
    // tokens, strings, paths and links.
    template <class T>
    using ReadItem = Result<T> (CrateLayerReader::*)(ByteReader&);

    Result<> read_spec(const CrateSpec& spec) {
        using enum CrateSpecKind;
        if (spec.kind == Attribute || spec.kind == Relationship) {
            if (!spec.path.is_property()) return {};
            // Indexing creates the prim if its own spec has not come yet, so the order of the
            // specs does not matter.
            auto& property = layer_.prims[spec.path.parent()].properties[spec.path.name()];
            // Must be set before the fields are read, because it decides whether `targetPaths` or
            // `connectionPaths` fills the targets.
            property.is_relationship = spec.kind == Relationship;
            for (const auto index : spec.fields) TRY(read_property_field(property, file_.fields[index]));
        } else if (spec.kind == Prim || spec.kind == Variant || spec.kind == Root) {
            auto& prim = layer_.prims[spec.path];
            for (const auto index : spec.fields) {
                TRY(read_prim_field(prim, file_.fields[index]));
                // The root's fields go through both readers: `primChildren` belongs to its prim
                // spec, `upAxis` to the layer. Each reader passes over names it does not know.
                if (spec.kind == Root) TRY(read_layer_field(file_.fields[index]));
            }
        }
        return {};
    }

    Result<> read_layer_field(const CrateField& field) {
        if (is(field, "subLayers", CrateType::StringVector)) {
            return read_vector(field, sublayer_assets_, &CrateLayerReader::read_string);
        }
        if (is(field, "subLayerOffsets", CrateType::LayerOffsetVector)) {
            return read_vector(field, sublayer_times_, &CrateLayerReader::read_time_offset);
        }
        set_plain_field(layer_.metadata, field.name, plain_value(field));
        return {};
    }

    Result<> read_prim_field(PrimSpec& prim, const CrateField& field) {
        using enum CrateType;
        constexpr auto token = &CrateLayerReader::read_token;
        constexpr auto string = &CrateLayerReader::read_string;
        constexpr auto path = &CrateLayerReader::read_path;
        constexpr auto reference = &CrateLayerReader::read_reference;
        constexpr auto payload = &CrateLayerReader::read_payload;
        if (is(field, "primChildren", TokenVector)) return read_vector(field, prim.children, token);
        if (is(field, "primOrder", TokenVector)) return read_vector(field, prim.child_order, token);
        if (is(field, "propertyOrder", TokenVector)) return read_vector(field, prim.property_order, token);
        if (is(field, "apiSchemas", TokenListOp)) return read_list_op(field, prim.api_schemas, token);
        if (is(field, "variantSetNames", StringListOp)) return read_list_op(field, prim.variant_sets, string);
        if (is(field, "inheritPaths", PathListOp)) return read_list_op(field, prim.inherits, path);
        if (is(field, "specializes", PathListOp)) return read_list_op(field, prim.specializes, path);
        if (is(field, "references", ReferenceListOp)) return read_list_op(field, prim.references, reference);
        if (is(field, "payload", PayloadListOp)) return read_list_op(field, prim.payloads, payload);
        // The same name with another type, so the type alone picks between this and the list op
        // above.
        if (is(field, "payload", Payload)) return read_lone_payload(field, prim);
        if (is(field, "variantSelection", VariantSelections)) return read_variant_selections(field, prim);

        // The number sits in the payload bits themselves, which are no offset here.
        if (is(field, "specifier", Specifier)) {
            prim.specifier = specifier_numbered(field.rep.payload());
        } else if (field.name == "typeName") {
            prim.type_name = single_text(plain_value(field)).value_or("");
        } else {
            set_plain_field(prim, field.name, plain_value(field));
        }
        return {};
    }

    Result<> read_property_field(PropertySpec& property, const CrateField& field) {
        if (is(field, property.is_relationship ? "targetPaths" : "connectionPaths", CrateType::PathListOp)) {
            return read_list_op(field, property.targets, &CrateLayerReader::read_path);
        }
        // Only the rep is kept, whatever its type, so a large array costs nothing until the store
        // is asked for it.
        if (field.name == "default") {
            property.default_value = field.rep.bits;
        } else if (is(field, "timeSamples", CrateType::TimeSamples)) {
            property.time_samples = field.rep.bits;
        } else if (field.name == "typeName") {
            property.type_name = single_text(plain_value(field)).value_or("");
            // "float[]" becomes "float" with `is_array` set. The flag has to be taken before the
            // suffix is cut off.
            property.is_array = property.type_name.ends_with("[]");
            if (property.is_array) property.type_name.remove_suffix(2);
        } else {
            set_plain_field(property, field.name, plain_value(field));
        }
        return {};
    }

    static bool is(const CrateField& field, std::string_view name, CrateType type) {
        return field.rep.type() == type && field.name == name;
    }

    // Arrays are refused before any decoding, and so are nested reps, whose real type is known
    // only after following them. An error is swallowed here, so one damaged plain field does not
    // cost the whole layer.
    Value plain_value(const CrateField& field) const {
        if (field.rep.is_array() || field.rep.type() == CrateType::Nested) return {};
        return read_crate_value(file_, field.rep).value_or(Value());
    }

    // Draws on one budget for the whole layer. The count is compared before it is subtracted, so
    // the unsigned remainder cannot wrap: with 10 items left, a count of 11 fails and a count of
    // 10 leaves 0.
    Result<std::uint64_t> read_count(ByteReader& in) {
        const auto count = TRY(in.u64());
        if (count > list_items_left_) return fail("the lists of the crate file are too long");
        list_items_left_ -= count;
        return count;
    }

    // The vector is not reserved from the stored count, so memory grows only with items that were
    // really read.
    template <class T>
    Result<std::vector<T>> read_items(ByteReader& in, ReadItem<T> read_item) {
        std::vector<T> items;
        for (auto count = TRY(read_count(in)); count > 0; --count) items.push_back(TRY((this->*read_item)(in)));
        return items;
    }

    template <class T>
    Result<> read_vector(const CrateField& field, std::vector<T>& items, ReadItem<T> read_item) {
        auto in = TRY(file_.reader_at(field.rep.payload()));
        items = TRY(read_items(in, read_item));
        return {};
    }

    // The lists follow one another without a directory, so they must be read in the order of
    // `stored_list_edits`. A first byte of 0x28 means the prepended items and then the deleted
    // ones.
    template <class T>
    Result<> read_list_op(const CrateField& field, ListOp<T>& op, ReadItem<T> read_item) {
        auto in = TRY(file_.reader_at(field.rep.payload()));
        const auto bits = TRY(in.u8());
        if (bits & explicit_mode_bit) set_list_edit(op, ListEditKind::Explicit, {});
        for (const auto& [kind, bit] : stored_list_edits) {
            if (bits & bit) set_list_edit(op, kind, TRY(read_items(in, read_item)));
        }
        return {};
    }

    /// The form from before payloads were lists.
    Result<> read_lone_payload(const CrateField& field, PrimSpec& prim) {
        auto in = TRY(file_.reader_at(field.rep.payload()));
        const auto payload = TRY(read_payload(in));
        // The vector holds one copy of the payload, or none if its asset is empty; the latter
        // leaves an explicit empty list.
        set_list_edit(prim.payloads, ListEditKind::Explicit, std::vector(payload.asset.empty() ? 0 : 1, payload));
        return {};
    }

    Result<> read_variant_selections(const CrateField& field, PrimSpec& prim) {
        auto in = TRY(file_.reader_at(field.rep.payload()));
        for (auto count = TRY(read_count(in)); count > 0; --count) {
            const auto set = TRY(read_string(in));
            // If a set is stored twice, the later selection wins.
            prim.variant_selections[set] = TRY(read_string(in));
        }
        return {};
    }

    Result<std::string_view> read_token(ByteReader& in) { return file_.token(TRY(in.u32())); }
    Result<std::string_view> read_string(ByteReader& in) { return file_.string(TRY(in.u32())); }
    Result<Path> read_path(ByteReader& in) { return file_.path(TRY(in.u32())); }
    Result<TimeOffset> read_time_offset(ByteReader& in) { return in.read<TimeOffset>(); }

    // The items are stored in this order. Without a stored offset, the link keeps the identity,
    // offset 0 and scale 1.
    Result<LayerLink> read_link(ByteReader& in, bool has_time_offset) {
        LayerLink link;
        link.asset = TRY(read_string(in));
        link.prim = TRY(read_path(in));
        if (has_time_offset) link.time = TRY(read_time_offset(in));
        return link;
    }

    Result<LayerLink> read_payload(ByteReader& in) {
        return read_link(in, file_.minor_version >= first_version_with_payload_offsets);
    }

    Result<LayerLink> read_reference(ByteReader& in) {
        const auto link = TRY(read_link(in, true));
        // The custom data is not kept, but it has to be walked because the next reference starts
        // right behind it. Each entry is a key, a link to its value and the value's rep, where the
        // link leads.
        for (auto custom_entries = TRY(read_count(in)); custom_entries > 0; --custom_entries) {
            TRY(read_string(in));
            TRY(follow_link(in));
            TRY(in.skip(sizeof(ValueRep)));
        }
        return link;
    }

    const CrateFile& file_;
    Layer& layer_;
    std::vector<std::string_view> sublayer_assets_;
    std::vector<TimeOffset> sublayer_times_;
    // Shared by all lists of the layer, not renewed for each one.
    std::uint64_t list_items_left_ = max_list_items;
};

}  // namespace

Result<Layer> read_crate_layer(const Asset& asset, Path root) {
    // The file is read into its final place on the heap, so moving the store into the layer later
    // does not move the file.
    auto store = std::make_unique<CrateValues>();
    store->file = TRY(read_crate_file(asset, root));
    Layer layer;
    TRY(CrateLayerReader(store->file, layer).read());
    // The specs have done their work. The tokens and strings must stay, since texts are still
    // looked up when values are decoded.
    store->file.specs = {};
    layer.values = std::move(store);
    return layer;
}

}  // namespace kestrune::usd
