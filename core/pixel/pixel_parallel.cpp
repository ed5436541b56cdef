#include "core/pixel/pixel_parallel.h"

#include <algorithm>
#include <atomic>
#include <cstdint>

#include "core/base/parallel.h"

namespace {
std::atomic<int> gWorkSplit{0};
thread_local int tWorkSplit = 0;

// Pieces per worker thread when the split is automatic: cores that are busy
// elsewhere, or slower than others, then take fewer pieces instead of holding
// everybody up.
constexpr int kPiecesPerThread = 3;
}  // namespace

void SetPixelWorkSplit(int parts) { gWorkSplit.store(std::max(0, parts)); }
int PixelWorkSplit() { return tWorkSplit > 0 ? tWorkSplit : gWorkSplit.load(); }
void SetThreadPixelWorkSplit(int parts) { tWorkSplit = std::max(0, parts); }
int ThreadPixelWorkSplit() { return tWorkSplit; }

namespace pixel_detail {

void RunRows(int count, int minRows, const std::function<void(int, int)>& body) {
  if (count <= 0) return;
  const int forced = PixelWorkSplit();
  int parts;
  if (forced > 0) {
    parts = std::min(forced, count);
  } else {
    const int threads = ParallelThreads();
    parts = std::min(threads * kPiecesPerThread, count / std::max(1, minRows));
    if (threads <= 1) parts = 1;
  }
  if (parts <= 1) {
    body(0, count);
    return;
  }
  // Piece p is always rows [count * p / parts, count * (p + 1) / parts);
  // workers take the next free piece, so only who does a piece depends on
  // timing, never what it computes.
  std::atomic<int> next{0};
  const int workers = std::min(ParallelThreads(), parts);
  ParallelFor(workers, 1, [&](int wb, int we) {
    for (int w = wb; w < we; ++w) {
      for (int p = next.fetch_add(1); p < parts; p = next.fetch_add(1)) {
        const int b = static_cast<int>(int64_t(count) * p / parts);
        const int e = static_cast<int>(int64_t(count) * (p + 1) / parts);
        if (b < e) body(b, e);
      }
    }
  });
}

}  // namespace pixel_detail
