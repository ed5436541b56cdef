#pragma once
// Splits independent rows (or items) over the machine's cores. The split depends
// only on `count` and `minChunk`, never on timing, so results that each chunk
// writes to its own place do not depend on the number of threads.

#include <functional>

// Calls body(begin, end) for consecutive ranges covering [0, count). Runs inline
// when the work is small (count < 2 * minChunk) or only one core is available.
void ParallelFor(int count, int minChunk, const std::function<void(int begin, int end)>& body);

// The number of worker threads ParallelFor uses.
int ParallelThreads();

// While one of these lives on a thread, ParallelFor calls made on that thread
// run inline (body(0, count) once): a thread that is already one of several
// workers, each busy with a whole item, only crowds the cores by splitting its
// work again. Scopes nest.
class TParallelWorkerScope {
 public:
  TParallelWorkerScope();
  ~TParallelWorkerScope();
  TParallelWorkerScope(const TParallelWorkerScope&) = delete;
  TParallelWorkerScope& operator=(const TParallelWorkerScope&) = delete;

 private:
  bool fOld;
};
