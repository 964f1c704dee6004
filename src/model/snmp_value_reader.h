// SnmpValueReader: reads any JSON value under snmp_data_by_ip and gives its two
// facts (model/snmp_value.h) without storing the value.
//
// The rendering's length is summed while the value streams past. Only an
// object's member names need keeping until the object closes, because a member
// named again replaces the earlier one: each open object keeps one entry per
// distinct member name, with the rendered length of that member's latest
// value. So memory grows with the nesting depth and the distinct member names
// of the value, never with its size. Texts are decoded and repaired as every
// text is, and numbers must be finite doubles. Reading never recurses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/json_cursor.h"
#include "model/snmp_value.h"
#include "util/hash_index.h"

namespace scan_report {

class SnmpValueReader {
 public:
  explicit SnmpValueReader(JsonCursor& cursor) : cursor_(cursor) {}

  // Reads the value at the cursor, whose container is at nesting level `depth`.
  bool read(int depth, SnmpValue& out);

  // The sink side of JsonCursor::walkValue.
  bool openObject() { return open(true); }
  bool openArray() { return open(false); }
  bool close();
  bool key(JsonCursor& cursor);
  bool string(JsonCursor& cursor);
  bool number(const NumberLiteral& literal);
  bool literal(JsonLiteral literal);

 private:
  // A distinct member name of an open object, and the rendered length of the
  // latest value given under it.
  struct Member {
    size_t nameOffset;  // into names_
    size_t nameLength;
    uint64_t length;
  };
  struct Frame {
    bool object;
    uint64_t length = 0;  // arrays: the elements' lengths so far
    uint64_t count = 0;   // arrays: elements so far
    size_t firstMember;   // objects: this object's members are members_[firstMember...]
    size_t firstName;     // objects: and their names names_[firstName...]
    size_t pending = 0;   // objects: the member whose value is being read
    HashIndex<> index;    // objects: member positions (relative) by name
  };

  bool open(bool object);
  // A value of `length` bytes is complete.
  void complete(uint64_t length, bool nonEmptyObject);
  // The position of `name` among the frame's members, adding it when new.
  size_t findOrAddMember(Frame& frame, std::string_view name);

  JsonCursor& cursor_;
  std::vector<Frame> frames_;  // open containers, innermost last
  std::vector<Member> members_;
  std::string names_;
  SnmpValue result_;
};

}  // namespace scan_report
