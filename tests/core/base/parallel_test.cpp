// Splitting work over the cores: the ranges cover the count once each, and a
// thread marked as a worker runs its nested work inline.

#include "core/base/parallel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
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

TEST(ParallelFor, RangesCoverTheCountOnceAndWorkersRunInline) {
  const auto self = std::this_thread::get_id();
  struct TCase {
    int count, minChunk;
    bool worker;  // called inside a TParallelWorkerScope
  } cases[] = {{1000, 1, false}, {1000, 1, true}, {7, 4, false}, {0, 1, false},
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
      EXPECT_EQ(int(calls.size()), std::min(ParallelThreads(), c.count / c.minChunk));
    }
  }
}

}  // namespace
