// Runs one command of the speed benchmark and prints, on one line: its wall
// time in seconds, its peak resident memory in bytes, its exit status, its user
// and system CPU seconds and its minor page faults. The first three come first
// so that callers reading only them keep working.
//
// The benchmark's driver is a script whose interpreter holds tens of megabytes;
// a command started straight from it would count that memory in its own peak,
// since the peak of a process includes what it held before starting the
// command. Started from this small program instead, the peak is the command's.
// The command's output goes to /dev/null.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s command [argument...]\n", argv[0]);
    return 2;
  }
  timespec start{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  const pid_t child = fork();
  if (child < 0) {
    std::perror("fork");
    return 2;
  }
  if (child == 0) {
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) {
      dup2(null, 1);
      dup2(null, 2);
    }
    execvp(argv[1], argv + 1);
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) < 0) {
    std::perror("wait4");
    return 2;
  }
  timespec end{};
  clock_gettime(CLOCK_MONOTONIC, &end);
  const double wall =
      static_cast<double>(end.tv_sec - start.tv_sec) + (end.tv_nsec - start.tv_nsec) / 1e9;
  const int exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  const auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
  };
  std::printf("%.6f %ld %d %.6f %.6f %ld\n", wall, usage.ru_maxrss * 1024L, exitStatus,
              seconds(usage.ru_utime), seconds(usage.ru_stime), usage.ru_minflt);
  return 0;
}
