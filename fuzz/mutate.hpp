#pragma once

#include <cstdint>
#include <random>
#include <string>

// Mutations that leave a file well formed, and so reach what lies behind the parser.

namespace kestrune::fuzz {

class Dice {
public:
    explicit Dice(unsigned seed) : engine_(seed) {}

    /// `count` is not 0.
    std::size_t below(std::size_t count) { return engine_() % count; }

    template <class List>
    auto& pick(List& list) {
        return list[below(std::size(list))];
    }

private:
    std::mt19937 engine_;
};

/// libFuzzer's own mutations, which may add a few bytes.
void mutate_bytes(std::string& bytes);

/// Changes a number or a word, or drops, repeats or copies a line or an item of a list.
void mutate_text(std::string& text, Dice& dice);

/// Changes a property or a record, and writes the file anew with plain arrays. Leaves a damaged file as it is.
void mutate_fbx(std::string& file, Dice& dice);

}  // namespace kestrune::fuzz
