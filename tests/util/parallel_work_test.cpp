// Work on several threads: every part is done exactly once whatever the
// thread count, the calling thread takes part, and an exception thrown on any
// thread comes back to the caller once all threads are done.
#include "util/parallel_work.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace scan_report {
namespace {

TEST(ParallelWork, EveryPartRunsOnceOnAtMostTheThreadsAsked) {
  for (const unsigned threads : {1u, 2u, 7u}) {
    for (const size_t parts : {size_t{0}, size_t{1}, size_t{3}, size_t{7}, size_t{100}}) {
      SCOPED_TRACE(testing::Message() << threads << " threads, " << parts << " parts");
      std::vector<std::atomic<int>> runs(parts);
      std::vector<std::thread::id> ids;
      std::mutex idsMutex;
      forEachPart(parts, threads, [&](size_t part) {
        ++runs[part];
        std::lock_guard lock(idsMutex);
        ids.push_back(std::this_thread::get_id());
      });
      for (size_t part = 0; part < parts; ++part) EXPECT_EQ(runs[part], 1) << part;
      std::sort(ids.begin(), ids.end());
      ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
      EXPECT_LE(ids.size(), std::min<size_t>(threads, parts));
    }
  }
}

TEST(ParallelWork, CallingThreadTakesPartAndExceptionsComeBackAfterTheJoin) {
  std::atomic<int> finished{0};
  std::vector<unsigned> seen(4, 0);
  const std::thread::id caller = std::this_thread::get_id();
  EXPECT_THROW(runOnThreads(4,
                            [&](unsigned participant) {
                              seen[participant] = 1;
                              if (participant == 0) {
                                EXPECT_EQ(std::this_thread::get_id(), caller);
                              }
                              if (participant == 2)
                                throw std::runtime_error("participant two failed");
                              std::this_thread::sleep_for(std::chrono::milliseconds(20));
                              ++finished;
                            }),
               std::runtime_error);
  // The throw came back only once every other participant had finished.
  EXPECT_EQ(finished, 3);
  EXPECT_EQ(seen, (std::vector<unsigned>{1, 1, 1, 1}));

  // The calling thread's own exception wins over a later participant's.
  try {
    runOnThreads(3, [](unsigned participant) {
      throw std::runtime_error("participant " + std::to_string(participant));
    });
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "participant 0");
  }

  // After a part throws, no later part starts.
  std::atomic<size_t> started{0};
  EXPECT_THROW(forEachPart(1000, 1,
                           [&](size_t part) {
                             ++started;
                             if (part == 5) throw std::runtime_error("the sixth slice failed");
                           }),
               std::runtime_error);
  EXPECT_EQ(started, 6u);
}

TEST(ParallelWork, HelpersAreKeptAndServeCallsFromSeveralThreadsAndWithinAParticipant) {
  // Later calls reuse the helpers of earlier ones: a helper thread serves
  // more than one call.
  std::atomic<int> mostServed{0};
  for (int call = 0; call < 50; ++call) {
    runOnThreads(3, [&](unsigned participant) {
      thread_local int served = 0;
      if (participant == 0) return;
      const int now = ++served;
      for (int most = mostServed; now > most && !mostServed.compare_exchange_weak(most, now);) {
      }
    });
  }
  EXPECT_GT(mostServed, 1);

  // Calls from two threads at once, each of whose participants makes a call
  // of its own: every part of every call is done once, and none waits on
  // another's helpers.
  constexpr size_t kParts = 40;
  std::vector<std::atomic<int>> runs(2 * 4 * kParts);
  auto outer = [&](size_t caller) {
    forEachPart(4, 4, [&, caller](size_t part) {
      const size_t base = (caller * 4 + part) * kParts;
      forEachPart(kParts, 3, [&, base](size_t inner) { ++runs[base + inner]; });
    });
  };
  std::thread other(outer, 1);
  outer(0);
  other.join();
  for (size_t i = 0; i < runs.size(); ++i) EXPECT_EQ(runs[i], 1) << i;
}

TEST(ParallelWork, PartBoundsCoverTheRangeInNearEqualConsecutivePieces) {
  for (const size_t count : {size_t{0}, size_t{1}, size_t{6}, size_t{7}, size_t{1000}}) {
    for (const size_t parts : {size_t{1}, size_t{2}, size_t{3}, size_t{7}, size_t{9}}) {
      size_t next = 0;
      for (size_t part = 0; part < parts; ++part) {
        const auto [begin, end] = partBounds(count, parts, part);
        EXPECT_EQ(begin, next) << count << " in " << parts;
        EXPECT_GE(end - begin, count / parts);
        EXPECT_LE(end - begin, count / parts + 1);
        next = end;
      }
      EXPECT_EQ(next, count) << count << " in " << parts;
    }
  }
}

}  // namespace
}  // namespace scan_report
