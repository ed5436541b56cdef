#include "core/base/parallel.h"

#include <algorithm>
#include <thread>
#include <vector>

namespace {
thread_local bool tInsideWorker = false;
}  // namespace

TParallelWorkerScope::TParallelWorkerScope() : fOld(tInsideWorker) { tInsideWorker = true; }
TParallelWorkerScope::~TParallelWorkerScope() { tInsideWorker = fOld; }

int ParallelThreads() {
  static const int n = std::max(1u, std::thread::hardware_concurrency());
  return n;
}

void ParallelFor(int count, int minChunk, const std::function<void(int, int)>& body) {
  if (count <= 0) return;
  minChunk = std::max(1, minChunk);
  const int threads = tInsideWorker ? 1 : std::min(ParallelThreads(), count / minChunk);
  if (threads <= 1) {
    body(0, count);
    return;
  }
  std::vector<std::thread> pool;
  pool.reserve(threads - 1);
  const int step = (count + threads - 1) / threads;
  for (int t = 1; t < threads; ++t) {
    const int b = t * step, e = std::min(count, b + step);
    if (b < e) pool.emplace_back([&body, b, e] { body(b, e); });
  }
  body(0, std::min(count, step));
  for (auto& th : pool) th.join();
}
