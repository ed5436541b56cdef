#pragma once
// libjpeg-turbo called directly, without any of our glue: the floor the JPEG
// benchmarks set our codec against, and the encoder that writes JPEG files as
// cameras do.

// clang-format off
#include <cstdio>
#include <jpeglib.h>
// clang-format on

#include <QByteArray>
#include <algorithm>
#include <cstdlib>

#include "core/base/bitmap32.h"  // TNoInitAllocator, for buffers a decode fills

// Decodes at 1 / `denom` of each side into a buffer of BGRA rows, grown when
// needed.
template <class Vec>
void LibjpegDecode(const QByteArray& bytes, int denom, Vec& out) {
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

// Encodes the bitmap's BGRA rows at `quality`; with `fullChroma` the colour
// keeps full resolution (4:4:4, as our encoder does at quality 100), without
// it libjpeg's default 4:2:0. Returns the size; the bytes go to `out` when
// given.
inline size_t LibjpegEncode(const TBitmap32& bmp, int quality, bool fullChroma, QByteArray* out = nullptr) {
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
  jpeg_set_quality(&c, quality, TRUE);
  c.dct_method = JDCT_ISLOW;
  if (fullChroma)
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
  if (out) *out = QByteArray(reinterpret_cast<const char*>(buf), static_cast<qsizetype>(size));
  std::free(buf);
  return size;
}
