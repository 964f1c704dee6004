// Where the devices object of a database file can be cut into pieces that
// parse on their own: a fast scan that only tells strings, nesting and commas
// apart, for the parallel loader (model/parallel_loader.h).
//
// Contract: findDeviceSplit reads the file through `read` and returns the
// offset of the '{' that opens the value of the top-level key "devices" and up
// to pieces - 1 cuts: offsets of commas that separate two members of that
// object, each followed (after white space) by the '"' of the next member's
// key, in increasing order and spread evenly over the rest of the file. It
// decides nothing about validity: a file that is not what it seems yields
// cuts that the pieces' own parse then refuses. It returns nothing when it
// cannot tell: no such object, a top-level key before it that could fill the
// same field under the reading rules (escaped, non-ASCII, or "devices" in
// other letter case), input that ends early, or no cut at all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace scan_report {

// Copies up to `size` bytes from `offset` into `into` and returns how many; 0
// at the end of the input or on failure.
using PositionalRead = std::function<size_t(uint64_t offset, char* into, size_t size)>;

struct DeviceSplit {
  uint64_t open = 0;           // the devices object's '{'
  std::vector<uint64_t> cuts;  // commas between its members, at least one
};

std::optional<DeviceSplit> findDeviceSplit(const PositionalRead& read, uint64_t size,
                                           unsigned pieces);

}  // namespace scan_report
