/*
 * Measures a JSON value's rendering while the cursor walks it, without building the text.
 * walkValue calls back into the reader: open() pushes a frame, while scalars and close() hand a
 * finished length to complete(), which adds it to the innermost open frame or, when none is open,
 * stores it in result_. Open objects share members_ and names_ as stacks, a nested object's
 * entries lying above its parent's. For {"a":1,"b":[true,null]} the array gives 3 + 4 + 5 = 12 and
 * the object 6 + 3 + 14 = 23.
 */
#include "model/snmp_value_reader.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "model/snmp_rendering.h"

namespace scan_report {
namespace {

// Index entries hold member positions in 32 bits.
constexpr size_t kMaxMembers = UINT32_MAX - 1;

// "[" "]" and the blanks between n elements; "map[" "]" likewise for members.
uint64_t arrayFrame(uint64_t count) { return 2 + (count > 0 ? count - 1 : 0); }
uint64_t objectFrame(uint64_t count) { return 5 + (count > 0 ? count - 1 : 0); }

}  // namespace

// A read that failed midway leaves frames and members behind, so the stacks are emptied first.
// `out` is written only on success.
bool SnmpValueReader::read(int depth, SnmpValue& out) {
  frames_.clear();
  members_.clear();
  names_.clear();
  if (!cursor_.walkValue(depth, *this)) return false;
  out = result_;
  return true;
}

bool SnmpValueReader::open(bool object) {
  Frame& frame = frames_.emplace_back();
  frame.object = object;
  frame.firstMember = members_.size();
  frame.firstName = names_.size();
  return true;
}

bool SnmpValueReader::close() {
  Frame& frame = frames_.back();
  uint64_t length;
  bool nonEmptyObject = false;
  if (frame.object) {
    const uint64_t count = members_.size() - frame.firstMember;
    length = objectFrame(count);
    for (size_t i = frame.firstMember; i < members_.size(); ++i) {
      length += members_[i].nameLength + 1 + members_[i].length;  // "name:value"
    }
    nonEmptyObject = count > 0;
    // Cutting both stacks back puts the parent's members on top again, so its next new member
    // lands right after them, where its index expects it.
    members_.resize(frame.firstMember);
    names_.resize(frame.firstName);
  } else {
    length = arrayFrame(frame.count) + frame.length;
  }
  // Popped before complete(), which must find the parent on top; `frame` dangles from here on.
  frames_.pop_back();
  complete(length, nonEmptyObject);
  return true;
}

void SnmpValueReader::complete(uint64_t length, bool nonEmptyObject) {
  if (frames_.empty()) {
    result_ = SnmpValue{length, nonEmptyObject};
    return;
  }
  Frame& frame = frames_.back();
  if (frame.object) {
    // A member named before takes the later value's length.
    members_[frame.firstMember + frame.pending].length = length;
  } else {
    frame.length += length;
    ++frame.count;
  }
}

bool SnmpValueReader::key(JsonCursor& cursor) {
  std::string_view name;
  if (!cursor.readString(name)) return false;
  Frame& frame = frames_.back();
  if (members_.size() - frame.firstMember >= kMaxMembers) {
    return cursor_.fail(cursor_.pos(), "object under snmp_data_by_ip has too many members");
  }
  frame.pending = findOrAddMember(frame, name);
  return true;
}

// The result is relative to frame.firstMember, so it stays right when nested objects make members_
// reallocate.
size_t SnmpValueReader::findOrAddMember(Frame& frame, std::string_view name) {
  // Nothing is added to members_ or names_ during the lookup.
  const Member* members = members_.data() + frame.firstMember;
  const char* names = names_.data();
  const auto nameAt = [members, names](uint32_t position) {
    return std::string_view(names + members[position].nameOffset, members[position].nameLength);
  };
  const auto found = frame.index.findOrAdd(name, nameAt);
  if (found.added) {
    // The length stays 0 until complete() fills it in through frame.pending.
    members_.push_back(Member{names_.size(), name.size(), 0});
    names_.append(name);
  }
  return found.entry;
}

bool SnmpValueReader::string(JsonCursor& cursor) {
  std::string_view text;
  if (!cursor.readString(text)) return false;
  complete(text.size(), false);
  return true;
}

bool SnmpValueReader::number(const NumberLiteral& literal) {
  size_t length;
  if (renderedLiteralLength(literal, length)) {
    complete(length, false);
    return true;
  }
  // Only literals whose length their own digits cannot settle pay for the conversion. The error
  // quotes at most 40 bytes of the literal.
  double number;
  if (!toDouble(literal, number)) {
    const std::string text(literal.begin, std::min<size_t>(literal.end - literal.begin, 40));
    return cursor_.fail(literal.begin, "number " + text + " is beyond the range of a double");
  }
  complete(renderedNumberLength(number), false);
  return true;
}

bool SnmpValueReader::literal(JsonLiteral literal) {
  switch (literal) {
    case JsonLiteral::kNull:
      complete(5, false);  // "<nil>"
      break;
    case JsonLiteral::kFalse:
      complete(5, false);
      break;
    case JsonLiteral::kTrue:
      complete(4, false);
      break;
  }
  return true;
}

}  // namespace scan_report
