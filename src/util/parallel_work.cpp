#include "util/parallel_work.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <thread>
#include <vector>

namespace scan_report {

void runOnThreads(unsigned threads, const std::function<void(unsigned participant)>& work) {
  const unsigned helpers = threads > 1 ? threads - 1 : 0;
  // One slot per participant, the calling thread's first; made before any
  // thread starts, so a thread never needs memory to report its failure.
  std::vector<std::exception_ptr> failures(size_t{helpers} + 1);
  std::vector<std::thread> started;
  try {
    started.reserve(helpers);
    for (unsigned i = 1; i <= helpers; ++i) {
      started.emplace_back([&work, &failures, i] {
        try {
          work(i);
        } catch (...) {
          failures[i] = std::current_exception();
        }
      });
    }
  } catch (...) {
    // No more threads to be had: the ones running and this one do the work.
  }
  try {
    work(0);
  } catch (...) {
    failures[0] = std::current_exception();
  }
  for (std::thread& thread : started) thread.join();
  for (const std::exception_ptr& failure : failures) {
    if (failure) std::rethrow_exception(failure);
  }
}

void forEachPart(size_t parts, unsigned threads, const std::function<void(size_t part)>& fn) {
  std::atomic<size_t> next{0};
  std::atomic<bool> failed{false};
  const auto participants = static_cast<unsigned>(std::min<size_t>(threads, parts));
  runOnThreads(participants, [&](unsigned) {
    for (size_t part = next++; part < parts && !failed; part = next++) {
      try {
        fn(part);
      } catch (...) {
        failed = true;
        throw;
      }
    }
  });
}

}  // namespace scan_report
