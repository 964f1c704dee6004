// Decoding a device database file into the records of model/device.h, in one
// pass over its bytes and with no document tree in between.
//
// The reading rules, beyond the strict grammar of model/json_cursor.h:
// - The top-level value is an object (the database) or null (an empty
//   database); any other kind fails.
// - Keys fill fields after decoding: an exact match first, else a match under
//   simple case folding (model/key_match.h). Unknown keys are skipped with
//   their value, which must still be well-formed but is never range-checked.
// - null leaves a text, number or boolean field as it was and empties a list,
//   map or optional record. Any other value must be of the field's kind;
//   integers come from literals without fraction or exponent within int64, and
//   doubles must be finite (an underflow reads as zero).
// - A repeated key is applied again, over the earlier value: an optional
//   record is decoded over the existing one field by field, a map gains the new
//   entries (a repeated entry key keeps its first position and takes the later
//   value), a list or scalar is replaced.
// - A map entry whose value is null is stored: an empty record, 0, or the
//   SNMP facts of null. A null element of a list of text is the empty text; of sessions, an
//   empty session.
//
// Texts and lists point into `arena`, which must outlive the records.
#pragma once

#include <cstddef>

#include "model/byte_source.h"
#include "model/device.h"
#include "util/arena.h"
#include "util/error.h"
#include "util/hash_index.h"

namespace scan_report {

// What a read met beyond the records it returns.
struct ReadNotes {
  bool devicesEmptied = false;  // a `devices` value of null emptied the map
  size_t topLevelMembers = 0;   // members of the top-level object, repeats counted
  // Where to put the devices' keys, numbered as the returned Devices are,
  // when not null: reads of several pieces of one file join them to find
  // keys that repeat across pieces.
  TextIndex* deviceKeys = nullptr;
};

// Decodes the bytes of `source`. On failure the error says what was wrong and
// where ("... at line L, column C"); where the source failed to read, what the
// reader made of its early end is beside the point, and the source says why.
Result<DeviceDatabase> readDatabase(ByteSource& source, Arena& arena, ReadNotes* notes = nullptr);

}  // namespace scan_report
