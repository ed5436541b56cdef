#pragma once
// How the drawing loops of this folder split their rows over the cores. Every
// loop writes each output row from the same inputs in the same order whatever
// the split, so the pictures do not depend on the number of threads; the knob
// below exists so that tests can prove it and so that a caller that already
// runs several renders side by side can keep each one on its own thread.

#include <functional>

// Split row work into exactly `parts` pieces (1: run inline on the calling
// thread); 0 restores the automatic split by picture size and core count.
void SetPixelWorkSplit(int parts);
// The split the calling thread's loops use: its own (below) when it has one,
// otherwise the one set for every thread.
int PixelWorkSplit();
// The same for the calling thread alone, over the one for every thread (0:
// none of its own): one of several renders drawn side by side keeps its loops
// to itself while the others' may use the free cores.
void SetThreadPixelWorkSplit(int parts);
int ThreadPixelWorkSplit();

namespace pixel_detail {
// Calls body(begin, end) over consecutive ranges covering [0, count), some of
// them at once on other threads; ranges hold at least `minRows` rows unless the
// split is forced. The ranges depend only on count, minRows and the core count
// (or the forced split); which thread takes which range is left to timing.
void RunRows(int count, int minRows, const std::function<void(int begin, int end)>& body);
}  // namespace pixel_detail
