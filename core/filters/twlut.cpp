/*
 * Builds and applies the channel tables of TTWLUT. Each builder computes one 256-entry curve, then
 * passes every entry of the chosen tables through it, so successive calls compose. Applying first
 * gathers four tables (the identity where a channel is missing), then maps each pixel's four bytes
 * through them, a band of rows per core. The identity table is built once, on first use.
 */
#include "core/filters/twlut.h"

#include <cmath>

#include "core/base/numeric.h"
#include "core/filters/rows.h"

namespace {
TTWLUTArray MakeIdentity() {
  TTWLUTArray t{};
  for (int i = 0; i < 256; ++i) t[i] = static_cast<uint8_t>(i);
  return t;
}

// Passes `count` 32-bit pixels through four byte tables.
void MapPixels(uint32_t* px, int64_t count, const TTWLUTArray (&t)[4]) {
  // Byte i of each pixel indexes table i. For c = 0x80402010, t[3][0x80], t[2][0x40], t[1][0x20]
  // and t[0][0x10] fill bytes 3 to 0.
  for (int64_t i = 0; i < count; ++i) {
    const uint32_t c = px[i];
    px[i] = uint32_t(t[0][c & 0xFF]) | (uint32_t(t[1][(c >> 8) & 0xFF]) << 8) |
            (uint32_t(t[2][(c >> 16) & 0xFF]) << 16) | (uint32_t(t[3][c >> 24]) << 24);
  }
}
}  // namespace

const TTWLUTArray& IdentityTable() {
  static const TTWLUTArray t = MakeIdentity();
  return t;
}

TTWLUT::TTWLUT(int chCount) { SetChCount(chCount); }

void TTWLUT::SetChCount(int count) {
  count = ClampInt(count, 0, kMaxChannels);
  // Only slots above the old count are reset, so a table dropped by a shrink comes back as the
  // identity when the count grows again.
  for (int i = fChCount; i < count; ++i) fTables[i] = IdentityTable();
  fChCount = count;
}

PTWLUTArray TTWLUT::GetChLUT(int index) {
  return index >= 0 && index < fChCount ? &fTables[index] : nullptr;
}

const TTWLUTArray* TTWLUT::GetChLUT(int index) const {
  return index >= 0 && index < fChCount ? &fTables[index] : nullptr;
}

template <typename Fn>
void TTWLUT::ForChannels(int chNum, Fn fn) {
  if (chNum == -1) {
    for (int i = 0; i < fChCount; ++i) fn(fTables[i]);
  } else if (chNum >= 0 && chNum < fChCount) {
    fn(fTables[chNum]);
  }
}

void TTWLUT::IdentityLUT(int chNum) {
  ForChannels(chNum, [](TTWLUTArray& t) { t = IdentityTable(); });
}

void TTWLUT::LevelsLUT(int chNum, uint8_t minI, uint8_t medI, uint8_t maxI, uint8_t minO, uint8_t maxO) {
  // The three-point curve as a table over 0..255, then every entry through it.
  TTWLUTArray curve{};
  for (int i = 0; i < 256; ++i) {
    // Example with 0, 128, 255 -> 0, 255: i = 64 gives 64 * 255 / 128 / 2 = 63.75, which rounds to
    // 64. i = 128 gives 127.5, which rounds to 128.
    int v;
    if (i <= minI)
      v = minO;
    else if (i >= maxI)
      v = maxO;
    else if (i <= medI)
      v = Round(double(i - minI) * (maxO - minO) / (medI - minI) / 2 + minO);
    else
      v = Round(double(i - medI) * (maxO - minO) / (maxI - medI) / 2 + (minO + maxO) / 2.0);
    curve[i] = ClampByte(v);
  }
  ForChannels(chNum, [&](TTWLUTArray& t) {
    // The entry is replaced by curve[entry], so the curve acts on what earlier builders left.
    for (uint8_t& e : t) e = curve[e];
  });
}

void TTWLUT::GammaLUT(int chNum, float gamma) {
  // Gamma 0 (or a negative or undefined one) has no sensible curve; the tables stay.
  if (!(gamma > 0.0f) || !std::isfinite(gamma)) return;
  TTWLUTArray curve{};
  const double inv = 1.0 / double(gamma);
  // With gamma 2, i = 64 gives sqrt(0.251) * 255 ≈ 127.7, which rounds to 128.
  for (int i = 0; i < 256; ++i) curve[i] = ClampByte(Round(std::pow(i / 255.0, inv) * 255.0));
  ForChannels(chNum, [&](TTWLUTArray& t) {
    for (uint8_t& e : t) e = curve[e];
  });
}

uint8_t TTWLUT::LUT(int chNum, uint8_t value) const {
  return chNum >= 0 && chNum < fChCount ? fTables[chNum][value] : value;
}

void TTWLUT::ColourTables(TTWLUTArray (&t)[4]) const {
  // All four bytes always have a table, so the per-pixel loop needs no count checks.
  for (int i = 0; i < 4; ++i) t[i] = i < fChCount ? fTables[i] : IdentityTable();
}

TColor32 TTWLUT::LUT(TColor32 color) const {
  TColor32 out = 0;
  for (int i = 0; i < 4; ++i) {
    const uint8_t b = static_cast<uint8_t>(color >> (8 * i));
    out |= TColor32(i < fChCount ? fTables[i][b] : b) << (8 * i);
  }
  return out;
}

void TTWLUT::LUT(TBitmap32* image) const {
  if (!image || image->Empty()) return;
  TTWLUTArray t[4];
  ColourTables(t);
  const int w = image->Width();
  ForEachRow(image->Height(), w, [&](int y) { MapPixels(image->ScanLine(y), w, t); });
}

void TTWLUT::LUT(QImage* image) const {
  if (!image || image->isNull()) return;
  if (image->format() != QImage::Format_ARGB32) {
    *image = image->convertToFormat(QImage::Format_ARGB32);
    // A conversion that yields a null image leaves that null image in place and maps nothing.
    if (image->isNull()) return;
  }
  TTWLUTArray t[4];
  ColourTables(t);
  // Detach once here; the rows are then written through plain pointers.
  uchar* bits = image->bits();
  // Rows are addressed by bytesPerLine because it may exceed width * 4 when rows are padded.
  const qsizetype stride = image->bytesPerLine();
  const int w = image->width();
  ForEachRow(image->height(), w,
             [&](int y) { MapPixels(reinterpret_cast<uint32_t*>(bits + stride * y), w, t); });
}
