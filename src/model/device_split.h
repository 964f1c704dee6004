// Where the devices object of a database file can be cut into pieces that
// parse on their own: a fast scan that only tells strings, nesting and commas
// apart, for the parallel loader (model/parallel_loader.h).
//
// Contract: findDeviceSplit reads the file through `read` and returns the
// offset of the '{' that opens the value of the top-level key "devices" and up
// to pieces - 1 cuts in increasing order, spread evenly over the rest of the
// file. Scanned cuts are offsets of commas that separate two members of that
// object, each followed (after white space) by the '"' of the next member's
// key. The scan decides nothing about validity: a file that is not what it
// seems yields cuts that the pieces' own parse then refuses. It returns
// nothing when it cannot tell: no such object, a top-level key before it that
// could fill the same field under the reading rules (escaped, non-ASCII, or
// "devices" in other letter case), input that ends early, or no cut at all.
//
// Guessed cuts skip the scan of the object: in a file laid out one member to a
// line, the white space before the object's first key (a line break and an
// indent) comes after the comma before each of its members, and seldom after
// a comma one level deeper, since those are indented further. A guess is a
// comma followed by that white space and a '"', found near each even place;
// a line break cannot lie inside a string, so it is never in one. It may lie
// at another level where lines are indented alike, and so is only a
// candidate: the loader accepts a guessed cut once the piece before it parses
// as whole members of the object and nothing else, and otherwise asks for
// scanned cuts. A file without that layout (no line break before the first
// key) or without a guess near every place gets scanned cuts.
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
  bool guessed = false;        // whether the cuts are guesses
};

enum class SplitMethod { kGuessFirst, kScan };

std::optional<DeviceSplit> findDeviceSplit(const PositionalRead& read, uint64_t size,
                                           unsigned pieces,
                                           SplitMethod method = SplitMethod::kGuessFirst);

}  // namespace scan_report
