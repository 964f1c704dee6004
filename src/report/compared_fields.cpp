#include "report/compared_fields.h"

#include <algorithm>
#include <vector>

#include "util/format.h"

namespace scan_report {
namespace {

std::vector<std::string_view> sortedSet(std::span<const PackedText> items) {
  std::vector<std::string_view> set(items.begin(), items.end());
  std::sort(set.begin(), set.end());
  set.erase(std::unique(set.begin(), set.end()), set.end());
  return set;
}

bool sameSet(std::span<const PackedText> a, std::span<const PackedText> b) {
  // Most lists are equal element by element; only the rest need sorting.
  if (std::equal(a.begin(), a.end(), b.begin(), b.end())) return true;
  return sortedSet(a) == sortedSet(b);
}

// The members of `items` that `set` (sorted) lacks, in `items`' order, each
// once, joined with ", ".
std::string missingFrom(std::span<const PackedText> items,
                        const std::vector<std::string_view>& set) {
  std::string listed;
  std::vector<std::string_view> seen;
  for (std::string_view item : items) {
    if (std::binary_search(set.begin(), set.end(), item)) continue;
    if (std::find(seen.begin(), seen.end(), item) != seen.end()) continue;
    seen.push_back(item);
    if (!listed.empty()) listed.append(", ");
    listed.append(item);
  }
  return listed;
}

// "added a, b; removed c": the members of `after` missing from `before` in
// `after`'s order, then those of `before` missing from `after`.
void appendSetChange(std::string& out, std::span<const PackedText> before,
                     std::span<const PackedText> after) {
  const std::string added = missingFrom(after, sortedSet(before));
  const std::string removed = missingFrom(before, sortedSet(after));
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
