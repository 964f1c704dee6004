// Writing a file so that its earlier content survives a failed or killed
// run: the bytes go to a temporary file in the same folder, which is renamed
// over the file only once it is complete. A reader of the file, a web server
// or a spreadsheet, sees the earlier file or the new one, never half of one.
//
// Which files are replaced this way: a regular file, or a name that does not
// exist yet, reached directly or through symbolic links (the file the last
// link points to is replaced and the links stay). Written in place as before,
// opened write-only, created with mode 0666 less the umask or truncated:
// FIFOs, terminals, /dev/null and every other file that is not regular; a
// file whose folder does not let this process create the temporary file
// (access denied, read-only); and a file whose owner or group the new file
// could not be given.
//
// The temporary file is named ".<name>.scan-report-<pid>.tmp" (the name cut
// short when long), so a leftover of a run killed by SIGKILL or a power cut
// says whose it is. A replaced file keeps its permission bits, owner and
// group. The temporary file is removed on every failure, when the object is
// destroyed before commit, and when SIGINT, SIGTERM or SIGHUP ends the run
// while it exists (for a signal the process did not ignore); the process then
// still ends by that signal.
#pragma once

#include <optional>
#include <string>

#include "util/error.h"

namespace scan_report {

class ReplacementFile {
 public:
  ReplacementFile() = default;
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;
  // Closes the file and, when not committed, removes the temporary file.
  ~ReplacementFile();

  // Opens `path` for writing, as a temporary file beside it or in place.
  // Fails with "open <path>: <reason>"; the temporary file's name never
  // appears in a message. One object at a time may be open in a process.
  std::optional<Error> open(const std::string& path);

  // The descriptor to write to, valid from a successful open() until commit().
  int fd() const { return fd_; }

  // True when writing goes to a temporary file that commit() renames.
  bool replacing() const { return !temporary_.empty(); }

  // Forces the temporary file's bytes to the disk, so that a power cut after
  // commit() cannot leave the name on an empty file; in place, does nothing.
  // Fails with the reason alone (a write failure).
  std::optional<Error> sync();

  // Closes the file and, when replacing, renames the temporary file over the
  // file. Fails with "close <path>: <reason>" or "replace <path>: <reason>";
  // the file then keeps its earlier content (written in place: what reached
  // it).
  std::optional<Error> commit();

 private:
  void removeTemporary();

  std::string path_;       // as the caller gave it, for messages
  std::string target_;     // the file replaced: `path_` after its symbolic links
  std::string temporary_;  // empty when written in place
  int fd_ = -1;
};

}  // namespace scan_report
