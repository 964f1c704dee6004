#include "model/generic_value_reader.h"

#include <algorithm>
#include <span>
#include <string>

namespace scan_report {
namespace {

// Spans and counts are 32-bit, and a span counts every node of a subtree.
constexpr size_t kMaxNodes = UINT32_MAX;

// Up to this many members, repeated keys are found by comparing every pair.
constexpr size_t kPairwiseLimit = 16;

}  // namespace

bool GenericValueReader::read(int depth, GenericValue& out) {
  tape_.clear();
  frames_.clear();
  keys_.clear();
  if (!cursor_.walkValue(depth, *this)) return false;
  out = arena_.copy(std::span<const GenericNode>(tape_)).data();
  return true;
}

bool GenericValueReader::push(const GenericNode& node) {
  if (tape_.size() >= kMaxNodes) {
    return cursor_.fail(cursor_.pos(), "value under snmp_data_by_ip has too many parts");
  }
  // A value directly inside an array is one of its elements; object members
  // are counted by their keys.
  if (!frames_.empty() && tape_[frames_.back().node].kind == GenericNode::Kind::Array) {
    ++frames_.back().count;
  }
  tape_.push_back(node);
  return true;
}

bool GenericValueReader::openContainer(GenericNode::Kind kind) {
  GenericNode node;
  node.kind = kind;
  if (!push(node)) return false;
  frames_.push_back(Frame{tape_.size() - 1, 0, keys_.size()});
  return true;
}

bool GenericValueReader::close() {
  const Frame frame = frames_.back();
  frames_.pop_back();
  GenericNode& node = tape_[frame.node];
  node.span = static_cast<uint32_t>(tape_.size() - frame.node);
  node.count = frame.count;
  if (node.kind == GenericNode::Kind::Object) {
    node.count -= supersedeRepeatedKeys(frame.firstKey);
    keys_.resize(frame.firstKey);
  }
  return true;
}

bool GenericValueReader::textNode(GenericNode::Kind kind, std::string_view text) {
  if (text.size() > UINT32_MAX) {
    return cursor_.fail(cursor_.pos(), "text under snmp_data_by_ip is too long");
  }
  GenericNode node;
  node.kind = kind;
  node.count = static_cast<uint32_t>(text.size());
  node.text = text.data();
  return push(node);
}

bool GenericValueReader::key(JsonCursor& cursor) {
  std::string_view text;
  if (!cursor.readString(text) || !textNode(GenericNode::Kind::Key, cursor.keep(text))) {
    return false;
  }
  keys_.push_back(static_cast<uint32_t>(tape_.size() - 1));
  ++frames_.back().count;
  return true;
}

bool GenericValueReader::string(JsonCursor& cursor) {
  std::string_view text;
  return cursor.readString(text) && textNode(GenericNode::Kind::String, cursor.keep(text));
}

bool GenericValueReader::number(const NumberLiteral& literal) {
  GenericNode node;
  node.kind = GenericNode::Kind::Number;
  if (!toDouble(literal, node.number)) {
    const std::string text(literal.begin, std::min<size_t>(literal.end - literal.begin, 40));
    return cursor_.fail(literal.begin, "number " + text + " is beyond the range of a double");
  }
  return push(node);
}

bool GenericValueReader::literal(GenericNode::Kind kind) {
  GenericNode node;
  node.kind = kind;
  return push(node);
}

uint32_t GenericValueReader::supersedeRepeatedKeys(size_t first) {
  const std::span<uint32_t> keys = std::span<uint32_t>(keys_).subspan(first);
  auto text = [this](uint32_t position) { return tape_[position].textView(); };
  uint32_t superseded = 0;
  if (keys.size() <= kPairwiseLimit) {
    for (size_t i = 0; i < keys.size(); ++i) {
      for (size_t j = i + 1; j < keys.size(); ++j) {
        if (text(keys[i]) == text(keys[j])) {
          tape_[keys[i]].superseded = true;
          ++superseded;
          break;
        }
      }
    }
    return superseded;
  }
  // Sorted by text and then by position, so in each run of equal keys all but
  // the last (the latest in the file) are superseded.
  std::sort(keys.begin(), keys.end(), [&](uint32_t a, uint32_t b) {
    const std::string_view ta = text(a), tb = text(b);
    return ta != tb ? ta < tb : a < b;
  });
  for (size_t i = 0; i + 1 < keys.size(); ++i) {
    if (text(keys[i]) == text(keys[i + 1])) {
      tape_[keys[i]].superseded = true;
      ++superseded;
    }
  }
  return superseded;
}

}  // namespace scan_report
