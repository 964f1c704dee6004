// Any JSON value, as held under a device's snmp_data_by_ip: objects, arrays,
// numbers (as doubles, negative zero kept), texts, booleans and null.
//
// A value is stored flat, as a run of GenericNode in pre-order ("a tape"): a
// container node is followed by its contents, and every node knows how many
// nodes its subtree spans. Walking, measuring or dropping a value therefore never
// recurses, however deeply it nests. The nodes live in the database's arena and
// need no destructor.
//
// An object's members are stored as a Key node followed by the member's value
// subtree. When an object names one member twice, the later one wins: the
// earlier Key node is marked `superseded` and is skipped (with its value) by
// every reader. Member order on the tape is file order and carries no meaning.
#pragma once

#include <cstdint>
#include <string_view>

namespace scan_report {

struct GenericNode {
  enum class Kind : uint8_t { Null, False, True, Number, String, Array, Object, Key };

  Kind kind = Kind::Null;
  // For a Key node: an object member named later with the same name replaces
  // this one, so this member and its value are to be skipped.
  bool superseded = false;
  // Array: number of elements. Object: number of live (not superseded) members.
  // String and Key: length of the text in bytes.
  uint32_t count = 0;
  // Number of nodes of this subtree, this node included. For a Key node: the
  // key node alone (1); its value follows it.
  uint32_t span = 1;
  union {
    double number;     // Kind::Number
    const char* text;  // Kind::String and Kind::Key; `count` bytes, valid UTF-8
  };

  GenericNode() : number(0) {}

  std::string_view textView() const { return {text, count}; }
};

// A generic value: a pointer to the first node of its subtree. Never null for a
// stored value (a JSON null is a node of Kind::Null).
using GenericValue = const GenericNode*;

}  // namespace scan_report
