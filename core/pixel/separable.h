#pragma once
// The two-pass (rows, then columns) filter shared by stretching and blurring.
// Internal to the drawing code of this folder.
//
// Colour is filtered in premultiplied form, so the colour of transparent pixels
// never bleeds into visible ones; when every source pixel has the same alpha
// (opaque photos, grey masks with alpha 0) premultiplying changes nothing but
// would lose the colour of fully transparent pictures, so such sources are
// filtered straight.
//
// Every filtered row and every output pixel is the same sum in the same order
// whichever worker computes it and however the rows are split, so the result
// does not depend on the number of threads.

#include <algorithm>
#include <cstdint>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/base/bitmap32.h"
#include "core/pixel/kernels.h"
#include "core/pixel/pixel_parallel.h"

namespace pixel_detail {

using v4f = float __attribute__((vector_size(16)));  // blue, green, red, alpha
using v4i = int32_t __attribute__((vector_size(16)));
using v4u8 = uint8_t __attribute__((vector_size(4)));

inline v4f ToV4f(TColor32 c) {
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const __m128i v = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(c)), zero), zero);
  return reinterpret_cast<v4f>(_mm_cvtepi32_ps(v));
#else
  v4u8 b;
  __builtin_memcpy(&b, &c, 4);
  return __builtin_convertvector(b, v4f);
#endif
}

// Straight colour of the pixel as premultiplied floats (colour * alpha / 255).
inline v4f ToPremul(TColor32 c) {
  const float a = static_cast<float>(c >> 24) * (1.0f / 255.0f);
  const v4f m = {a, a, a, 1.0f};
  return ToV4f(c) * m;
}

// Rounds to bytes, clamped to 0..255 (NaN gives 0).
inline TColor32 PackClamped(v4f v) {
#if defined(__SSE2__)
  __m128 f = _mm_max_ps(reinterpret_cast<__m128>(v), _mm_setzero_ps());  // NaN -> 0
  f = _mm_add_ps(_mm_min_ps(f, _mm_set1_ps(255.0f)), _mm_set1_ps(0.5f));
  __m128i i = _mm_cvttps_epi32(f);
  i = _mm_packs_epi32(i, i);
  i = _mm_packus_epi16(i, i);
  return static_cast<TColor32>(_mm_cvtsi128_si32(i));
#else
  const v4f zero = {0, 0, 0, 0}, top = {255, 255, 255, 255}, half = {0.5f, 0.5f, 0.5f, 0.5f};
  v = v >= zero ? v : zero;  // NaN fails the test too
  v = v > top ? top : v;
  const v4i i = __builtin_convertvector(v + half, v4i);
  return static_cast<TColor32>(i[0]) | (static_cast<TColor32>(i[1]) << 8) | (static_cast<TColor32>(i[2]) << 16) |
         (static_cast<TColor32>(i[3]) << 24);
#endif
}

// A filtered value back to a straight ARGB word.
inline TColor32 Resolve(v4f v, bool premul) {
  if (!premul) return PackClamped(v);
  const float a = v[3];
  if (!(a >= 0.5f)) return 0;  // transparent (NaN too)
  // Divide by the unclamped alpha: where a sharp kernel overshoots, colour
  // and alpha overshoot together and the colour stays right.
  const float k = 255.0f / a;
  const v4f m = {k, k, k, 1.0f};
  return PackClamped(v * m);
}

inline void ResolveRow(const v4f* in, int n, bool premul, TColor32* out) {
  if (premul) {
    for (int i = 0; i < n; ++i) out[i] = Resolve(in[i], true);
  } else {
    for (int i = 0; i < n; ++i) out[i] = PackClamped(in[i]);
  }
}

// Source pixels to floats (blue, green, red, alpha), premultiplied or not.
void ConvertRow(const TColor32* p, int len, bool premul, v4f* out);

// True when every pixel of `r` (inside `bmp`) has the same alpha.
bool UniformAlpha(const TBitmap32& bmp, const QRect& r);

// Horizontal pass of one source row: converts the columns [xw.srcLo, xw.srcHi)
// and writes xw.count filtered values.
void FilterRow(const TColor32* srcRow, const TAxisWeights& xw, bool premul, v4f* conv, v4f* out);

// Vertical pass: out[x] = sum over taps of w[k] * rows[k][x].
void CombineRows(const v4f* const* rows, const float* w, int taps, int n, v4f* out);

// The largest buffer of filtered source rows kept whole (see SeparableFilter);
// tests lower it to run the banded path on small pictures (0 restores it).
int64_t WholeIntermediateLimit();
void SetWholeIntermediateLimit(int64_t bytes);

// Runs both passes over the source and hands each finished output row to
// writer(rowIndex, const v4f* values) (rowIndex in 0 .. yw.count - 1; the
// values are xw.count premultiplied or straight floats as `premul` says).
template <class Writer>
void SeparableFilter(const TBitmap32& src, const TAxisWeights& xw, const TAxisWeights& yw, bool premul,
                     Writer&& writer) {
  const int nx = xw.count, ny = yw.count;
  if (nx <= 0 || ny <= 0) return;
  const int ring = yw.stride;
  const int convLen = xw.srcHi - xw.srcLo;
  const int srcRows = yw.srcHi - yw.srcLo;
  if (int64_t(srcRows) * nx * int64_t(sizeof(v4f)) <= WholeIntermediateLimit()) {
    // Small enough to keep every filtered source row: rows, then columns,
    // each pass split freely over the cores with no work done twice.
    std::vector<v4f> mid(static_cast<size_t>(srcRows) * nx);
    RunRows(srcRows, std::max(1, 262144 / std::max(1, nx * xw.stride + convLen)), [&](int b, int e) {
      std::vector<v4f> conv(static_cast<size_t>(convLen));
      for (int r = b; r < e; ++r)
        FilterRow(src.ScanLine(yw.srcLo + r), xw, premul, conv.data(), mid.data() + static_cast<size_t>(r) * nx);
    });
    RunRows(ny, std::max(1, 262144 / std::max(1, nx * yw.stride)), [&](int b, int e) {
      std::vector<v4f> acc(static_cast<size_t>(nx));
      std::vector<const v4f*> taps(static_cast<size_t>(ring));
      for (int oy = b; oy < e; ++oy) {
        const int s = yw.start[static_cast<size_t>(oy)], n = yw.taps[static_cast<size_t>(oy)];
        for (int k = 0; k < n; ++k) taps[static_cast<size_t>(k)] = mid.data() + static_cast<size_t>(s + k - yw.srcLo) * nx;
        CombineRows(taps.data(), yw.w.data() + static_cast<size_t>(oy) * yw.stride, n, nx, acc.data());
        writer(oy, static_cast<const v4f*>(acc.data()));
      }
    });
    return;
  }
  // Otherwise each worker takes a band of output rows and keeps a ring of the
  // filtered source rows it needs. Bands are long enough that the rows shared
  // with the neighbours (the kernel's reach) cost little.
  const double srcRowsPerOut = ny > 1 ? double(srcRows) / ny : 1.0;
  const double workPerRow = double(nx) * (yw.stride + xw.stride * srcRowsPerOut) + convLen * srcRowsPerOut;
  int minRows = static_cast<int>(std::max(16.0 * ring / std::max(srcRowsPerOut, 1e-9), 200000.0 / workPerRow));
  minRows = std::max(1, std::min(minRows, ny));
  RunRows(ny, minRows, [&](int begin, int end) {
    std::vector<v4f> conv(static_cast<size_t>(convLen));
    std::vector<v4f> rows(static_cast<size_t>(ring) * nx);
    std::vector<int> held(static_cast<size_t>(ring), -1);
    std::vector<v4f> acc(static_cast<size_t>(nx));
    std::vector<const v4f*> taps(static_cast<size_t>(ring));
    for (int oy = begin; oy < end; ++oy) {
      const int s = yw.start[static_cast<size_t>(oy)], n = yw.taps[static_cast<size_t>(oy)];
      for (int k = 0; k < n; ++k) {
        const int r = s + k;
        const int slot = r % ring;
        v4f* dstRow = rows.data() + static_cast<size_t>(slot) * nx;
        if (held[static_cast<size_t>(slot)] != r) {
          FilterRow(src.ScanLine(r), xw, premul, conv.data(), dstRow);
          held[static_cast<size_t>(slot)] = r;
        }
        taps[static_cast<size_t>(k)] = dstRow;
      }
      CombineRows(taps.data(), yw.w.data() + static_cast<size_t>(oy) * yw.stride, n, nx, acc.data());
      writer(oy, static_cast<const v4f*>(acc.data()));
    }
  });
}

}  // namespace pixel_detail
