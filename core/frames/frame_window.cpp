/*
 * Finds the bounding box of the pixels where the picture's alpha is below 255 and, when the mask
 * has the picture's size, the mask is below 255, scanning each row inward from both ends.
 */
#include "core/frames/frame_window.h"

#include <algorithm>

TFrameWindow FrameWindow(const TBitmap32& picture, const TMask8& mask) {
  const int w = picture.Width(), h = picture.Height();
  if (w <= 0 || h <= 0) return kWholeFrameWindow;
  const bool masked = mask.Width() == w && mask.Height() == h;
  int left = w, right = 0, top = h, bottom = 0;
  for (int y = 0; y < h; ++y) {
    const TColor32* row = picture.ScanLine(y);
    const uint8_t* cut = masked ? mask.ScanLine(y) : nullptr;
    auto shows = [&](int x) { return AlphaOf(row[x]) < 255 && (!cut || cut[x] < 255); };
    int x = 0;
    while (x < w && !shows(x)) ++x;
    if (x == w) continue;  // nothing shows in this row
    int r = w - 1;
    while (!shows(r)) --r;
    left = std::min(left, x);
    right = std::max(right, r + 1);
    top = std::min(top, y);
    bottom = y + 1;
  }
  // Left and right only stay crossed when no row shows anything. Columns 10..89 showing in a
  // 100-wide picture give Left 0.1 and Right 0.9.
  if (right <= left || bottom <= top) return kWholeFrameWindow;
  return {double(left) / w, double(top) / h, double(right) / w, double(bottom) / h};
}
