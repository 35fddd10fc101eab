/*
 * Parses the text form of a layer in one pass, straight into a Layer. A stack of open braces tells
 * which prim the current statement belongs to; a statement either opens another body or fills that
 * prim's properties, list edits and fields. Values go into a store on the side, and the specs hold
 * only their index there. The same store keeps the characters of the names, so it has to move into
 * the layer at the end. The first error ends the reading, and the half-filled layer is dropped.
 */
#include "usd/layer/text_layer.hpp"

#include <algorithm>

#include "usd/layer/text_value.hpp"

namespace kestrune::usd {
namespace {

/// Text has to be parsed to be checked, so all its values are kept as they were read.
struct TextValues final : ValueStore {
    /// What the layer and its values keep of the file.
    KeptText text;
    // An id counts either in this list or in sample_lists: value() and is_block() take the first
    // kind, time_samples() the second. Both start at 0, so mixing them up would go unnoticed.
    std::vector<ValuePtr> values;
    std::vector<std::vector<TimeSample>> sample_lists;

    ValuePtr value(ValueId id) const override { return values[id]; }
    bool is_block(ValueId id) const override { return values[id]->is_block(); }
    std::vector<TimeSample> time_samples(ValueId id) const override { return sample_lists[id]; }
};

/// Sorts by time. Of two samples at one time the later one counts.
void sort_samples(std::vector<TimeSample>& samples) {
    std::stable_sort(samples.begin(), samples.end(), [](const auto& a, const auto& b) { return a.time < b.time; });
    const auto same_time = [](const auto& a, const auto& b) { return a.time == b.time; };
    // std::unique keeps the first of equals, so it runs backwards, where the later sample comes
    // first. The survivors gather at the end and what lies before them is erased: a and b at time
    // 1 and c at time 2 leave b and c.
    samples.erase(samples.begin(), std::unique(samples.rbegin(), samples.rend(), same_time).base());
}

// Uses blocks_ in place of recursion: opening a body pushes a block and returns, and the loop in
// read() goes on inside it. Deep nesting therefore does not deepen the call stack.
class TextLayerReader {
public:
    TextLayerReader(Layer& layer, TextValues& store, std::string_view text, Path root, bool lets_text_go)
        : layer_(layer), store_(store), in_(text, store.text), lets_text_go_(lets_text_go) {
        // The root is the bottom block. It has no braces, so read() never pops it and block()
        // always has something to return.
        blocks_.push_back({root, &layer.prims[root]});
    }

    Result<> read() {
        // A signature line starts with '#', so the scanner passes it as a comment before the
        // metadata is looked for.
        TRY(read_metadata([&](std::string_view key, ListEditKind) { return read_layer_field(key); }));
        // The end of the text ends the loop only at the root. Inside braces the next statement
        // runs into it and reports what it expected.
        while (blocks_.size() > 1 || !in_.at_end()) {
            if (in_.accept(';')) continue;
            // A '}' at the root is not taken here, so read_statement() refuses it.
            if (blocks_.size() > 1 && in_.accept('}')) {
                blocks_.pop_back();
            } else {
                TRY(block().variant_set ? open_variant() : read_statement());
            }
        }
        return {};
    }

private:
    /// An open pair of braces: the body of a prim or of a variant, or the variants of one set.
    struct Block {
        Path path;
        PrimSpec* prim;
        // Set only while the block holds the variants of one set. Path and prim are then still
        // those of the prim that has the set.
        std::optional<std::string_view> variant_set;
    };

    const Block& block() const { return blocks_.back(); }

    Result<> read_statement() {
        if (in_.accept_word("def")) return open_prim(Specifier::Def);
        if (in_.accept_word("over")) return open_prim(Specifier::Over);
        if (in_.accept_word("class")) return open_prim(Specifier::Class);

        const auto edit = read_edit_kind();
        const bool at_root = block().path.is_root();
        if (edit == ListEditKind::Reorder) {
            if (in_.accept_word(at_root ? "rootPrims" : "nameChildren")) return read_order(block().prim->child_order);
            if (in_.accept_word("properties")) return read_order(block().prim->property_order);
        }
        // Past the orders handled above, the root takes nothing but prims.
        if (at_root) return in_.expected("a prim");
        return in_.accept_word("variantSet") ? open_variant_set() : read_property(edit);
    }

    Result<> open_prim(Specifier specifier) {
        std::string_view type_name;
        if (!in_.peek_word().empty()) type_name = TRY(in_.dotted_word());

        if (!in_.at_string()) return in_.expected("the name of the prim");
        const auto name = TRY(in_.string());
        if (!is_identifier(name)) return in_.error("the name of the prim is not valid");
        const auto path = block().path.child(name);
        // Has to come before open_body(), whose lookup would quietly hand out the existing prim.
        if (layer_.prims.contains(path)) return in_.error(fmt::format("the prim \"{}\" occurs twice", name));

        // block() is still the parent here. Once open_body() returns it is the new prim, which
        // then gets its specifier and type.
        block().prim->children.push_back(name);
        TRY(open_body(path));
        block().prim->specifier = specifier;
        block().prim->type_name = type_name;
        return {};
    }

    Result<> open_variant_set() {
        const auto name = TRY(in_.string());
        TRY(in_.expect('='));
        // The set gets a block of its own, so that read() closes its braces like any others.
        blocks_.push_back({block().path, block().prim, name});
        return in_.expect('{');
    }

    Result<> open_variant() {
        const auto name = TRY(in_.string());
        // The two names count together against the limit, as both go into the path of the variant.
        if (block().variant_set->size() + name.size() > max_name_length) return in_.error("the name is too long");
        return open_body(block().path.variant(*block().variant_set, name));
    }

    Result<> open_body(Path path) {
        if (path.depth() > max_path_depth) return in_.error("prims are nested too deeply");
        // The block is pushed before the metadata is read, because read_prim_field() and
        // read_path() work on the innermost block. The other way round, the fields would land in
        // the parent.
        blocks_.push_back({path, &layer_.prims[path]});
        TRY(read_metadata([&](std::string_view key, ListEditKind edit) { return read_prim_field(key, edit); }));
        return in_.expect('{');
    }

    Result<> read_order(std::vector<std::string_view>& order) {
        TRY(in_.expect('='));
        // A second order for the same list replaces the first.
        order = TRY(read_items<std::string_view>([&] { return in_.string(); }));
        return {};
    }

    /// What stands before the name of a property.
    Result<PropertySpec> read_declaration() {
        // Each qualifier is taken at most once and in this order. None of them is recorded.
        for (const auto qualifier : {"custom", "uniform", "varying", "config"}) in_.accept_word(qualifier);
        if (in_.peek_word().empty()) return in_.expected("a prim, a property or '}'");
        if (in_.accept_word("rel")) return PropertySpec{.is_relationship = true};

        PropertySpec attribute;
        attribute.type_name = TRY(in_.word());
        attribute.is_array = in_.accept('[');
        if (attribute.is_array) TRY(in_.expect(']'));
        return attribute;
    }

    Result<> read_property(ListEditKind edit) {
        const auto declared = TRY(read_declaration());
        const auto name = TRY(in_.word());
        // A property may be spread over several statements, such as "float x = 1" and "float
        // x.timeSamples = {...}". The first creates the spec and its declaration stands; later
        // ones add to it.
        auto& property = block().prim->properties.try_emplace(name, declared).first->second;
        if (property.is_relationship != declared.is_relationship) {
            return in_.error(fmt::format("\"{}\" is both an attribute and a relationship", name));
        }
        auto type = value_type_named(declared.type_name);
        type.is_array = declared.is_array;

        // The edit matters only for targets. An attribute with neither a dot nor '=' is merely
        // declared, and its default value stays as it was.
        if (in_.accept('.')) {
            TRY(read_property_part(property, type, edit));
        } else if (declared.is_relationship && in_.peek() == '[') {
            TRY(in_.skip_value());
        } else if (declared.is_relationship && in_.accept('=')) {
            TRY(read_paths(property.targets, edit));
        } else if (in_.accept('=')) {
            property.default_value = TRY(read_value(type));
        }
        return read_metadata([&](std::string_view key, ListEditKind) { return read_plain_field(property, key); });
    }

    /// What follows the dot in "name.connect = ...".
    Result<> read_property_part(PropertySpec& property, ValueType type, ListEditKind edit) {
        const auto part = TRY(in_.word());
        TRY(in_.expect('='));
        if (part == "connect") return read_paths(property.targets, edit);
        // Both are passed and leave no trace in the property.
        if (part == "spline" || part == "default") return in_.skip_value();
        if (part != "timeSamples") return in_.expected("\"connect\" or \"timeSamples\" after the dot");

        std::vector<TimeSample> samples;
        TRY(in_.list('{', '}', [&]() -> Result<> {
            const double time = TRY(in_.number());
            TRY(in_.expect(':'));
            const auto value = TRY(read_value(type));
            // A NaN has no place in an order and would break the sort. Its value stays in the
            // store, but nothing refers to it.
            if (!std::isnan(time)) samples.push_back({time, value});
            return {};
        }));
        sort_samples(samples);
        // The index of the list that is pushed next. If the property had samples before, it now
        // refers to the newer list alone.
        property.time_samples = store_.sample_lists.size();
        store_.sample_lists.push_back(std::move(samples));
        return {};
    }

    Result<ValueId> read_value(ValueType type) {
        auto value = TRY(read_text_value(in_, type));
        store_.values.push_back(std::make_shared<Value>(std::move(value)));
        // By now the value is complete and its texts are copied into the store, so the characters
        // behind it can go. No caller may hold a view of the file's own text across this call.
        if (lets_text_go_) in_.let_passed_text_go();
        return store_.values.size() - 1;
    }

    /// Reads "( key = value ... )" if it follows. `read_field(key, edit)` takes each value.
    template <class ReadField>
    Result<> read_metadata(ReadField&& read_field) {
        if (!in_.accept('(')) return {};
        while (!in_.accept(')')) {
            if (in_.accept(';')) continue;
            // A string without a key has nothing to be stored under and is dropped.
            if (in_.at_string()) {
                TRY(in_.string());
                continue;
            }
            const auto edit = read_edit_kind();
            const auto key = TRY(in_.word());
            TRY(in_.expect('='));
            // The one field that may be left without a value.
            if (key != "symmetryFunction" || !in_.at_line_end()) TRY(read_field(key, edit));
        }
        return {};
    }

    // No word means Explicit, so a plain "references = ..." sets the whole list and, through
    // set_list_edit(), drops the edits read before it.
    ListEditKind read_edit_kind() {
        if (in_.accept_word("prepend")) return ListEditKind::Prepend;
        if (in_.accept_word("append")) return ListEditKind::Append;
        if (in_.accept_word("delete")) return ListEditKind::Delete;
        if (in_.accept_word("add")) return ListEditKind::Add;
        if (in_.accept_word("reorder")) return ListEditKind::Reorder;
        return ListEditKind::Explicit;
    }

    template <class Owner>
    Result<> read_plain_field(Owner& owner, std::string_view key) {
        set_plain_field(owner, key, TRY(read_untyped_text_value(in_)));
        return {};
    }

    Result<> read_layer_field(std::string_view key) {
        if (key != "subLayers") return read_plain_field(layer_.metadata, key);
        layer_.metadata.sublayers = TRY(read_items<LayerLink>([&] { return read_link(); }));
        return {};
    }

    Result<> read_prim_field(std::string_view key, ListEditKind edit) {
        auto& prim = *block().prim;
        const auto name = [&] { return in_.string(); };
        const auto link = [&] { return read_link(); };
        if (key == "apiSchemas") return read_list_edit(prim.api_schemas, edit, name);
        if (key == "references") return read_list_edit(prim.references, edit, link);
        if (key == "payload") return read_list_edit(prim.payloads, edit, link);
        if (key == "inherits") return read_paths(prim.inherits, edit);
        if (key == "specializes") return read_paths(prim.specializes, edit);
        if (key == "variantSets") return read_list_edit(prim.variant_sets, edit, name);
        if (key == "variants") return read_variant_selections(prim);
        return read_plain_field(prim, key);
    }

    // Takes entries such as string shape = "round", with the name of the set bare or quoted. A set
    // that occurs twice keeps the later selection.
    Result<> read_variant_selections(PrimSpec& prim) {
        TRY(in_.expect('{'));
        while (!in_.accept('}')) {
            if (in_.accept(';')) continue;
            if (!in_.accept_word("string")) return in_.expected("a variant selection of type string");
            const auto set = TRY(in_.at_string() ? in_.string() : in_.word());
            TRY(in_.expect('='));
            prim.variant_selections[set] = TRY(in_.string());
        }
        return {};
    }

    /// "None", one item, or a list in brackets.
    template <class T, class ReadItem>
    Result<std::vector<T>> read_items(ReadItem&& read_item) {
        std::vector<T> items;
        const auto add_item = [&]() -> Result<> {
            items.push_back(TRY(read_item()));
            return {};
        };
        // "None" leaves the list empty, yet as an Explicit edit it still is an opinion: applied,
        // it clears the weaker list, while a field that is absent leaves that list alone.
        if (!in_.accept_word("None")) TRY(in_.peek() == '[' ? in_.list('[', ']', add_item) : add_item());
        return items;
    }

    template <class T, class ReadItem>
    Result<> read_list_edit(ListOp<T>& op, ListEditKind edit, ReadItem&& read_item) {
        set_list_edit(op, edit, TRY(read_items<T>(read_item)));
        return {};
    }

    Result<> read_paths(ListOp<Path>& op, ListEditKind edit) {
        return read_list_edit(op, edit, [&] { return read_path(); });
    }

    /// "<>" gives the empty path.
    Result<Path> read_path() {
        const auto text = TRY(in_.path());
        // Relative paths start from the prim that holds the statement, even inside the body of a
        // variant.
        const auto path = parse_path(text, block().path.without_variants());
        // A path that cannot be parsed comes back empty, so an empty result is an error unless the
        // text was empty too.
        if (!path && !text.empty()) return in_.error("the path is not valid");
        return path;
    }

    // Takes an asset, a prim path or both in that order, then optional metadata, of which only the
    // two numbers are kept. With neither, the error asks for an asset path.
    Result<LayerLink> read_link() {
        LayerLink link;
        if (in_.peek() != '<') link.asset = TRY(in_.asset());
        if (in_.peek() == '<') link.prim = TRY(read_path());
        TRY(read_metadata([&](std::string_view key, ListEditKind) -> Result<> {
            if (key != "offset" && key != "scale") return in_.skip_value();
            (key == "offset" ? link.time.offset : link.time.scale) = TRY(in_.number());
            return {};
        }));
        return link;
    }

    Layer& layer_;
    TextValues& store_;
    // Keeps its strings in the text member of store_, so the store must outlive the reader.
    TextScanner in_;
    bool lets_text_go_;
    std::vector<Block> blocks_;
};

}  // namespace

Result<Layer> read_text_layer(const Asset& asset, Path root) {
    auto store = std::make_unique<TextValues>();
    Layer layer;
    // Text that is the whole of a file which this layer alone holds goes as it is read: most of a large layer is the
    // text of its arrays.
    const bool lets_text_go = asset.file.use_count() == 1 && asset.bytes.size() == asset.file->size();
    TRY(TextLayerReader(layer, *store, as_text(asset.bytes), root, lets_text_go).read());
    // The names in the layer are views of characters that the store owns. Without this step they
    // would dangle once the function returns.
    layer.values = std::move(store);
    return layer;
}

}  // namespace kestrune::usd
