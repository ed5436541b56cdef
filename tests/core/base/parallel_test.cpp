// Splitting work over the cores: the pieces cover the count once each, a
// thread marked as a worker runs its nested work inline, the same threads
// serve every call, errors reach the caller instead of ending the program, the
// user's work gets the helpers away from background work, and the threads
// follow the cores the program may use.

#include "core/base/parallel.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <QCoreApplication>
#include <QProcess>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <new>
#include <optional>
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
void ExpectErrorAfterAllPiecesEnded(int count, const std::function<bool(int)>& throws, bool nested, bool background) {
  std::optional<TParallelBackgroundScope> scope;
  if (background) scope.emplace();
  std::atomic<int> running{0};
  auto body = [&](int b, int e) {
    running.fetch_add(1);
    std::this_thread::sleep_for(std::chrono::microseconds(300));
    // On one core the whole count is one piece.
    bool fail = false;
    for (int i = b; i < e; ++i) fail |= throws(i);
    running.fetch_sub(1);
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
    bool nested, background;
  } cases[] = {
      {"the first piece", 64, [](int b) { return b == 0; }, false, false},
      {"the last piece", 64, [](int b) { return b == 63; }, false, false},
      {"every piece", 64, [](int) { return true; }, false, false},
      {"a piece of nested work", 32, [](int b) { return b == 5; }, true, false},
      {"a piece of background work", 64, [](int b) { return b == 10; }, false, true},
      {"a piece of nested background work", 32, [](int b) { return b == 5; }, true, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectErrorAfterAllPiecesEnded<std::bad_alloc>(c.count, c.throws, c.nested, c.background);
    ExpectErrorAfterAllPiecesEnded<TPieceError>(c.count, c.throws, c.nested, c.background);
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
    for (const bool background : {false, true}) {
      std::vector<std::atomic<int>> hits(500);
      pool.Run(
          500, 3,
          [&](int b, int e) {
            for (int i = b; i < e; ++i) hits[size_t(i)].fetch_add(1);
          },
          background);
      for (size_t k = 0; k < hits.size(); ++k) ASSERT_EQ(hits[k].load(), 1) << k;
      EXPECT_THROW(pool.Run(10, 1, [](int b, int) { if (b == 7) throw std::bad_alloc(); }, background), std::bad_alloc);
    }
  }
}

// A foreground call made while a long background call keeps every helper busy
// gets helpers: they leave the background call between two of its pieces, and
// take no further background piece while the foreground call has pieces left.
// Pieces sleep instead of computing, and the events are counted in the order
// they happen, so nothing depends on how busy the machine's cores are.
TEST(WorkerPool, AForegroundCallGetsTheHelpersOfABackgroundCall) {
  constexpr int kHelpers = 3, kPieces = 64;
  parallel_detail::TWorkerPool own(kHelpers);
  ASSERT_EQ(own.Helpers(), kHelpers);
  struct TCase {
    const char* what;
    bool throughParallelFor;  // the program's pool, the call marked by a scope
  } cases[] = {{"a pool's call marked as background", false}, {"ParallelFor inside a background scope", true}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.throughParallelFor && ParallelThreads() < 2) continue;  // ParallelFor runs inline on one core
    const int threads = c.throughParallelFor ? ParallelThreads() : kHelpers + 1;
    std::atomic<bool> stop{false};
    std::atomic<int> order{0};  // numbers the events as they happen
    std::mutex lock;
    std::thread::id backgroundCaller;
    std::set<std::thread::id> backgroundThreads;
    std::vector<int> helperBackgroundStarts;  // when a helper began a background piece
    // Far more background pieces than the test lasts: the call runs until told
    // to stop, and then its pieces end at once.
    auto backgroundPiece = [&](int, int) {
      {
        const int at = order.fetch_add(1);
        std::lock_guard g(lock);
        backgroundThreads.insert(std::this_thread::get_id());
        if (std::this_thread::get_id() != backgroundCaller) helperBackgroundStarts.push_back(at);
      }
      if (!stop.load()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    };
    std::thread background([&] {
      {
        std::lock_guard g(lock);
        backgroundCaller = std::this_thread::get_id();
      }
      if (c.throughParallelFor) {
        const TParallelBackgroundScope scope;
        ParallelFor(100000, 1, backgroundPiece);
      } else {
        own.Run(100000, 1, backgroundPiece, true);
      }
    });
    // Every thread there is has taken background pieces.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
      {
        std::lock_guard g(lock);
        if (int(backgroundThreads.size()) >= threads) break;
      }
      if (std::chrono::steady_clock::now() > deadline) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    {
      std::lock_guard g(lock);
      EXPECT_EQ(int(backgroundThreads.size()), threads) << "the helpers never took background pieces";
    }
    // Threads of their own that make way for the user's work see no such
    // work while only background calls run, and see it while it runs.
    if (c.throughParallelFor) {
      EXPECT_TRUE(WaitWhileForegroundWork(0));
    }
    std::set<std::thread::id> foregroundThreads;
    std::vector<int> foregroundStarts;
    std::atomic<int> seenRunning{0};
    auto foregroundPiece = [&](int, int) {
      if (!WaitWhileForegroundWork(0)) seenRunning.fetch_add(1);
      {
        const int at = order.fetch_add(1);
        std::lock_guard g(lock);
        foregroundStarts.push_back(at);
        foregroundThreads.insert(std::this_thread::get_id());
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    };
    if (c.throughParallelFor)
      ParallelFor(kPieces, 1, foregroundPiece);
    else
      own.Run(kPieces, 1, foregroundPiece);
    stop.store(true);
    background.join();
    // Before, the helpers stayed on the background call until its pieces ran
    // out, and all 64 pieces ran here, one after another.
    EXPECT_GE(int(foregroundThreads.size()), 2);
    // Until the (64 - threads)th foreground piece began, the foreground call
    // had pieces left (each thread holds at most one it has not yet begun).
    // A helper begins no background piece then, except one it had taken just
    // before the foreground call came.
    if (kPieces - threads > 1) {
      std::sort(foregroundStarts.begin(), foregroundStarts.end());
      const int from = foregroundStarts.front(), to = foregroundStarts[size_t(kPieces - threads - 1)];
      const auto within = std::count_if(helperBackgroundStarts.begin(), helperBackgroundStarts.end(),
                                        [&](int at) { return at > from && at < to; });
      EXPECT_LE(int(within), threads - 1);
    }
    if (c.throughParallelFor) {
      EXPECT_EQ(seenRunning.load(), kPieces);
      EXPECT_TRUE(WaitWhileForegroundWork(0));
    }
  }
}

// The threads follow the cores this process may use: a child started from a
// thread allowed one or two cores has that many, whatever the machine has.
TEST(ParallelThreads, FollowTheCoresTheProgramMayUse) {
  // In this process, and in the child, which only checks this.
  EXPECT_EQ(ParallelThreads(), parallel_detail::AvailableCores());
  if (const QByteArray expected = qgetenv("ALBUMORA_TEST_EXPECT_THREADS"); !expected.isEmpty()) {
    EXPECT_EQ(ParallelThreads(), expected.toInt());
    return;
  }
  cpu_set_t mine;
  CPU_ZERO(&mine);
  ASSERT_EQ(sched_getaffinity(0, sizeof mine, &mine), 0);
  std::vector<int> allowed;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
    if (CPU_ISSET(cpu, &mine)) allowed.push_back(cpu);
  ASSERT_FALSE(allowed.empty());
  for (const int cores : {1, 2, int(allowed.size())}) {
    if (cores > int(allowed.size())) continue;
    SCOPED_TRACE(testing::Message() << cores << " of " << allowed.size() << " cores");
    int seen = 0;
    bool childPassed = false;
    QString childOutput;
    // Affinity belongs to a thread, and a child started from it inherits it.
    std::thread([&] {
      cpu_set_t set;
      CPU_ZERO(&set);
      for (int i = 0; i < cores; ++i) CPU_SET(allowed[size_t(i)], &set);
      if (sched_setaffinity(0, sizeof set, &set) != 0) return;
      seen = parallel_detail::AvailableCores();
      QProcess child;
      QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
      env.insert(QStringLiteral("ALBUMORA_TEST_EXPECT_THREADS"), QString::number(cores));
      child.setProcessEnvironment(env);
      child.setProcessChannelMode(QProcess::MergedChannels);
      child.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("--gtest_filter=ParallelThreads.FollowTheCoresTheProgramMayUse")});
      childPassed = child.waitForFinished(120000) && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
      childOutput = QString::fromLocal8Bit(child.readAll());
    }).join();
    EXPECT_EQ(seen, cores);
    EXPECT_TRUE(childPassed) << childOutput.toStdString();
  }
}

}  // namespace
