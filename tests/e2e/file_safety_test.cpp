// No file is lost to a slip of the keyboard or a failed export: a refused
// command line changes no file at all, an export replaces its file only once
// complete (a full file system or a killed run leaves the earlier file), and
// a replaced file keeps its permission bits and the link it was reached by.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "fixture_paths.h"
#include "run_binary.h"

namespace scan_report::testing {
namespace {

// Removes a folder and everything in it (no sub-folders expected but a mount
// point, which the test unmounts first).
void removeTree(const std::string& dir) {
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* entry = readdir(d)) {
      const std::string name = entry->d_name;
      if (name == "." || name == "..") continue;
      const std::string path = dir + "/" + name;
      struct stat st;
      if (lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        removeTree(path);
      } else {
        unlink(path.c_str());
      }
    }
    closedir(d);
  }
  rmdir(dir.c_str());
}

struct Scratch {
  std::string path = makeTempDir();
  ~Scratch() { removeTree(path); }
  std::string operator/(const std::string& name) const { return path + "/" + name; }
};

// Every entry of a folder: a link as "-> target", any other file by its bytes
// and permission bits. Equal snapshots mean no file changed, appeared or went.
std::map<std::string, std::string> snapshot(const std::string& dir) {
  std::map<std::string, std::string> files;
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return files;
  while (dirent* entry = readdir(d)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    const std::string path = dir + "/" + name;
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      files[name] = "folder";
    } else if (S_ISLNK(st.st_mode)) {
      char target[4096];
      const ssize_t n = readlink(path.c_str(), target, sizeof target);
      files[name] = "-> " + std::string(target, n > 0 ? static_cast<size_t>(n) : 0);
    } else {
      files[name] = std::to_string(st.st_mode & 07777) + " " + readFile(path);
    }
  }
  closedir(d);
  return files;
}

// A database of `count` devices with distinct addresses and names, so the
// export has a row for each.
std::string largeDatabase(int count) {
  std::string json =
      R"({"version": "1", "total_devices": )" + std::to_string(count) + R"(, "devices": {)";
  for (int i = 0; i < count; ++i) {
    const std::string n = std::to_string(i);
    const std::string ip = "10." + std::to_string(i >> 16) + "." + std::to_string(i >> 8 & 255) +
                           "." + std::to_string(i & 255);
    json += (i > 0 ? ",\n\"" : "\n\"") + n + R"(": {"primary_ip": ")" + ip +
            R"(", "sys_name": "host-)" + n + R"(", "vendor": "Vendor )" + std::to_string(i % 50) +
            R"(", "model": "Model with a longer description )" + n +
            R"(", "first_seen": "2024-06-01T14:05:40Z", "last_seen": "2024-06-03T14:05:40Z"})";
  }
  return json + "\n}}\n";
}

// A started run of the binary in `dir`: standard output to /dev/null,
// standard error to `dir`/../stderr-<pid>, optionally with a cap on the size
// of any file it writes (a write beyond it fails with "file too large").
struct Started {
  pid_t pid = -1;
  std::string errPath;
};

Started start(const std::vector<std::string>& args, const std::string& dir,
              rlim_t fileSizeLimit = RLIM_INFINITY, uid_t user = 0) {
  Started child;
  child.errPath = dir + ".stderr";
  child.pid = fork();
  if (child.pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(127);
    // As from a terminal, whatever the test runner ignores.
    for (int ending : {SIGINT, SIGTERM, SIGHUP}) signal(ending, SIG_DFL);
    const int out = open("/dev/null", O_WRONLY);
    const int err = open(child.errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(127);
    if (fileSizeLimit != RLIM_INFINITY) {
      const rlimit limit{fileSizeLimit, fileSizeLimit};
      signal(SIGXFSZ, SIG_IGN);  // the write then fails instead of ending the process
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(127);
    }
    if (user != 0 && (setgid(user) != 0 || setuid(user) != 0)) _exit(127);
    std::vector<char*> argv{const_cast<char*>(SCAN_REPORT_BINARY)};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(SCAN_REPORT_BINARY, argv.data());
    _exit(127);
  }
  return child;
}

int waitFor(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

TEST(FileSafety, RefusedCommandLinesChangeNoFile) {
  Scratch dir;
  writeFile(dir / "new.json", readFile(kExample));
  writeFile(dir / "old.json", readFile(kFixture));
  writeFile(dir / "week1.json", "\xEF\xBB\xBF \n [1, 2]");  // any JSON document, after a BOM
  writeFile(dir / "out.csv", "earlier CSV\n");
  writeFile(dir / "page.html", "<!DOCTYPE html>earlier page\n");
  ASSERT_EQ(symlink("new.json", (dir / "db-link.csv").c_str()), 0);
  ASSERT_EQ(symlink("old.json", (dir / "old-link.json").c_str()), 0);
  ASSERT_EQ(symlink("week1.json", (dir / "week1-link.csv").c_str()), 0);
  ASSERT_EQ(symlink("page.html", (dir / "page-link.csv").c_str()), 0);
  ASSERT_EQ(symlink("fresh.html", (dir / "fresh-link.csv").c_str()), 0);  // dangling
  ASSERT_EQ(link((dir / "new.json").c_str(), (dir / "hard.csv").c_str()), 0);
  // An earlier --json document, which only the JSON export may replace.
  ASSERT_EQ(runScanReport({"--json", "report.json", "new.json"}, false, dir.path).status, 0);

  const std::string csvRefused = "Error exporting to CSV: error creating CSV file: ";
  const std::string htmlRefused = "Error writing HTML report: error creating HTML file: ";
  const std::string jsonRefused = "Error writing JSON file: ";
  const std::string holdsJson = " holds a JSON document; remove it first if it should be replaced";
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      // Slips of the keyboard: an option where a file name belongs.
      {{"--html", "--compare", "old.json", "new.json"},
       "option '--html' needs a file name, not the option '--compare' (write ./--compare for a "
       "file of that name)"},
      {{"--json", "--html", "page.html", "new.json"},
       "option '--json' needs a file name, not the option '--html' (write ./--html for a file "
       "of that name)"},
      {{"--compare", "--json", "old.json", "new.json"},
       "option '--compare' needs a file name, not the option '--json' (write ./--json for a file "
       "of that name)"},
      {{"new.json", "--json=--comp"},
       "option '--json' needs a file name, not the option '--comp' (write ./--comp for a file "
       "of that name)"},
      {{"--ht", "-V", "new.json"},
       "option '--html' needs a file name, not the option '-V' (write ./-V for a file of that "
       "name)"},
      {{"--html", "--safe-csv", "new.json", "out.csv"},
       "option '--html' needs a file name, not the option '--safe-csv' (write ./--safe-csv for a "
       "file of that name)"},
      // A second database where the CSV file belongs, or as the page.
      {{"new.json", "old.json"}, csvRefused + "the CSV path old.json" + holdsJson},
      {{"--html", "week1.json", "new.json"}, htmlRefused + "the HTML path week1.json" + holdsJson},
      {{"--json", "old.json", "new.json"}, jsonRefused + "the JSON path old.json" + holdsJson},
      {{"new.json", "week1-link.csv"}, csvRefused + "the CSV path week1-link.csv" + holdsJson},
      {{"new.json", "report.json"}, csvRefused + "the CSV path report.json" + holdsJson},
      {{"--html", "report.json", "new.json"},
       htmlRefused + "the HTML path report.json" + holdsJson},
      // The database itself, by name, through links and as ./.
      {{"new.json", "new.json"},
       csvRefused + "the CSV path new.json is the database file new.json"},
      {{"new.json", "./new.json"},
       csvRefused + "the CSV path ./new.json is the database file new.json"},
      {{"new.json", "db-link.csv"},
       csvRefused + "the CSV path db-link.csv is the database file new.json"},
      {{"new.json", "hard.csv"},
       csvRefused + "the CSV path hard.csv is the database file new.json"},
      {{"--html", "hard.csv", "new.json"},
       htmlRefused + "the HTML path hard.csv is the database file new.json"},
      {{"--json", "./new.json", "new.json"},
       jsonRefused + "the JSON path ./new.json is the database file new.json"},
      // The older database of the comparison.
      {{"--compare", "old.json", "new.json", "old.json"},
       csvRefused + "the CSV path old.json is the database file old.json"},
      {{"--compare", "old.json", "--html", "./old.json", "new.json"},
       htmlRefused + "the HTML path ./old.json is the database file old.json"},
      {{"--compare", "old.json", "--json", "old-link.json", "new.json"},
       jsonRefused + "the JSON path old-link.json is the database file old.json"},
      // Two exports of one run on one file, existing or still to be made.
      {{"--json", "out.csv", "new.json", "out.csv"},
       csvRefused + "the CSV path out.csv is also the JSON path out.csv"},
      {{"--html", "page.html", "new.json", "page-link.csv"},
       csvRefused + "the CSV path page-link.csv is also the HTML path page.html"},
      {{"--html", "fresh.html", "new.json", "./fresh.html"},
       csvRefused + "the CSV path ./fresh.html is also the HTML path fresh.html"},
      {{"--html", "fresh.html", "new.json", "fresh-link.csv"},
       csvRefused + "the CSV path fresh-link.csv is also the HTML path fresh.html"},
      {{"--json", "report.json", "--html", "report.json", "new.json"},
       htmlRefused + "the HTML path report.json is also the JSON path report.json"},
  };
  const auto before = snapshot(dir.path);
  for (const auto& c : cases) {
    const RunResult r = runScanReport(c.args, false, dir.path);
    EXPECT_EQ(r.status, 1) << c.message;
    EXPECT_EQ(fatalMessage(r.err), c.message);
    EXPECT_EQ(snapshot(dir.path), before) << c.message;
  }
}

TEST(FileSafety, SpecialFilesAreWrittenInPlaceAndMayTakeEveryExport) {
  Scratch dir;
  ASSERT_EQ(symlink("/dev/null", (dir / "null-link").c_str()), 0);
  const RunResult r = runScanReport(
      {"--json", "/dev/null", "--html", "null-link", kExample, "/dev/null"}, false, dir.path);
  EXPECT_EQ(r.status, 0) << r.err;
  struct stat st;
  ASSERT_EQ(lstat((dir / "null-link").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ASSERT_EQ(stat("/dev/null", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
}

TEST(FileSafety, ReplacedFilesKeepTheirBitsAndTheLinksToThem) {
  Scratch dir;
  ASSERT_EQ(mkdir((dir / "real").c_str(), 0755), 0);
  const struct {
    std::string name;
    mode_t mode;
  } files[] = {{"real/report.json", 0600}, {"real/page.html", 0640}, {"real/out.csv", 0604}};
  // The JSON file holds an earlier document of its own, which it may replace.
  ASSERT_EQ(runScanReport({"--json", "real/report.json", kFixture}, false, dir.path).status, 0);
  writeFile(dir / "real/page.html", "earlier page\n");
  writeFile(dir / "real/out.csv", "earlier CSV\n");
  for (const auto& f : files) ASSERT_EQ(chmod((dir / f.name).c_str(), f.mode), 0);
  ASSERT_EQ(symlink("real/report.json", (dir / "report-link").c_str()), 0);
  ASSERT_EQ(symlink("real/page.html", (dir / "page-link").c_str()), 0);
  ASSERT_EQ(symlink("real/out.csv", (dir / "csv-link").c_str()), 0);  // a chain of relative links
  ASSERT_EQ(mkdir((dir / "links").c_str(), 0755), 0);
  ASSERT_EQ(symlink("../csv-link", (dir / "links/out.csv").c_str()), 0);

  const RunResult r = runScanReport(
      {"--json", "report-link", "--html", "page-link", kExample, "links/out.csv"}, false, dir.path);
  ASSERT_EQ(r.status, 0) << r.err;
  for (const auto& f : files) {
    struct stat st;
    ASSERT_EQ(lstat((dir / f.name).c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode)) << f.name;
    EXPECT_EQ(st.st_mode & 07777, f.mode) << f.name;
  }
  EXPECT_EQ(readFile(dir / "real/out.csv"),
            readFile(kSource + "/tests/e2e/golden/example_export.csv"));
  EXPECT_EQ(readFile(dir / "real/page.html").rfind("<!DOCTYPE html>", 0), 0u);
  EXPECT_NE(readFile(dir / "real/report.json").find("\"total_devices\": 31"), std::string::npos);
  const auto links = snapshot(dir.path);
  EXPECT_EQ(links.at("report-link"), "-> real/report.json");
  EXPECT_EQ(links.at("page-link"), "-> real/page.html");
  EXPECT_EQ(links.at("csv-link"), "-> real/out.csv");
  EXPECT_EQ(snapshot(dir / "links").at("out.csv"), "-> ../csv-link");
  EXPECT_EQ(snapshot(dir / "real").size(), 3u) << "no temporary file left";
}

TEST(FileSafety, FileTheNewOneCannotReplaceIsWrittenInPlace) {
  // A folder the run may not write in, or a file whose owner the run cannot
  // give the new file: the file itself is writable, so it is rewritten in
  // place, as before, keeping its owner. Root may do all of this, so the run
  // goes as another user.
  const uid_t user = geteuid() == 0 ? 65534 : 0;
  const uid_t runner = user != 0 ? user : geteuid();
  const gid_t runnerGroup = user != 0 ? user : getegid();
  Scratch dir;
  ASSERT_EQ(chmod(dir.path.c_str(), 0755), 0);
  writeFile(dir / "db.json", readFile(kExample));
  const struct {
    std::string folder;
    mode_t folderMode;
    bool ownedByRunner;
  } cases[] = {{"closed", 0555, true}, {"foreign", 0777, false}};
  for (const auto& c : cases) {
    if (!c.ownedByRunner && user == 0) continue;  // not root: no other owner to try
    const std::string folder = dir / c.folder;
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    writeFile(folder + "/out.csv", "earlier CSV\n");
    ASSERT_EQ(chmod((folder + "/out.csv").c_str(), 0666), 0);
    if (c.ownedByRunner) {
      ASSERT_EQ(chown(folder.c_str(), runner, runnerGroup), 0);
    }
    ASSERT_EQ(chmod(folder.c_str(), c.folderMode), 0);
    struct stat before, after;
    ASSERT_EQ(stat((folder + "/out.csv").c_str(), &before), 0);
    const Started child = start({"../db.json", "out.csv"}, folder, RLIM_INFINITY, user);
    const int status = waitFor(child.pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << readFile(child.errPath);
    unlink(child.errPath.c_str());
    EXPECT_EQ(readFile(folder + "/out.csv"),
              readFile(kSource + "/tests/e2e/golden/example_export.csv"))
        << c.folder;
    ASSERT_EQ(stat((folder + "/out.csv").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << c.folder << ": written in place";
    EXPECT_EQ(after.st_uid, before.st_uid) << c.folder;
    EXPECT_EQ(snapshot(folder).size(), 1u) << c.folder;
    chmod(folder.c_str(), 0755);
  }
}

// Every export failing part-way on a file system that fills up: the run
// fails with the usual line, the earlier file keeps its bytes and nothing is
// left beside it. `folder` is where the files live; `limit` caps the size of
// a written file instead (0 for none).
void expectFailedExportsKeepTheEarlierFiles(const std::string& folder, rlim_t limit,
                                            const std::string& reason) {
  Scratch db;
  writeFile(db / "db.json", largeDatabase(4000));
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{db / "db.json", "out.csv"}, "Error exporting to CSV: error writing CSV record: " + reason},
      {{"--json", "out.json", db / "db.json"},
       "Error writing JSON file: write out.json: " + reason},
      {{"--html", "out.html", db / "db.json"},
       "Error writing HTML report: error writing HTML file: " + reason},
  };
  for (const char* name : {"out.csv", "out.json", "out.html"}) {
    writeFile(folder + "/" + name, std::string("earlier ") + name + "\n");
  }
  const auto before = snapshot(folder);
  for (const auto& c : cases) {
    const Started child = start(c.args, folder, limit);
    const int status = waitFor(child.pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << c.message;
    EXPECT_EQ(fatalMessage(readFile(child.errPath)), c.message);
    unlink(child.errPath.c_str());
    EXPECT_EQ(snapshot(folder), before) << c.message;
  }
}

TEST(FileSafety, ExportOnAFullFileSystemKeepsTheEarlierFile) {
  Scratch dir;
  const std::string mountPoint = dir / "small";
  ASSERT_EQ(mkdir(mountPoint.c_str(), 0755), 0);
  // 64 KiB: room for the earlier files, not for an export of 4000 devices.
  if (mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=64k") != 0) {
    GTEST_SKIP() << "cannot mount a small tmpfs here (" << std::strerror(errno)
                 << "); FileSafety.ExportBeyondTheFileSizeLimit covers a failed write";
  }
  expectFailedExportsKeepTheEarlierFiles(mountPoint, RLIM_INFINITY, "no space left on device");
  umount(mountPoint.c_str());
}

TEST(FileSafety, ExportBeyondTheFileSizeLimitKeepsTheEarlierFile) {
  Scratch dir;
  expectFailedExportsKeepTheEarlierFiles(dir.path, 64 * 1024, "file too large");
}

// A run ended by `signal` while its export is half written. Waits until the
// temporary file exists and has grown past a few buffers, stops the run and
// makes sure the temporary file is still there (so the file was not yet
// replaced), then sends the signal. A run that finished its export before it
// could be stopped is tried again on the same data; each try is a fact, not a
// guess on timing.
void endMidExport(
    int signal,
    const std::function<void(const std::string& dir, const std::string& temporary)>& check) {
  Scratch dir;
  static const std::string database = largeDatabase(100000);
  writeFile(dir / "db.json", database);
  for (int attempt = 0; attempt < 5; ++attempt) {
    if (attempt > 0) std::cerr << "the export finished before it could be stopped; again\n";
    const std::string earlier = "earlier export " + std::to_string(attempt) + "\n";
    writeFile(dir / "out.csv", earlier);
    const Started child = start({"db.json", "out.csv"}, dir.path);
    const std::string temporary = ".out.csv.scan-report-" + std::to_string(child.pid) + ".tmp";
    bool caught = false;
    while (true) {
      struct stat st;
      if (stat((dir / temporary).c_str(), &st) == 0 && st.st_size > 64 * 1024) {
        kill(child.pid, SIGSTOP);
        caught = stat((dir / temporary).c_str(), &st) == 0;
        break;
      }
      int status;
      if (waitpid(child.pid, &status, WNOHANG) == child.pid) break;  // finished first
      usleep(100);
    }
    if (!caught) {
      kill(child.pid, SIGKILL);
      waitFor(child.pid);
      unlink(child.errPath.c_str());
      continue;
    }
    kill(child.pid, signal);
    kill(child.pid, SIGCONT);
    const int status = waitFor(child.pid);
    unlink(child.errPath.c_str());
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
    EXPECT_EQ(readFile(dir / "out.csv"), earlier);
    check(dir.path, temporary);
    return;
  }
  FAIL() << "every run finished its export before it could be stopped";
}

TEST(FileSafety, KilledExportKeepsTheEarlierFileAndSaysWhoseTheLeftoverIs) {
  endMidExport(SIGKILL, [](const std::string& dir, const std::string& temporary) {
    // Nothing can run after SIGKILL: the leftover stays, named after the file
    // and the program, beside the intact file.
    const auto files = snapshot(dir);
    EXPECT_EQ(files.size(), 3u);
    EXPECT_TRUE(files.count(temporary)) << temporary;
  });
}

TEST(FileSafety, InterruptedExportKeepsTheEarlierFileAndRemovesItsTemporary) {
  for (int signal : {SIGTERM, SIGINT}) {
    endMidExport(signal, [](const std::string& dir, const std::string&) {
      const auto files = snapshot(dir);
      EXPECT_EQ(files.size(), 2u) << "db.json and out.csv alone";
    });
  }
}

}  // namespace
}  // namespace scan_report::testing
