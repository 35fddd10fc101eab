#pragma once

#include <cstddef>
#include <span>

namespace kestrune {

/// One field of each record of a list, or the values of a plain list, read where they lie: a strided view, a pointer
/// with a stride in bytes, so that interleaved vertex attributes are not copied out.
template <class T>
class FieldView {
public:
    FieldView() = default;
    FieldView(std::span<const T> values) : FieldView(values.data(), sizeof(T), values.size()) {}
    template <class Record>
    FieldView(std::span<const Record> records, T Record::*field)
        : FieldView(records.empty() ? nullptr : &(records.front().*field), sizeof(Record), records.size()) {}

    T operator[](std::size_t i) const { return *reinterpret_cast<const T*>(first_ + i * stride_); }
    std::size_t size() const { return count_; }

protected:
    FieldView(const T* first, std::size_t stride, std::size_t count)
        : first_(reinterpret_cast<const std::byte*>(first)), stride_(stride), count_(count) {}

private:
    const std::byte* first_ = nullptr;
    std::size_t stride_ = sizeof(T);
    std::size_t count_ = 0;
};

}  // namespace kestrune
