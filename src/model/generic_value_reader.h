// GenericValueReader: reads any JSON value into the node tape of
// model/generic_value.h, for the values under a device's snmp_data_by_ip.
//
// Numbers become doubles (negative zero kept) and must be finite; texts are
// decoded and repaired as every text is. Where an object names a member twice,
// the earlier member is marked superseded and the object counts only live
// members. Every count and span fits the tape's 32 bits or the read fails.
// Reading never recurses, however deep the value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "model/generic_value.h"
#include "model/json_cursor.h"
#include "util/arena.h"

namespace scan_report {

class GenericValueReader {
 public:
  GenericValueReader(JsonCursor& cursor, Arena& arena) : cursor_(cursor), arena_(arena) {}

  // Reads the value at the cursor, whose container is at nesting level
  // `depth`. On success `out` is its first node, stored in the arena.
  bool read(int depth, GenericValue& out);

  // The sink side of JsonCursor::walkValue.
  bool openObject() { return openContainer(GenericNode::Kind::Object); }
  bool openArray() { return openContainer(GenericNode::Kind::Array); }
  bool close();
  bool key(JsonCursor& cursor);
  bool string(JsonCursor& cursor);
  bool number(const NumberLiteral& literal);
  bool literal(GenericNode::Kind kind);

 private:
  struct Frame {
    size_t node;      // the container's node on the tape
    uint32_t count;   // elements, or members including superseded ones
    size_t firstKey;  // this object's first entry in keys_
  };

  bool openContainer(GenericNode::Kind kind);
  bool push(const GenericNode& node);
  bool textNode(GenericNode::Kind kind, std::string_view text);
  // Marks the earlier of each repeated key among keys_[first...]; returns how
  // many it marked.
  uint32_t supersedeRepeatedKeys(size_t first);

  JsonCursor& cursor_;
  Arena& arena_;
  std::vector<GenericNode> tape_;
  std::vector<Frame> frames_;   // open containers, innermost last
  std::vector<uint32_t> keys_;  // tape positions of the keys of open objects
};

}  // namespace scan_report
