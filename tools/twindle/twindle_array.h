// SPDX-License-Identifier: MIT
// The growing arrays of a walk: one entry for every file of the tree, so they reach tens of
// megabytes.
#pragma once
#include <cstddef>
#include <cstring>
#include <new>
#include <sys/mman.h>
#include <type_traits>

namespace twindle {

// An array of plain values in a mapping of its own. It grows by moving its pages (mremap), so
// growing copies nothing and touches no page twice. New room reads as zero. (Huge pages were
// tried: where the kernel must compact or the host back fresh memory, their first touch costs
// more than the small pages' faults save.)
template <class T> class BigArray {
    static_assert(std::is_trivially_copyable_v<T>);

  public:
    BigArray() = default;
    ~BigArray() { Release(); }
    BigArray(const BigArray&) = delete;
    BigArray& operator=(const BigArray&) = delete;

    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    T* data() { return data_; }
    const T* data() const { return data_; }
    T& operator[](size_t i) { return data_[i]; }
    const T& operator[](size_t i) const { return data_[i]; }
    T& back() { return data_[size_ - 1]; }

    // A new value at the end, zero-filled.
    T& emplace_back() {
        if (size_ == capacity_)
            Grow(size_ + 1);
        return data_[size_++];
    }
    void push_back(const T& v) { emplace_back() = v; }
    void append(const T* p, size_t n) {
        if (n == 0)
            return;
        if (size_ + n > capacity_)
            Grow(size_ + n);
        std::memcpy(data_ + size_, p, n * sizeof(T));
        size_ += n;
    }
    // `n` zero-filled values, nothing of before; the pages it had are used again.
    void AssignZeros(size_t n) {
        if (size_ != 0)
            std::memset(data_, 0, size_ * sizeof(T));
        if (n > capacity_)
            Grow(n);
        size_ = n;
    }
    void Release() {
        if (data_)
            munmap(data_, capacity_ * sizeof(T));
        data_ = nullptr;
        size_ = capacity_ = 0;
    }

  private:
    static constexpr size_t kStep = size_t{2} << 20;

    void Grow(size_t need) {
        size_t bytes = capacity_ * sizeof(T) * 2;
        if (bytes < need * sizeof(T))
            bytes = need * sizeof(T);
        bytes = (bytes + kStep - 1) / kStep * kStep;
        void* p = data_ ? mremap(data_, capacity_ * sizeof(T), bytes, MREMAP_MAYMOVE)
                        : mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                               -1, 0);
        if (p == MAP_FAILED)
            throw std::bad_alloc();
        data_ = static_cast<T*>(p);
        capacity_ = bytes / sizeof(T);
    }

    T* data_ = nullptr;
    size_t size_ = 0, capacity_ = 0;
};

} // namespace twindle
