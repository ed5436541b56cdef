// Splitting work over the cores: the pieces cover the count once each, a
// thread marked as a worker runs its nested work inline, the same threads
// serve every call, and errors reach the caller instead of ending the program.

#include "core/base/parallel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <new>
#include <set>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace {

struct TCall {
  int begin, end;
  std::thread::id thread;
};

std::vector<TCall> Calls(int count, int minChunk) {
  std::mutex lock;
  std::vector<TCall> calls;
  ParallelFor(count, minChunk, [&](int b, int e) {
    std::lock_guard g(lock);
    calls.push_back({b, e, std::this_thread::get_id()});
  });
  std::sort(calls.begin(), calls.end(), [](const TCall& a, const TCall& b) { return a.begin < b.begin; });
  return calls;
}

TEST(ParallelFor, PiecesCoverTheCountOnceAndWorkersRunInline) {
  const auto self = std::this_thread::get_id();
  struct TCase {
    int count, minChunk;
    bool worker;  // called inside a TParallelWorkerScope
  } cases[] = {{1000, 1, false}, {1000, 1, true}, {7, 4, false}, {0, 1, false}, {1003, 16, false},
               {1000, 1, false} /* the scope has ended */};
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.count << " " << c.minChunk << " " << c.worker);
    std::vector<TCall> calls;
    if (c.worker) {
      const TParallelWorkerScope scope;
      calls = Calls(c.count, c.minChunk);
    } else {
      calls = Calls(c.count, c.minChunk);
    }
    int next = 0;
    for (const TCall& call : calls) {
      EXPECT_EQ(call.begin, next);
      EXPECT_LT(call.begin, call.end);
      next = call.end;
    }
    EXPECT_EQ(next, c.count);
    const bool inlineExpected = c.worker || c.count < 2 * c.minChunk || ParallelThreads() == 1;
    if (inlineExpected) {
      ASSERT_EQ(calls.size(), c.count > 0 ? 1u : 0u);
      if (!calls.empty()) {
        EXPECT_EQ(calls[0].thread, self);
      }
    } else {
      // One piece of minChunk items at a time (the last one shorter): what a
      // piece covers never depends on how many threads there are.
      ASSERT_EQ(int(calls.size()), (c.count + c.minChunk - 1) / c.minChunk);
      for (const TCall& call : calls) EXPECT_EQ(call.end, std::min(c.count, call.begin + c.minChunk));
    }
  }
}

// Each thread that ever ran a piece gets a number the first time it does.
std::atomic<int> gThreadNumbers{0};
int ThisThreadNumber() {
  thread_local const int number = gThreadNumbers.fetch_add(1);
  return number;
}

TEST(ParallelFor, EveryCallIsServedByTheSameThreads) {
  if (ParallelThreads() < 2) GTEST_SKIP() << "one core";
  // Pieces that last long enough for the helpers to take some of each call.
  std::mutex lock;
  std::set<int> threads;
  for (int call = 0; call < 12; ++call)
    ParallelFor(2 * ParallelThreads(), 1, [&](int, int) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      const int n = ThisThreadNumber();
      std::lock_guard g(lock);
      threads.insert(n);
    });
  // Threads started for every call would number up to 12 times as many.
  EXPECT_GE(int(threads.size()), 2);
  EXPECT_LE(int(threads.size()), ParallelThreads());
}

TEST(ParallelFor, NestedCallsCoverTheirWorkAndEnd) {
  constexpr int kOuter = 24, kInner = 40;
  std::vector<std::atomic<int>> hits(kOuter * kInner);
  ParallelFor(kOuter, 1, [&](int b, int e) {
    for (int i = b; i < e; ++i)
      ParallelFor(kInner, 2, [&](int ib, int ie) {
        for (int j = ib; j < ie; ++j) hits[size_t(i * kInner + j)].fetch_add(1);
      });
  });
  for (size_t k = 0; k < hits.size(); ++k) ASSERT_EQ(hits[k].load(), 1) << k;
}

struct TPieceError : std::runtime_error {
  TPieceError() : std::runtime_error("piece") {}
};

// Runs ParallelFor with pieces that throw where `throws` says and checks that
// the caller gets the error only after every started piece has ended.
template <typename TError>
void ExpectErrorAfterAllPiecesEnded(int count, const std::function<bool(int)>& throws, bool nested) {
  std::atomic<int> running{0};
  auto body = [&](int b, int e) {
    running.fetch_add(1);
    std::this_thread::sleep_for(std::chrono::microseconds(300));
    const bool fail = throws(b);
    running.fetch_sub(1);
    (void)e;
    if (fail) throw TError();
  };
  try {
    if (nested)
      ParallelFor(4, 1, [&](int, int) { ParallelFor(count, 1, body); });
    else
      ParallelFor(count, 1, body);
    ADD_FAILURE() << "no error reached the caller";
  } catch (const TError&) {
    EXPECT_EQ(running.load(), 0);
  }
}

TEST(ParallelFor, AnErrorOfAPieceReachesTheCallerAfterTheOthersEnd) {
  struct TCase {
    const char* what;
    int count;
    std::function<bool(int)> throws;
    bool nested;
  } cases[] = {
      {"the first piece", 64, [](int b) { return b == 0; }, false},
      {"the last piece", 64, [](int b) { return b == 63; }, false},
      {"every piece", 64, [](int) { return true; }, false},
      {"a piece of nested work", 32, [](int b) { return b == 5; }, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectErrorAfterAllPiecesEnded<std::bad_alloc>(c.count, c.throws, c.nested);
    ExpectErrorAfterAllPiecesEnded<TPieceError>(c.count, c.throws, c.nested);
  }
  // The threads are still there and whole after the errors.
  const std::vector<TCall> calls = Calls(1000, 1);
  EXPECT_EQ(int(calls.size()), ParallelThreads() > 1 ? 1000 : 1);
}

TEST(WorkerPool, HelpersThatCannotStartLeaveTheWorkToTheOthers) {
  struct TCase {
    int helpers, startable;
  } cases[] = {{5, 2}, {3, 0}, {3, 3}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.helpers << " helpers, " << c.startable << " startable");
    int started = 0;
    parallel_detail::TWorkerPool pool(c.helpers, [&](std::function<void()> f) {
      if (started == c.startable) throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
      ++started;
      return std::thread(std::move(f));
    });
    EXPECT_EQ(pool.Helpers(), c.startable);
    std::vector<std::atomic<int>> hits(500);
    pool.Run(500, 3, [&](int b, int e) {
      for (int i = b; i < e; ++i) hits[size_t(i)].fetch_add(1);
    });
    for (size_t k = 0; k < hits.size(); ++k) ASSERT_EQ(hits[k].load(), 1) << k;
    EXPECT_THROW(pool.Run(10, 1, [](int b, int) { if (b == 7) throw std::bad_alloc(); }), std::bad_alloc);
  }
}

}  // namespace
