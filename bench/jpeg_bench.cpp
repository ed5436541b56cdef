// JPEG speed on a 12-megapixel photo-like picture: our decoder at full and quarter
// scale and our encoder at quality 100, each next to libjpeg-turbo called directly
// with the same settings into a plain buffer, so the cost of our glue (bitmap
// allocation, error handling, colour handling) shows as the ratio of the two.
#include <benchmark/benchmark.h>

// clang-format off
#include <cstdio>
#include <jpeglib.h>
// clang-format on

#include <QByteArray>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/image/jpeg_codec.h"

namespace {

constexpr int kWidth = 4000, kHeight = 3000;

// Smooth gradients, two soft discs and sensor-like noise: compresses like a photo.
const TBitmap32& Photo() {
  static const TBitmap32 photo = [] {
    TBitmap32 b(kWidth, kHeight);
    uint32_t s = 12345;
    for (int y = 0; y < kHeight; ++y) {
      TColor32* row = b.ScanLine(y);
      for (int x = 0; x < kWidth; ++x) {
        s = s * 1664525u + 1013904223u;
        const int noise = static_cast<int>(s >> 28) - 8;
        const double fx = double(x) / kWidth, fy = double(y) / kHeight;
        const double d1 = std::hypot(fx - 0.4, fy - 0.45), d2 = std::hypot(fx - 0.75, fy - 0.3);
        const double face = d1 < 0.25 ? (0.25 - d1) * 400 : 0, lamp = d2 < 0.1 ? (0.1 - d2) * 900 : 0;
        auto c = [&](double v) {
          const int i = static_cast<int>(v) + noise;
          return static_cast<uint8_t>(i < 0 ? 0 : (i > 255 ? 255 : i));
        };
        row[x] = Color32(c(50 + 120 * fx + face * 0.8 + lamp), c(70 + 90 * fy + face * 0.5 + lamp),
                         c(160 - 100 * fx * fy + face * 0.3 + lamp * 0.5));
      }
    }
    return b;
  }();
  return photo;
}

const QByteArray& PhotoJpeg() {
  static const QByteArray bytes = [] {
    QByteArray b;
    EncodeJPEGStream(Photo(), b, 90);
    return b;
  }();
  return bytes;
}

// An allocator that leaves new elements uninitialised, like a plain malloc.
template <class T>
struct TNoInitAllocator : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = TNoInitAllocator<U>;
  };
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    if constexpr (sizeof...(Args) == 0)
      ::new (static_cast<void*>(p)) U;
    else
      ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};

// libjpeg alone: decode into a buffer of BGRA rows (grown when needed).
template <class Vec>
void DirectDecode(const QByteArray& bytes, int denom, Vec& out) {
  jpeg_decompress_struct c;
  jpeg_error_mgr e;
  c.err = jpeg_std_error(&e);
  jpeg_create_decompress(&c);
  jpeg_mem_src(&c, reinterpret_cast<const unsigned char*>(bytes.constData()), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&c, TRUE);
  c.out_color_space = JCS_EXT_BGRA;
  c.scale_num = 1;
  c.scale_denom = static_cast<unsigned>(denom);
  c.dct_method = JDCT_ISLOW;
  c.do_fancy_upsampling = TRUE;
  c.do_block_smoothing = TRUE;
  jpeg_start_decompress(&c);
  const size_t stride = size_t(c.output_width) * 4;
  if (out.size() < stride * c.output_height) out.resize(stride * c.output_height);
  JSAMPROW rows[16];
  while (c.output_scanline < c.output_height) {
    const unsigned first = c.output_scanline;
    const unsigned n = std::min(16u, c.output_height - first);
    for (unsigned i = 0; i < n; ++i) rows[i] = out.data() + stride * (first + i);
    jpeg_read_scanlines(&c, rows, n);
  }
  jpeg_finish_decompress(&c);
  jpeg_destroy_decompress(&c);
}

// libjpeg alone: encode BGRA rows at quality 100 with full colour resolution,
// as our encoder does at that quality.
size_t DirectEncode(const TBitmap32& bmp) {
  jpeg_compress_struct c;
  jpeg_error_mgr e;
  c.err = jpeg_std_error(&e);
  jpeg_create_compress(&c);
  unsigned char* buf = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &buf, &size);
  c.image_width = static_cast<JDIMENSION>(bmp.Width());
  c.image_height = static_cast<JDIMENSION>(bmp.Height());
  c.input_components = 4;
  c.in_color_space = JCS_EXT_BGRA;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 100, TRUE);
  c.dct_method = JDCT_ISLOW;
  for (int i = 0; i < c.num_components; ++i) c.comp_info[i].h_samp_factor = c.comp_info[i].v_samp_factor = 1;
  jpeg_start_compress(&c, TRUE);
  JSAMPROW rows[16];
  while (c.next_scanline < c.image_height) {
    const unsigned first = c.next_scanline;
    const unsigned n = std::min(16u, c.image_height - first);
    for (unsigned i = 0; i < n; ++i)
      rows[i] = const_cast<JSAMPROW>(reinterpret_cast<const JSAMPLE*>(bmp.ScanLine(static_cast<int>(first + i))));
    jpeg_write_scanlines(&c, rows, n);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  std::free(buf);
  return size;
}

void BM_Decode(benchmark::State& state) {
  const QByteArray& bytes = PhotoJpeg();
  const int scale = static_cast<int>(state.range(0));
  for (auto _ : state) {
    TBitmap32 b;
    DecodeJPEGScaled(b, bytes, scale);
    benchmark::DoNotOptimize(b.Bits());
  }
  state.SetItemsProcessed(state.iterations() * int64_t(kWidth) * kHeight);
  state.SetLabel("ours, scale 1/" + std::to_string(1 << scale));
}

void BM_DecodeLibjpegDirect(benchmark::State& state) {
  const QByteArray& bytes = PhotoJpeg();
  const int scale = static_cast<int>(state.range(0));
  std::vector<uint8_t> out;
  for (auto _ : state) {
    DirectDecode(bytes, 1 << scale, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * int64_t(kWidth) * kHeight);
  state.SetLabel("libjpeg direct, scale 1/" + std::to_string(1 << scale));
}

// The same into a new buffer each time (left uninitialised), as a program that
// keeps every decoded picture must allocate one.
void BM_DecodeLibjpegDirectFreshBuffer(benchmark::State& state) {
  const QByteArray& bytes = PhotoJpeg();
  const int scale = static_cast<int>(state.range(0));
  for (auto _ : state) {
    std::vector<uint8_t, TNoInitAllocator<uint8_t>> out;
    DirectDecode(bytes, 1 << scale, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * int64_t(kWidth) * kHeight);
  state.SetLabel("libjpeg direct, new buffer, scale 1/" + std::to_string(1 << scale));
}

void BM_Encode100(benchmark::State& state) {
  const TBitmap32& photo = Photo();
  QByteArray out;
  for (auto _ : state) {
    EncodeJPEGStream(photo, out, 100);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * int64_t(kWidth) * kHeight);
  state.counters["bytes"] = static_cast<double>(out.size());
  state.SetLabel("ours, quality 100");
}

void BM_Encode100LibjpegDirect(benchmark::State& state) {
  const TBitmap32& photo = Photo();
  size_t size = 0;
  for (auto _ : state) benchmark::DoNotOptimize(size = DirectEncode(photo));
  state.SetItemsProcessed(state.iterations() * int64_t(kWidth) * kHeight);
  state.counters["bytes"] = static_cast<double>(size);
  state.SetLabel("libjpeg direct, quality 100");
}

BENCHMARK(BM_Decode)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeLibjpegDirect)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeLibjpegDirectFreshBuffer)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Encode100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Encode100LibjpegDirect)->Unit(benchmark::kMillisecond);

}  // namespace
