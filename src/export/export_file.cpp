#include "export/export_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>

#include "export/replacement_file.h"
#include "export/standard_stream_file.h"

namespace scan_report {
namespace {

// The refusal of `path` when it names the file `database` (by its own name or
// through a symbolic or hard link). Nothing when it does not, or when either
// cannot be looked up (the open then reports its own reason).
std::optional<Error> refuseDatabaseFile(const std::string& database, const std::string& path,
                                        std::string_view kind) {
  struct stat databaseStatus, pathStatus;
  if (::stat(database.c_str(), &databaseStatus) == 0 && ::stat(path.c_str(), &pathStatus) == 0 &&
      databaseStatus.st_dev == pathStatus.st_dev && databaseStatus.st_ino == pathStatus.st_ino) {
    return Error("the " + std::string(kind) + " path " + path + " is the database file " +
                 database);
  }
  return std::nullopt;
}

// True when the regular file `path` holds a JSON document: its first byte
// after a UTF-8 byte-order mark and white space is '{' or '['. With
// `allowOwn`, a document that opens with the member "format": "scan-report"
// (an earlier --json export) does not count. A file that cannot be read
// counts as none: the open then decides.
bool holdsForeignJsonDocument(const std::string& path, bool allowOwn) {
  struct stat status;
  if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return false;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  // Enough for any document's opening; a file that is white space for longer
  // is not taken for a document.
  std::string head(65536, '\0');
  size_t filled = 0;
  while (filled < head.size()) {
    const ssize_t n = ::read(fd, head.data() + filled, head.size() - filled);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    filled += static_cast<size_t>(n);
  }
  ::close(fd);
  std::string_view text(head.data(), filled);
  auto skipSpace = [&text] {
    const size_t first = text.find_first_not_of(" \t\n\r");
    text.remove_prefix(first == std::string_view::npos ? text.size() : first);
  };
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  skipSpace();
  if (text.empty() || (text.front() != '{' && text.front() != '[')) return false;
  if (!allowOwn || text.front() != '{') return true;
  for (std::string_view part : {"{", "\"format\"", ":", "\"scan-report\""}) {
    skipSpace();
    if (!text.starts_with(part)) return true;
    text.remove_prefix(part.size());
  }
  return false;
}

// Why no export may write `path`, or nothing.
std::optional<Error> refusePath(const ExportKind& kind, const std::string& database,
                                const std::string& path) {
  if (auto refusal = refuseDatabaseFile(database, path, kind.name)) return refusal;
  if (auto refusal = refuseStandardStreamFile(path)) return refusal;
  if (holdsForeignJsonDocument(path, kind.replacesOwnJson)) {
    return Error("the " + std::string(kind.name) + " path " + path +
                 " holds a JSON document; remove it first if it should be replaced");
  }
  return std::nullopt;
}

// What names one file, whether or not it exists yet: its device and inode,
// or the absolute path of a file still to be made (its folder's real path
// and its name, after symbolic links).
struct FileIdentity {
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
  std::string name;
  bool special = false;  // not a regular file: /dev/null may take several exports

  bool operator==(const FileIdentity& other) const {
    return exists == other.exists &&
           (exists ? device == other.device && inode == other.inode : name == other.name);
  }
};

FileIdentity identify(const std::string& path) {
  FileIdentity identity;
  struct stat status;
  if (::stat(path.c_str(), &status) == 0) {
    identity.exists = true;
    identity.device = status.st_dev;
    identity.inode = status.st_ino;
    identity.special = !S_ISREG(status.st_mode);
    return identity;
  }
  // Not there yet: follow the links by hand, then name it by its folder.
  std::string target = path;
  for (int hops = 0; hops < 40; ++hops) {
    char link[4096];
    const ssize_t length = ::readlink(target.c_str(), link, sizeof link);
    if (length <= 0 || static_cast<size_t>(length) >= sizeof link) break;
    std::string next(link, static_cast<size_t>(length));
    const size_t slash = target.rfind('/');
    if (next.front() != '/' && slash != std::string::npos) next.insert(0, target, 0, slash + 1);
    target = std::move(next);
  }
  const size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : target.substr(0, slash + 1);
  identity.name = target.substr(slash == std::string::npos ? 0 : slash + 1);
  if (char* real = ::realpath(folder.c_str(), nullptr)) {
    identity.name.insert(0, std::string(real) + "/");
    std::free(real);
  } else {
    identity.name.insert(0, folder);
  }
  return identity;
}

}  // namespace

std::optional<Error> writeExportFile(const ExportKind& kind, const std::string& database,
                                     const std::string& path, const ExportBytes& writeBytes) {
  if (auto refusal = refusePath(kind, database, path)) {
    return Error::wrap(kind.creating, std::move(*refusal));
  }
  ReplacementFile file;
  if (auto error = file.open(path)) return Error::wrap(kind.creating, std::move(*error));

  OutputSink sink = file.replacing() ? OutputSink::toFileSyncedLater(file.fd())
                                     : OutputSink::toDescriptor(file.fd());
  std::optional<Error> failure = writeBytes(sink);
  // Every way out flushes, then closes; a file that did not get all its bytes
  // is a failed export even when every byte went into the buffer. On failure,
  // `file` removes its temporary file and the earlier file stays.
  const bool flushed = sink.flush();
  const std::string writePrefix =
      kind.writeNamesPath ? "write " + path + ": " : std::string(kind.writing);
  if (failure) return kind.writeNamesPath ? Error::wrap(writePrefix, *failure) : *failure;
  if (!flushed) return Error::wrap(writePrefix, *sink.error());
  if (auto error = file.sync()) return Error::wrap(writePrefix, std::move(*error));
  if (auto error = file.commit()) return Error::wrap(kind.writing, std::move(*error));
  return std::nullopt;
}

std::optional<Error> writeExport(const ExportKind& kind, const std::string& database,
                                 const std::string& path, Writer& standardOutput,
                                 const ExportBytes& writeBytes) {
  if (path != "-") return writeExportFile(kind, database, path, writeBytes);
  OutputSink sink = OutputSink::toWriter(&standardOutput);
  std::optional<Error> failure = writeBytes(sink);
  if (!failure && !sink.flush()) failure = Error::wrap(kind.writing, *sink.error());
  return failure;
}

std::optional<ExportRefusal> refuseExportTargets(const std::vector<ExportTarget>& targets,
                                                 const std::string* olderDatabase) {
  std::vector<FileIdentity> identities;
  for (const ExportTarget& target : targets) {
    const ExportKind& kind = target.kind;
    if (olderDatabase != nullptr) {
      if (auto refusal = refuseDatabaseFile(*olderDatabase, target.path, kind.name)) {
        return ExportRefusal{kind, Error::wrap(kind.creating, std::move(*refusal))};
      }
    }
    identities.push_back(identify(target.path));
    const FileIdentity& identity = identities.back();
    for (size_t i = 0; i + 1 < identities.size(); ++i) {
      if (identity.special || !(identities[i] == identity)) continue;
      // The later export would replace the earlier one's file.
      const ExportTarget& earlier = targets[i];
      return ExportRefusal{
          kind, Error::wrap(kind.creating,
                            Error("the " + std::string(kind.name) + " path " + target.path +
                                  " is also the " + std::string(earlier.kind.name) + " path " +
                                  earlier.path))};
    }
  }
  return std::nullopt;
}

}  // namespace scan_report
