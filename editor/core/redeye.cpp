/*
 * Locates and removes red eyes in two stages. FindRedEyeCenter thresholds hue and saturation in a
 * square, smooths the red map with weighted 5 x 5 windows and recentres on the strong cells.
 * RemoveRedEye masks pixels similar to the region's reddest one, cleans, grows and blurs that
 * mask, and greys what lies under it. The eye spots come from the caller or from the face library,
 * and RemoveRedEyes wraps each correction in the caller's before and after callbacks.
 */
#include "editor/core/redeye.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "core/base/numeric.h"
#include "core/filters/filters.h"
#include "face/facelib.h"

namespace {

// A rectangle given by its left, top, right and bottom edges (right and bottom
// exclusive), clipped to the picture.
QRect ClippedLTRB(const TBitmap32& bitmap, int l, int t, int r, int b) {
  if (r <= l || b <= t) return QRect();
  return QRect(l, t, r - l, b - t).intersected(bitmap.BoundsRect());
}

// The weights sum to 35, so a cell whose whole window is red scores 35, and kStrongCell asks for a
// little over a third of that.
constexpr int kSmoothWeights[5][5] = {
    {1, 1, 1, 1, 1}, {1, 2, 2, 2, 1}, {1, 2, 3, 2, 1}, {1, 2, 2, 2, 1}, {1, 1, 1, 1, 1}};
// A smoothed cell at least this high (of 35) belongs to the patch.
constexpr int kStrongCell = 13;
// Red: saturated, with a hue below 12 degrees or above 325 degrees.
constexpr double kRedSaturation = 0.53;
constexpr double kRedHueLow = 1.0 / 30.0;
constexpr double kRedHueHigh = 0.9027777777777778;
// The face layer searches on a copy of this width.
constexpr int kFaceSearchWidth = 512;

}  // namespace

float RedSimilarity(TColor32 c, TColor32 ref) {
  const float r1 = RedOf(c), g1 = GreenOf(c), b1 = BlueOf(c);
  const float r2 = RedOf(ref), g2 = GreenOf(ref), b2 = BlueOf(ref);
  const float n1 = std::sqrt(r1 * r1 + g1 * g1 + b1 * b1);
  const float n2 = std::sqrt(r2 * r2 + g2 * g2 + b2 * b2);
  const float p = n1 * n2;
  // The cosine (-1..1) is shifted and halved into 0..1; a zero-length colour on either side gives
  // cosine 0, which leaves only the red term.
  const float cosine = p > 0 ? ((r1 * r2 + g1 * g2 + b1 * b2) / p + 1.0f) / 2.0f : 0.0f;
  return 0.95f * cosine + 0.05f * r1 / 255.0f;
}

void ConvolveMask3x3(const std::array<int, 9>& kernel, int divisor, int width, int height, uint8_t* mask) {
  if (width < 3 || height < 3 || divisor == 0) return;
  // Every read comes from this untouched copy, so cells written earlier in the pass do not feed
  // their neighbours.
  const std::vector<uint8_t> copy(mask, mask + size_t(width) * height);
  for (int y = 1; y < height - 1; ++y)
    for (int x = 1; x < width - 1; ++x) {
      int sum = 0;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) sum += kernel[(dy + 1) * 3 + dx + 1] * copy[size_t(y + dy) * width + x + dx];
      mask[size_t(y) * width + x] = ClampByte(sum / divisor);
    }
}

TColor32 DarkenToGrey(TColor32 pixel, int weight, int darken) {
  const int grey = (RedOf(pixel) * 61 + GreenOf(pixel) * 174 + BlueOf(pixel) * 21) >> 8;
  // Example: darken 40 and grey 200 give d = 120; weight 255 sets every channel to 120, and weight
  // 0 leaves the pixel as it was.
  const int d = Round(grey * (100.0 - darken) / 100.0);
  auto mix = [&](int v) { return ClampByte(Round((double(v) * (255 - weight) + double(weight) * d) / 255.0)); };
  return Color32(mix(RedOf(pixel)), mix(GreenOf(pixel)), mix(BlueOf(pixel)), AlphaOf(pixel));
}

bool FindRedEyeCenter(const TBitmap32& bitmap, int& x, int& y, double size) {
  if (bitmap.Empty()) return false;
  // The square spans x - h .. x + h, clipped; w and rows are its extents minus one, so its last
  // column and row are not scanned.
  const int h = Round(size / 2);
  const int left = std::max(x - h, 0), right = std::min(x + h, bitmap.Width() - 1);
  const int top = std::max(y - h, 0), bottom = std::min(y + h, bitmap.Height() - 1);
  const int w = right - left, rows = bottom - top;
  if (w < kMinRedEyeSearch || rows < kMinRedEyeSearch) return false;

  std::vector<uint8_t> red(size_t(w) * rows);
  int count = 0;
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < w; ++c) {
      double hue, sat;
      RGBToHSV(bitmap.Pixel(left + c, top + r), hue, sat);
      const bool isRed = sat > kRedSaturation && (hue < kRedHueLow || hue > kRedHueHigh);
      red[size_t(r) * w + c] = isRed ? 1 : 0;
      count += isRed;
    }

  // Only rows whose full 5-row window lies inside the square are smoothed; columns near the sides
  // use a cut window instead.
  int strong = 0;
  int64_t sx = 0, sy = 0;
  for (int r = 2; r <= rows - 3; ++r)
    for (int c = 0; c < w; ++c) {
      int sum = 0;
      for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) {
          const int cc = c + dx;
          if (cc < 0 || cc >= w) continue;  // cut windows at the square's sides
          sum += kSmoothWeights[dy + 2][dx + 2] * red[size_t(r + dy) * w + cc];
        }
      if (sum >= kStrongCell) {
        ++strong;
        sx += c;
        sy += r;
      }
    }
  // A compact patch smooths to an area of at least half its red pixels; scattered
  // red does not.
  if (!(count < 2 * strong)) return false;
  // Getting here needs count < 2 * strong, so strong is at least 1. Example: 20 red pixels need 11
  // or more strong cells. The new centre is the strong cells' mean position, rounded and moved
  // back to picture coordinates.
  x = left + Round(double(sx) / strong);
  y = top + Round(double(sy) / strong);
  return true;
}

void RemoveRedEye(TBitmap32* bitmap, const QRect& rect, int tolerance, int darken) {
  if (!bitmap) throw std::invalid_argument("The source is nil");
  const QRect r = rect.intersected(bitmap->BoundsRect());
  if (r.isEmpty()) return;
  const int w = r.width(), h = r.height();
  const int cx = w / 2, cy = h / 2, radius = std::min(cx, cy);

  const TColor32 pureRed = 0xFFFF0000u;
  // The reference is the pixel most like pure red; it stays pure red when no pixel scores above 0.
  TColor32 ref = pureRed;
  float best = 0;
  for (int i = 0; i < h; ++i)
    for (int j = 0; j < w; ++j) {
      const TColor32 c = bitmap->Pixel(r.left() + j, r.top() + i);
      const float s = RedSimilarity(c, pureRed);
      if (s > best) {
        best = s;
        ref = c;
      }
    }

  std::vector<float> sim(size_t(w) * h);
  float lo = 1, hi = 0;
  for (int i = 0; i < h; ++i)
    for (int j = 0; j < w; ++j) {
      const float s = RedSimilarity(bitmap->Pixel(r.left() + j, r.top() + i), ref);
      sim[size_t(i) * w + j] = s;
      lo = std::min(lo, s);
      hi = std::max(hi, s);
    }
  const float t = float(tolerance) / 100.0f;
  // The tolerance is squared before it scales the observed spread: tolerance 40 gives 0.16, so
  // with hi 1.0 and lo 0.5 only similarities above 0.92 are marked. Tolerance 0 marks nothing.
  const float threshold = hi - t * t * (hi - lo);
  std::vector<uint8_t> mask(size_t(w) * h);
  for (size_t k = 0; k < mask.size(); ++k) mask[k] = sim[k] > threshold ? 255 : 0;

  auto at = [&](int i, int j) -> uint8_t& { return mask[size_t(i) * w + j]; };
  // Outside the inscribed circle nothing is touched; lone cells are noise.
  for (int i = 0; i < h; ++i)
    for (int j = 0; j < w; ++j) {
      // Cells are cleared in row-major order as the pass goes, so a cell cleared earlier no longer
      // counts as a neighbour for those after it.
      if ((i - cy) * (i - cy) + (j - cx) * (j - cx) > radius * radius) at(i, j) = 0;
      if (at(i, j) == 0) continue;
      int neighbours = 0;
      for (int di = -1; di <= 1; ++di)
        for (int dj = -1; dj <= 1; ++dj) {
          if ((di == 0 && dj == 0) || i + di < 0 || i + di >= h || j + dj < 0 || j + dj >= w) continue;
          neighbours += at(i + di, j + dj) != 0;
        }
      if (neighbours < 2) at(i, j) = 0;
    }
  // Grow the pupil by one ring, then soften its edge.
  for (int i = 1; i < h - 1; ++i)
    for (int j = 1; j < w - 1; ++j) {
      // Only 255 cells spread, and the ring they add is 250, so growth stops after one ring in
      // this single pass.
      if (at(i, j) != 255) continue;
      for (int di = -1; di <= 1; ++di)
        for (int dj = -1; dj <= 1; ++dj)
          if (at(i + di, j + dj) == 0) at(i + di, j + dj) = 250;
    }
  // The kernel sums to 32, matching the divisor, so a cell surrounded by 255 stays 255, while a 0
  // cell beside three ring cells gets 3 * 3 * 250 / 32 = 70.
  ConvolveMask3x3({3, 3, 3, 3, 8, 3, 3, 3, 3}, 32, w, h, mask.data());

  for (int i = 0; i < h; ++i) {
    TColor32* row = bitmap->ScanLine(r.top() + i) + r.left();
    for (int j = 0; j < w; ++j)
      if (const int m = at(i, j); m > 0) row[j] = DarkenToGrey(row[j], m, darken);
  }
}

std::optional<QRect> GivenEyeRedRect(const TBitmap32& bitmap, const TEyeSpot& eye) {
  int x = eye.Centre.x(), y = eye.Centre.y();
  const int s = eye.Size;
  // FindRedEyeCenter halves its size again, so an eye 40 wide is searched about 10 pixels each
  // way; the rectangle is then 40 x 20.
  if (!FindRedEyeCenter(bitmap, x, y, s / 2)) return std::nullopt;
  if (x < 0 || y < 0 || x >= bitmap.Width() || y >= bitmap.Height()) return std::nullopt;
  const QRect r = ClippedLTRB(bitmap, x - s / 2, y - s / 4, x + s / 2, y + s / 4);
  if (r.isEmpty()) return std::nullopt;
  return r;
}

std::optional<QRect> FoundEyeRedRect(const TBitmap32& bitmap, const TEyeSpot& eye) {
  int x = eye.Centre.x(), y = eye.Centre.y();
  if (!FindRedEyeCenter(bitmap, x, y, eye.Size)) return std::nullopt;
  if (x <= 0 || y <= 0 || x >= bitmap.Width() || y >= bitmap.Height()) return std::nullopt;
  const int t = Round(0.4 * eye.Size);
  const QRect r = ClippedLTRB(bitmap, x - t, y - t, x + t, y + t);
  if (r.isEmpty()) return std::nullopt;
  return r;
}

std::vector<TEyeSpot> LocateEyesWithFaceLayer(const TBitmap32& bitmap) {
  std::vector<TEyeSpot> eyes;
  if (bitmap.Empty()) return eyes;
  HImage image = 0;
  // A failed load returns without calling FSDK_FreeImage; once the image is loaded, every path
  // reaches it below.
  if (FSDK_LoadImageFromHBitmap(&image, bitmap) != FSDKE_OK) return eyes;
  // The tilt of each face is asked for: a face from the turned copies needs it
  // both to be told apart and to have its eyes searched upright.
  if (FSDK_SetFaceDetectionParameters(true, true, kFaceSearchWidth) == FSDKE_OK) {
    std::array<TFacePosition, 100> faces{};
    int count = 0;
    if (FSDK_DetectMultipleFaces(image, &count, faces.data(), int(sizeof(faces))) == FSDKE_OK) {
      for (int i = 0; i < count; ++i) {
        FSDK_Features f;
        TEyesFound found;
        if (FSDK_DetectFacialFeaturesInRegionEx(image, &faces[size_t(i)], &f, &found) != FSDKE_OK) continue;
        const bool turned = faces[size_t(i)].angle != 0.0;
        const bool seen = turned ? (found.FirstEye && found.SecondEye) : (found.FirstEye || found.SecondEye);
        if (!seen) continue;
        const TFacePoint e1 = f[FSDKP_FIRST_EYE], e2 = f[FSDKP_SECOND_EYE];
        // An eye's size is the horizontal distance between its inner and outer corners. Both eyes
        // of an accepted face are added.
        eyes.push_back({QPoint(e1.x, e1.y),
                        std::abs(f[FSDKP_FIRST_EYE_INNER_CORNER].x - f[FSDKP_FIRST_EYE_OUTER_CORNER].x)});
        eyes.push_back({QPoint(e2.x, e2.y),
                        std::abs(f[FSDKP_SECOND_EYE_INNER_CORNER].x - f[FSDKP_SECOND_EYE_OUTER_CORNER].x)});
      }
    }
  }
  FSDK_FreeImage(image);
  return eyes;
}

int RemoveRedEyes(TBitmap32& picture, const TGivenEyes& eyes, IRedEyeSteps& steps) {
  if (picture.Empty()) return 0;
  int corrected = 0;
  // Each correction is bracketed by BeforeEye and AfterEye on the same rectangle, so the caller
  // can record it as one step.
  auto fix = [&](const QRect& r, int number) {
    steps.BeforeEye(r);
    RemoveRedEye(&picture, r, kRedEyeTolerance, kRedEyeDarken);
    steps.AfterEye(r, number);
    ++corrected;
  };
  // Given eyes skip the face layer; a side with no red patch is skipped but the right eye is still
  // numbered 2.
  if (eyes.Given()) {
    if (const auto r = GivenEyeRedRect(picture, eyes.Left)) fix(*r, 1);
    if (const auto r = GivenEyeRedRect(picture, eyes.Right)) fix(*r, 2);
    return corrected;
  }
  // The eyes are found on the picture as it was; each search then looks at the
  // picture with the eyes before it already corrected.
  for (const TEyeSpot& eye : LocateEyesWithFaceLayer(picture))
    if (const auto r = FoundEyeRedRect(picture, eye)) fix(*r, corrected + 1);
  return corrected;
}
