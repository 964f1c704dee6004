#include "report/compared_fields.h"

#include <algorithm>
#include <vector>

#include "util/format.h"
#include "util/hash_index.h"

namespace scan_report {
namespace {

// A set of texts that answers membership in constant time, so comparing two
// lists costs their lengths, whatever their order (sorting cost n log n, and
// the earlier search for repeats n squared: 23 s for one list of 160,000 MAC
// addresses).
class TextSet {
 public:
  explicit TextSet(std::span<const PackedText> items) {
    const auto keyOf = [this](uint32_t entry) { return texts_[entry]; };
    index_.reserve(items.size(), keyOf);
    for (std::string_view item : items) insert(item);
  }
  TextSet() = default;

  // True when `text` was not in the set yet.
  bool insert(std::string_view text) {
    const auto keyOf = [this](uint32_t entry) { return texts_[entry]; };
    if (!index_.findOrAdd(text, keyOf).added) return false;
    texts_.push_back(text);
    return true;
  }
  bool contains(std::string_view text) const {
    const auto keyOf = [this](uint32_t entry) { return texts_[entry]; };
    return index_.find(text, keyOf) != TextIndex::kNotFound;
  }
  size_t size() const { return texts_.size(); }

 private:
  TextIndex index_;
  std::vector<std::string_view> texts_;
};

bool sameSet(std::span<const PackedText> a, std::span<const PackedText> b) {
  // Most lists are equal element by element; only the rest need a set.
  if (std::equal(a.begin(), a.end(), b.begin(), b.end())) return true;
  const TextSet inA(a);
  const TextSet inB(b);
  if (inA.size() != inB.size()) return false;
  for (std::string_view item : b) {
    if (!inA.contains(item)) return false;
  }
  return true;
}

// The members of `items` that `set` lacks, in `items`' order, each once,
// joined with ", ".
std::string missingFrom(std::span<const PackedText> items, const TextSet& set) {
  std::string listed;
  TextSet seen;
  for (std::string_view item : items) {
    if (set.contains(item) || !seen.insert(item)) continue;
    if (!listed.empty()) listed.append(", ");
    listed.append(item);
  }
  return listed;
}

// "added a, b; removed c": the members of `after` missing from `before` in
// `after`'s order, then those of `before` missing from `after`.
void appendSetChange(std::string& out, std::span<const PackedText> before,
                     std::span<const PackedText> after) {
  const std::string added = missingFrom(after, TextSet(before));
  const std::string removed = missingFrom(before, TextSet(after));
  if (!added.empty()) out.append("added ").append(added);
  if (!added.empty() && !removed.empty()) out.append("; ");
  if (!removed.empty()) out.append("removed ").append(removed);
}

void appendValue(std::string& out, FieldShape shape, const FieldValue& value) {
  switch (shape) {
    case FieldShape::kText:
      out.push_back('"');
      out.append(value.text);
      out.push_back('"');
      break;
    case FieldShape::kCount:
      appendInt(out, value.number);
      break;
    case FieldShape::kFlag:
      appendBool(out, value.number != 0);
      break;
    case FieldShape::kTextSet:
      break;  // described as what was added and removed
  }
}

}  // namespace

bool fieldDiffers(const ComparedField& field, const Device& before, const Device& after) {
  const FieldValue a = field.read(before);
  const FieldValue b = field.read(after);
  switch (field.shape) {
    case FieldShape::kText:
      return a.text != b.text;
    case FieldShape::kTextSet:
      return !sameSet(a.items, b.items);
    case FieldShape::kCount:
    case FieldShape::kFlag:
      return a.number != b.number;
  }
  return false;
}

std::string fieldChangeText(const ComparedField& field, const Device& before, const Device& after) {
  const FieldValue a = field.read(before);
  const FieldValue b = field.read(after);
  std::string text;
  if (field.shape == FieldShape::kTextSet) {
    appendSetChange(text, a.items, b.items);
  } else {
    appendValue(text, field.shape, a);
    text.append(" → ");
    appendValue(text, field.shape, b);
  }
  return text;
}

}  // namespace scan_report
