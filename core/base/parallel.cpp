#include "core/base/parallel.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <vector>

namespace {
thread_local bool tInsideWorker = false;
thread_local bool tBackground = false;  // calls made here are background calls
thread_local int tParallelDepth = 0;    // ParallelFor calls running on this thread

struct TDepthScope {
  TDepthScope() { ++tParallelDepth; }
  ~TDepthScope() { --tParallelDepth; }
  TDepthScope(const TDepthScope&) = delete;
  TDepthScope& operator=(const TDepthScope&) = delete;
};

// The thread's background mark for the pieces of one call: work nested in a
// background piece is background too, on whichever thread it runs.
struct TBackgroundMark {
  explicit TBackgroundMark(bool background) : fOld(tBackground) { tBackground = background; }
  ~TBackgroundMark() { tBackground = fOld; }
  TBackgroundMark(const TBackgroundMark&) = delete;
  TBackgroundMark& operator=(const TBackgroundMark&) = delete;

 private:
  bool fOld;
};

// Foreground calls running on the helpers, for background threads of their
// own that wait for the user's work to end.
std::mutex gForegroundLock;
std::condition_variable gForegroundEnded;
int gForegroundCalls = 0;  // under gForegroundLock

struct TForegroundCall {
  TForegroundCall() {
    std::lock_guard g(gForegroundLock);
    ++gForegroundCalls;
  }
  ~TForegroundCall() {
    std::lock_guard g(gForegroundLock);
    if (--gForegroundCalls == 0) gForegroundEnded.notify_all();
  }
  TForegroundCall(const TForegroundCall&) = delete;
  TForegroundCall& operator=(const TForegroundCall&) = delete;
};

// One call's pieces, shared by the threads that work on it. It lives on the
// caller's stack; the caller leaves only when no thread uses it any more.
struct TJob {
  const std::function<void(int, int)>* Body = nullptr;
  int Count = 0, Chunk = 1, Pieces = 0;
  bool Background = false;
  std::atomic<int> Next{0};
  int Users = 0;             // threads inside RunPieces (pool mutex)
  std::exception_ptr Error;  // the first error (pool mutex)
};
}  // namespace

namespace parallel_detail {

int AvailableCores() {
  // The set must be as large as the kernel's; machines with more than
  // CPU_SETSIZE cores need a larger one (EINVAL says so).
  for (int cpus = CPU_SETSIZE; cpus <= (1 << 20); cpus *= 2) {
    cpu_set_t* set = CPU_ALLOC(cpus);
    if (!set) break;
    const size_t size = CPU_ALLOC_SIZE(cpus);
    CPU_ZERO_S(size, set);
    const int got = sched_getaffinity(0, size, set);
    const int error = errno;
    const int n = got == 0 ? CPU_COUNT_S(size, set) : 0;
    CPU_FREE(set);
    if (got == 0 && n > 0) return n;
    if (got != 0 && error == EINVAL) continue;
    break;
  }
  return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

struct TWorkerPool::TImpl {
  std::mutex Lock;
  std::condition_variable Wake;  // helpers: a call was posted, or the end
  std::condition_variable Done;  // callers: a thread left a job
  std::vector<TJob*> Jobs;       // calls with pieces left, newest last
  // Foreground calls among Jobs: a helper on a background call reads it
  // between pieces without the lock.
  std::atomic<int> ForegroundWaiting{0};
  std::vector<std::thread> Threads;
  bool Stop = false;

  // Under Lock.
  void Post(TJob* job) {
    Jobs.push_back(job);
    if (!job->Background) ForegroundWaiting.fetch_add(1);
  }

  // Under Lock: the job's pieces are all handed out (or it ended early).
  void Drop(TJob* job) {
    const auto it = std::find(Jobs.begin(), Jobs.end(), job);
    if (it == Jobs.end()) return;
    Jobs.erase(it);
    if (!job->Background) ForegroundWaiting.fetch_sub(1);
  }

  // Under Lock, Jobs not empty: the newest foreground call, else the newest
  // background one.
  TJob* Pick() const {
    for (auto it = Jobs.rbegin(); it != Jobs.rend(); ++it)
      if (!(*it)->Background) return *it;
    return Jobs.back();
  }

  // Runs the job's pieces until none is left. A helper leaves a background
  // job before its next piece when a foreground call waits; its caller always
  // stays, so the job still ends.
  void RunPieces(TJob& job, bool helper) {
    const TBackgroundMark mark(job.Background);
    const bool yields = helper && job.Background;
    for (;;) {
      if (yields && ForegroundWaiting.load() > 0) return;
      const int k = job.Next.fetch_add(1);
      if (k >= job.Pieces - 1) {
        // The last piece is taken: nobody else need come for this job, and
        // a foreground one no longer holds the background helpers back.
        std::lock_guard g(Lock);
        Drop(&job);
      }
      if (k >= job.Pieces) return;
      const int b = k * job.Chunk;
      const int e = std::min(job.Count, b + job.Chunk);
      try {
        (*job.Body)(b, e);
      } catch (...) {
        // No further pieces are handed out; those already taken end first.
        job.Next.store(job.Pieces);
        std::lock_guard g(Lock);
        if (!job.Error) job.Error = std::current_exception();
      }
    }
  }

  void HelperLoop() {
    const TDepthScope inside;  // a helper only ever runs pieces
    std::unique_lock lk(Lock);
    for (;;) {
      Wake.wait(lk, [&] { return Stop || !Jobs.empty(); });
      if (Stop) return;
      TJob* job = Pick();
      ++job->Users;
      lk.unlock();
      RunPieces(*job, true);
      lk.lock();
      if (--job->Users == 0) Done.notify_all();
    }
  }
};

TWorkerPool::TWorkerPool(int helpers, const TStarter& start) : fImpl(std::make_unique<TImpl>()) {
  TImpl* impl = fImpl.get();
  fImpl->Threads.reserve(static_cast<size_t>(std::max(0, helpers)));
  for (int i = 0; i < helpers; ++i) {
    try {
      std::function<void()> loop = [impl] { impl->HelperLoop(); };
      fImpl->Threads.push_back(start ? start(std::move(loop)) : std::thread(std::move(loop)));
    } catch (...) {
      // A thread that cannot be started (its stack does not fit in memory)
      // is one helper fewer; the calls still run, on the threads there are.
      break;
    }
  }
}

TWorkerPool::~TWorkerPool() {
  {
    std::lock_guard g(fImpl->Lock);
    fImpl->Stop = true;
  }
  fImpl->Wake.notify_all();
  for (std::thread& t : fImpl->Threads)
    if (t.joinable()) t.join();
}

int TWorkerPool::Helpers() const { return static_cast<int>(fImpl->Threads.size()); }

void TWorkerPool::Run(int count, int chunk, const std::function<void(int, int)>& body, bool background) {
  if (count <= 0) return;
  chunk = std::max(1, chunk);
  TJob job;
  job.Body = &body;
  job.Count = count;
  job.Chunk = chunk;
  job.Pieces = static_cast<int>((int64_t(count) + chunk - 1) / chunk);
  job.Background = background;
  job.Users = 1;
  const int wake = std::min(job.Pieces - 1, Helpers());
  if (wake > 0) {
    {
      std::lock_guard g(fImpl->Lock);
      fImpl->Post(&job);
    }
    // Helpers busy with background pieces see a foreground call between two
    // of them; only idle ones need waking.
    if (wake >= Helpers())
      fImpl->Wake.notify_all();
    else
      for (int i = 0; i < wake; ++i) fImpl->Wake.notify_one();
  }
  fImpl->RunPieces(job, false);
  {
    std::unique_lock lk(fImpl->Lock);
    fImpl->Drop(&job);
    --job.Users;
    fImpl->Done.wait(lk, [&] { return job.Users == 0; });
  }
  if (job.Error) std::rethrow_exception(job.Error);
}

}  // namespace parallel_detail

TParallelWorkerScope::TParallelWorkerScope() : fOld(tInsideWorker) { tInsideWorker = true; }
TParallelWorkerScope::~TParallelWorkerScope() { tInsideWorker = fOld; }

TParallelBackgroundScope::TParallelBackgroundScope() : fOld(tBackground) { tBackground = true; }
TParallelBackgroundScope::~TParallelBackgroundScope() { tBackground = fOld; }

int ParallelThreads() {
  static const int n = parallel_detail::AvailableCores();
  return n;
}

bool InsideParallelFor() { return tParallelDepth > 0; }

bool WaitWhileForegroundWork(int timeoutMs) {
  std::unique_lock lk(gForegroundLock);
  return gForegroundEnded.wait_for(lk, std::chrono::milliseconds(std::max(0, timeoutMs)),
                                   [] { return gForegroundCalls == 0; });
}

void ParallelFor(int count, int minChunk, const std::function<void(int, int)>& body) {
  if (count <= 0) return;
  const TDepthScope inside;
  minChunk = std::max(1, minChunk);
  if (tInsideWorker || ParallelThreads() <= 1 || count / minChunk < 2) {
    body(0, count);
    return;
  }
  // Started on first need and never ended: helpers wait on a condition
  // variable and hold nothing when the program exits.
  static parallel_detail::TWorkerPool* const pool = new parallel_detail::TWorkerPool(ParallelThreads() - 1);
  if (tBackground) {
    pool->Run(count, minChunk, body, true);
  } else {
    const TForegroundCall running;
    pool->Run(count, minChunk, body, false);
  }
}
