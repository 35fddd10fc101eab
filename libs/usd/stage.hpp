#pragma once

#include <span>

#include "usd/compose/composer.hpp"

namespace kestrune::usd {

/// Bounds the work of reading properties, since references can give one long list to any number of prims. What is asked
/// for once it is spent reads as absent.
class ReadBudget {
public:
    bool spend(std::uint64_t steps) {
        steps_left_ -= std::min(steps, steps_left_);
        return !is_spent();
    }
    bool is_spent() const { return steps_left_ == 0; }

    /// What a name or a path costs, where a number costs one step.
    static constexpr std::uint64_t name = 256;

private:
    std::uint64_t steps_left_ = std::uint64_t{1} << 32;
};

/// A composed prim. Its stage owns it.
struct Prim {
    Path path;
    /// Null for the root.
    const Prim* parent = nullptr;
    /// Strongest first.
    std::vector<Opinion> opinions;
    std::string_view type_name;
    Specifier specifier = Specifier::Over;
    bool is_active = true;
    bool is_instance = false;
    /// The stage's.
    ReadBudget* budget = nullptr;

    /// Whether the default traversal visits it, given that it visits the parent.
    bool is_visited() const { return is_active && specifier == Specifier::Def; }
};

struct StageMetadata {
    bool up_axis_is_z;
    double meters_per_unit;
    double time_codes_per_second;
    double start_time_code;
    double end_time_code;
};

/// The scene that a layer makes together with all that it links to, every payload loaded. It cannot be edited. What
/// the default traversal passes over is composed when it is asked for, so a stage serves one thread at a time.
class Stage {
public:
    /// Fails when the file itself can't be read; a layer that it links to is merely left out. The error of an absent
    /// file `is_not_found`.
    static Result<std::unique_ptr<Stage>> open(const std::string& file_path);

    StageMetadata metadata() const;
    /// A sentence for each linked layer that is missing or damaged.
    const std::set<std::string>& left_out_layers() const { return layers_.left_out(); }

    /// The active, defined prims that are neither abstract nor inside an instance, parents before their children.
    std::span<const Prim* const> traverse() const { return traversal_; }
    /// The same with what is inside instances, each instance's prims below it as they stand there, as a renderer draws
    /// them. Fails when instances multiply the prims beyond the stage's limit.
    Result<std::vector<const Prim*>> traverse_instance_proxies();
    std::span<const Prim* const> children(const Prim& prim);

    /// Null when there is no such prim. Reaches inside instances.
    const Prim* prim_at(Path path);
    const Prim* prim_at(std::string_view absolute_path);
    const Prim* default_prim() { return prim_at(root_layer().default_prim(layers_.root())); }

    const Layer& root_layer() const { return *stack_->front().layer; }
    const ReadBudget& read_budget() const { return read_budget_; }
    AssetResolver& resolver() { return layers_.resolver(); }

private:
    struct Entry {
        Prim prim;
        /// Kept until the children are composed.
        std::optional<PrimIndex> index;
        std::vector<const Prim*> children;
    };

    Stage() = default;
    Result<> check_prim_count(const Prim& root, bool enters_instances);
    Result<> compose_traversal(const Prim& root);
    Result<> compose_children(Entry& entry);
    Entry& add_prim(const Prim* parent, PrimIndex index);

    LayerCache layers_;
    const LayerStack* stack_ = nullptr;
    CompositionBudget budget_;
    ReadBudget read_budget_;
    std::unordered_map<Path, Entry> prims_;
    std::vector<const Prim*> traversal_;
};

}  // namespace kestrune::usd
