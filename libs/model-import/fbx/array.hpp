#pragma once

#include <cstdint>

#include "base/bytes.hpp"
#include "base/result.hpp"

namespace kestrune::fbx {

/// An array property: as the file stores it, and once decoded its elements.
struct FbxArray {
    /// 'b' and 'c' hold bytes, 'i' and 'l' integers, 'f' and 'd' floats.
    char type = 'c';
    /// The file's own claim; the elements may be fewer or, in an uncompressed array, more.
    std::uint32_t count = 0;
    bool is_compressed = false;
    ByteSpan stored;
    Bytes decoded;

    std::size_t element_size() const { return type == 'b' || type == 'c' ? 1 : type == 'i' || type == 'f' ? 4 : 8; }

    template <class T>
    std::span<const T> elements() const {
        return {reinterpret_cast<const T*>(decoded.data()), decoded.size() / sizeof(T)};
    }
};

/// The most bytes that decoding the array can give.
std::size_t decoded_size_limit(const FbxArray& array);

/// Fills `decoded` with the array's first `max_bytes` bytes or fewer. No more than that is inflated.
Result<> decode_fbx_array(FbxArray& array, std::size_t max_bytes);

/// The numbers of an 'f' or a 'd' array, read as floats.
class RealArray {
public:
    RealArray() = default;
    explicit RealArray(std::span<const float> values) : floats_(values) {}
    explicit RealArray(std::span<const double> values) : doubles_(values) {}

    std::size_t size() const { return floats_.size() + doubles_.size(); }
    float operator[](std::size_t i) const { return floats_.empty() ? static_cast<float>(doubles_[i]) : floats_[i]; }

private:
    std::span<const float> floats_;
    std::span<const double> doubles_;
};

}  // namespace kestrune::fbx
