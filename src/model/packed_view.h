// Compact views for the fields of a device record: a text and a list that each
// take 12 bytes (a pointer and a 32-bit length, aligned to 4) where
// std::string_view and std::span take 16. A device record holds seventeen of
// them, so a flood of small records costs about a fifth less memory, and a
// list of texts a quarter less per element.
//
// Contract:
// - A PackedText is a std::string_view in all but size: it converts to one
//   implicitly, compares like one, and views storage that its owner keeps
//   alive. A PackedList<T> likewise is a std::span<const T>.
// - Lengths are below 2^32: the reader refuses a longer text or list, and a
//   merged list is built through a HashIndex, which holds fewer entries than
//   that. Building a longer one is a bug (asserted).
// - The default value is empty and all zero bits.
#pragma once

#include <algorithm>
#include <cassert>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace scan_report {

inline constexpr size_t kMaxPackedLength = UINT32_MAX;

namespace packed_detail {

// A pointer kept in bytes so that it needs no more than 4-byte alignment.
class Pointer {
 public:
  constexpr Pointer() = default;
  explicit Pointer(const void* p) { std::memcpy(bytes_, &p, sizeof p); }
  const void* get() const {
    const void* p;
    std::memcpy(&p, bytes_, sizeof p);
    return p;
  }

 private:
  unsigned char bytes_[sizeof(const void*)] = {};
};

inline uint32_t checkedLength(size_t length) {
  assert(length <= kMaxPackedLength);
  return static_cast<uint32_t>(length);
}

}  // namespace packed_detail

class PackedText {
 public:
  constexpr PackedText() = default;
  PackedText(std::string_view text)  // NOLINT: converts like the view it packs
      : data_(text.data()), size_(packed_detail::checkedLength(text.size())) {}
  PackedText(const char* text) : PackedText(std::string_view(text)) {}         // NOLINT
  PackedText(const std::string& text) : PackedText(std::string_view(text)) {}  // NOLINT

  std::string_view view() const { return {static_cast<const char*>(data_.get()), size_}; }
  operator std::string_view() const { return view(); }  // NOLINT

  const char* data() const { return static_cast<const char*>(data_.get()); }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const char* begin() const { return data(); }
  const char* end() const { return data() + size_; }

  friend bool operator==(PackedText a, PackedText b) { return a.view() == b.view(); }
  friend bool operator==(PackedText a, std::string_view b) { return a.view() == b; }
  friend bool operator==(PackedText a, const char* b) { return a.view() == b; }
  friend bool operator==(PackedText a, const std::string& b) { return a.view() == b; }
  friend std::strong_ordering operator<=>(PackedText a, PackedText b) {
    return a.view() <=> b.view();
  }
  friend std::strong_ordering operator<=>(PackedText a, std::string_view b) {
    return a.view() <=> b;
  }

 private:
  packed_detail::Pointer data_;
  uint32_t size_ = 0;
};

template <typename T>
class PackedList {
 public:
  constexpr PackedList() = default;
  PackedList(std::span<const T> items)  // NOLINT: converts like the span it packs
      : data_(items.data()), size_(packed_detail::checkedLength(items.size())) {}
  PackedList(const T* items, size_t count) : PackedList(std::span<const T>(items, count)) {}
  // Any contiguous range of T (a vector, an array) converts as to a span.
  template <typename Range>
  requires(!std::is_same_v<std::remove_cvref_t<Range>, PackedList> &&
           std::is_convertible_v<Range&&, std::span<const T>>) PackedList(Range&& items)  // NOLINT
      : PackedList(std::span<const T>(std::forward<Range>(items))) {}

  std::span<const T> span() const { return {data(), size_}; }
  operator std::span<const T>() const { return span(); }  // NOLINT

  const T* data() const { return static_cast<const T*>(data_.get()); }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const T* begin() const { return data(); }
  const T* end() const { return data() + size_; }
  const T& operator[](size_t i) const {
    assert(i < size_);
    return data()[i];
  }
  const T& front() const { return (*this)[0]; }
  const T& back() const { return (*this)[size_ - 1]; }

  // Lists are equal when their elements are.
  friend bool operator==(const PackedList& a, const PackedList& b) {
    return std::ranges::equal(a.span(), b.span());
  }

 private:
  packed_detail::Pointer data_;
  uint32_t size_ = 0;
};

static_assert(sizeof(PackedText) == sizeof(void*) + 4 && alignof(PackedText) == 4);
static_assert(sizeof(PackedList<PackedText>) == sizeof(void*) + 4);

}  // namespace scan_report
