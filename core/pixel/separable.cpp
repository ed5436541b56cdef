/*
 * Holds the shared pieces of the two-pass filter: row conversion to float quadruples, the
 * horizontal pass per source row, and the vertical weighted sum of filtered rows. It also holds
 * the alpha-uniformity test that chooses premultiplied or straight filtering, and the process-wide
 * limit that SeparableFilter reads to decide whether to keep every filtered row. FilterRow
 * converts through ConvertRow; SeparableFilter chains FilterRow and CombineRows.
 */
#include "core/pixel/separable.h"

#include <atomic>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace pixel_detail {

namespace {
// 24 MiB of filtered rows by default; a non-positive setting falls back to it.
constexpr int64_t kDefaultWholeIntermediate = int64_t(24) << 20;
std::atomic<int64_t> gWholeIntermediate{kDefaultWholeIntermediate};
}  // namespace

int64_t WholeIntermediateLimit() { return gWholeIntermediate.load(std::memory_order_relaxed); }
void SetWholeIntermediateLimit(int64_t bytes) { gWholeIntermediate.store(bytes > 0 ? bytes : kDefaultWholeIntermediate); }

bool UniformAlpha(const TBitmap32& bmp, const QRect& r) {
  const QRect c = r.intersected(bmp.BoundsRect());
  if (c.isEmpty()) return true;
  const uint32_t first = bmp.Pixel(c.left(), c.top()) >> 24;
  const int left = c.left(), top = c.top(), width = c.width();
  std::atomic<bool> uniform{true};
  // Pieces cover about 262144 pixels. Once any row disagrees, the shared flag stops the remaining
  // rows early.
  RunRows(c.height(), std::max(1, (1 << 18) / width), [&](int b, int e) {
    for (int y = b; y < e && uniform.load(std::memory_order_relaxed); ++y) {
      const TColor32* p = bmp.ScanLine(top + y) + left;
      // all is the bitwise AND of the row and any is its OR. Their alpha bytes are equal only when
      // every alpha bit is the same in every pixel.
      uint32_t all = 0xFFFFFFFFu, any = 0;
      int x = 0;
#if defined(__SSE2__)
      __m128i va = _mm_set1_epi32(-1), vo = _mm_setzero_si128();
      for (; x + 4 <= width; x += 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + x));
        va = _mm_and_si128(va, v);
        vo = _mm_or_si128(vo, v);
      }
      alignas(16) uint32_t la[4], lo[4];
      _mm_store_si128(reinterpret_cast<__m128i*>(la), va);
      _mm_store_si128(reinterpret_cast<__m128i*>(lo), vo);
      all = la[0] & la[1] & la[2] & la[3];
      any = lo[0] | lo[1] | lo[2] | lo[3];
#endif
      for (; x < width; ++x) {
        all &= p[x];
        any |= p[x];
      }
      if ((all >> 24) != first || (any >> 24) != first) uniform.store(false, std::memory_order_relaxed);
    }
  });
  return uniform.load();
}

void ConvertRow(const TColor32* p, int len, bool premul, v4f* out) {
  int i = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  // put multiplies by {a, a, a, 1}: alpha is broadcast from lane 3 and scaled by 1/255 in the
  // colour lanes, and the alpha lane is set to 1.0.
  const __m128 rgbMask = _mm_castsi128_ps(_mm_set_epi32(0, -1, -1, -1));
  const __m128 alphaOne = _mm_set_ps(1.0f, 0.0f, 0.0f, 0.0f);
  const __m128 inv255 = _mm_set1_ps(1.0f / 255.0f);
  auto put = [&](__m128 v, v4f* o) {
    if (premul) {
      const __m128 a = _mm_mul_ps(_mm_shuffle_ps(v, v, 0xFF), inv255);
      v = _mm_mul_ps(v, _mm_or_ps(_mm_and_ps(a, rgbMask), alphaOne));
    }
    _mm_storeu_ps(reinterpret_cast<float*>(o), v);
  };
  for (; i + 4 <= len; i += 4) {
    const __m128i px = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const __m128i lo = _mm_unpacklo_epi8(px, zero), hi = _mm_unpackhi_epi8(px, zero);
    put(_mm_cvtepi32_ps(_mm_unpacklo_epi16(lo, zero)), out + i);
    put(_mm_cvtepi32_ps(_mm_unpackhi_epi16(lo, zero)), out + i + 1);
    put(_mm_cvtepi32_ps(_mm_unpacklo_epi16(hi, zero)), out + i + 2);
    put(_mm_cvtepi32_ps(_mm_unpackhi_epi16(hi, zero)), out + i + 3);
  }
#endif
  for (; i < len; ++i) out[i] = premul ? ToPremul(p[i]) : ToV4f(p[i]);
}

void FilterRow(const TColor32* srcRow, const TAxisWeights& xw, bool premul, v4f* conv, v4f* out) {
  const int lo = xw.srcLo;
  ConvertRow(srcRow + lo, xw.srcHi - lo, premul, conv);
  const int stride = xw.stride;
  // Weights already spread over the four channels: one load per tap.
  const v4f* w = reinterpret_cast<const v4f*>(xw.w4.data());
  const int* start = xw.start.data();
  const int* taps = xw.taps.data();
  for (int x = 0; x < xw.count; ++x, w += stride) {
    // conv begins at srcLo, so the taps are offset by it. The first tap is read unconditionally,
    // so every output needs at least one tap.
    const v4f* c = conv + (start[x] - lo);
    const int n = taps[x];
    v4f a0 = c[0] * w[0];
    v4f a1 = {0, 0, 0, 0};
    int k = 1;
    // Two accumulators alternate taps and are summed in a fixed order, so each output is the same
    // sum on any thread.
    for (; k + 1 < n; k += 2) {
      a0 += c[k] * w[k];
      a1 += c[k + 1] * w[k + 1];
    }
    if (k < n) a0 += c[k] * w[k];
    out[x] = a0 + a1;
  }
}

void CombineRows(const v4f* const* rows, const float* w, int taps, int n, v4f* out) {
  // Blocks of columns keep the accumulator in the first-level cache.
  constexpr int kBlock = 256;
  for (int x0 = 0; x0 < n; x0 += kBlock) {
    const int x1 = std::min(n, x0 + kBlock);
    {
      const v4f* r = rows[0];
      const float w0 = w[0];
      // The first tap assigns, so out needs no clearing; pairs of taps follow, then an odd last
      // one.
      for (int x = x0; x < x1; ++x) out[x] = r[x] * w0;
    }
    int k = 1;
    for (; k + 1 < taps; k += 2) {
      const v4f* r0 = rows[k];
      const v4f* r1 = rows[k + 1];
      const float w0 = w[k], w1 = w[k + 1];
      for (int x = x0; x < x1; ++x) out[x] += r0[x] * w0 + r1[x] * w1;
    }
    if (k < taps) {
      const v4f* r = rows[k];
      const float w0 = w[k];
      for (int x = x0; x < x1; ++x) out[x] += r[x] * w0;
    }
  }
}

}  // namespace pixel_detail
