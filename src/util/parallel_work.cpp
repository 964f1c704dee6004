#include "util/parallel_work.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace scan_report {
namespace {

// One call of runOnThreads as its helpers see it: the work, a failure slot per
// participant, and how many helpers are still at it.
struct Call {
  Call(const std::function<void(unsigned participant)>& work, std::exception_ptr* failures)
      : work(&work), failures(failures) {}

  const std::function<void(unsigned participant)>* work;
  std::exception_ptr* failures;
  unsigned running = 0;
  std::condition_variable finished;
};

// A helper thread's mailbox: the call and participant it is to do next.
struct Helper {
  Call* call = nullptr;
  unsigned participant = 0;
  std::condition_variable wake;
};

// The helper threads of the process, started on first need and kept, idle,
// between calls: a run calls runOnThreads once for each step, and tests and
// the fuzz target run thousands of small runs in one process. Under
// AddressSanitizer starting a thread costs about 0.6 ms of CPU (against
// 0.06 ms without), most of it mapping and unmapping the sanitizer's memory
// for the thread; the pipeline test that loads 1,000 generated databases on
// 2 and 7 threads started 19,500 threads.
class Helpers {
 public:
  static Helpers& shared() {
    // Never destroyed: idle helpers wait on it until the process ends.
    static Helpers* const helpers = new Helpers;
    return *helpers;
  }

  // Gives participants 1 .. count of `call` to helpers, idle ones first, then
  // new ones; stops at the first thread that cannot be started.
  void lend(Call& call, unsigned count) {
    std::unique_lock lock(mutex_);
    for (unsigned participant = 1; participant <= count; ++participant) {
      if (idle_.empty() && !startHelper()) return;
      Helper* helper = idle_.back();
      idle_.pop_back();
      helper->call = &call;
      helper->participant = participant;
      ++call.running;
      helper->wake.notify_one();
    }
  }

  // Returns once every helper lent to `call` is done with it.
  void waitFor(Call& call) {
    std::unique_lock lock(mutex_);
    call.finished.wait(lock, [&call] { return call.running == 0; });
  }

 private:
  // Starts one more helper, idle; false when no thread (or no memory for
  // one) is to be had. Called with mutex_ held.
  bool startHelper() {
    try {
      // Room made first, so that a helper going back to the idle list never
      // needs memory.
      all_.reserve(all_.size() + 1);
      idle_.reserve(all_.size() + 1);
      auto helper = std::make_unique<Helper>();
      std::thread(&Helpers::serve, this, helper.get()).detach();
      idle_.push_back(helper.get());
      all_.push_back(std::move(helper));
      return true;
    } catch (...) {
      return false;
    }
  }

  void serve(Helper* helper) {
    std::unique_lock lock(mutex_);
    for (;;) {
      helper->wake.wait(lock, [helper] { return helper->call != nullptr; });
      Call& call = *helper->call;
      const unsigned participant = helper->participant;
      lock.unlock();
      try {
        (*call.work)(participant);
      } catch (...) {
        call.failures[participant] = std::current_exception();
      }
      lock.lock();
      helper->call = nullptr;
      idle_.push_back(helper);
      if (--call.running == 0) call.finished.notify_one();
    }
  }

  std::mutex mutex_;
  std::vector<Helper*> idle_;
  std::vector<std::unique_ptr<Helper>> all_;
};

}  // namespace

void runOnThreads(unsigned threads, const std::function<void(unsigned participant)>& work) {
  const unsigned helpers = threads > 1 ? threads - 1 : 0;
  // One slot per participant, the calling thread's first; made before any
  // helper starts, so a helper never needs memory to report its failure.
  std::vector<std::exception_ptr> failures(size_t{helpers} + 1);
  Call call(work, failures.data());
  if (helpers != 0) Helpers::shared().lend(call, helpers);
  try {
    work(0);
  } catch (...) {
    failures[0] = std::current_exception();
  }
  if (helpers != 0) Helpers::shared().waitFor(call);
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
