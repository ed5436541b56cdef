#include "core/base/parallel.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <vector>

namespace {
thread_local bool tInsideWorker = false;
thread_local int tParallelDepth = 0;  // ParallelFor calls running on this thread

struct TDepthScope {
  TDepthScope() { ++tParallelDepth; }
  ~TDepthScope() { --tParallelDepth; }
  TDepthScope(const TDepthScope&) = delete;
  TDepthScope& operator=(const TDepthScope&) = delete;
};

// One call's pieces, shared by the threads that work on it. It lives on the
// caller's stack; the caller leaves only when no thread uses it any more.
struct TJob {
  const std::function<void(int, int)>* Body = nullptr;
  int Count = 0, Chunk = 1, Pieces = 0;
  std::atomic<int> Next{0};
  int Users = 0;                // threads inside RunPieces (pool mutex)
  std::exception_ptr Error;     // the first error (pool mutex)
};
}  // namespace

namespace parallel_detail {

struct TWorkerPool::TImpl {
  std::mutex Lock;
  std::condition_variable Wake;  // helpers: a call was posted, or the end
  std::condition_variable Done;  // callers: a thread left a job
  std::vector<TJob*> Jobs;       // calls with pieces left, newest last
  std::vector<std::thread> Threads;
  bool Stop = false;

  void RunPieces(TJob& job) {
    for (int k = job.Next.fetch_add(1); k < job.Pieces; k = job.Next.fetch_add(1)) {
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

  // Under Lock: the job's pieces are all taken.
  void Drop(TJob* job) {
    const auto it = std::find(Jobs.begin(), Jobs.end(), job);
    if (it != Jobs.end()) Jobs.erase(it);
  }

  void HelperLoop() {
    const TDepthScope inside;  // a helper only ever runs pieces
    std::unique_lock lk(Lock);
    for (;;) {
      Wake.wait(lk, [&] { return Stop || !Jobs.empty(); });
      if (Stop) return;
      TJob* job = Jobs.back();
      ++job->Users;
      lk.unlock();
      RunPieces(*job);
      lk.lock();
      Drop(job);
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

void TWorkerPool::Run(int count, int chunk, const std::function<void(int, int)>& body) {
  if (count <= 0) return;
  chunk = std::max(1, chunk);
  TJob job;
  job.Body = &body;
  job.Count = count;
  job.Chunk = chunk;
  job.Pieces = static_cast<int>((int64_t(count) + chunk - 1) / chunk);
  job.Users = 1;
  const int wake = std::min(job.Pieces - 1, Helpers());
  if (wake > 0) {
    {
      std::lock_guard g(fImpl->Lock);
      fImpl->Jobs.push_back(&job);
    }
    if (wake >= Helpers())
      fImpl->Wake.notify_all();
    else
      for (int i = 0; i < wake; ++i) fImpl->Wake.notify_one();
  }
  fImpl->RunPieces(job);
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

int ParallelThreads() {
  static const int n = std::max(1u, std::thread::hardware_concurrency());
  return n;
}

bool InsideParallelFor() { return tParallelDepth > 0; }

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
  pool->Run(count, minChunk, body);
}
