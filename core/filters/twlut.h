#pragma once
// TTWLUT: up to five 256-entry channel tables. A colour goes through tables 0 to
// 3, one per byte from the lowest (blue, green, red, alpha); a byte whose table
// does not exist passes unchanged. Channel number -1 in the builders means every
// table in turn. The builders transform the current entries, so calls compose.

#include <QImage>
#include <array>
#include <cstdint>

#include "core/base/bitmap32.h"

using TTWLUTArray = std::array<uint8_t, 256>;
using PTWLUTArray = TTWLUTArray*;

// The identity table (t[i] = i).
const TTWLUTArray& IdentityTable();

class TTWLUT {
 public:
  static constexpr int kMaxChannels = 5;

  // Every table starts as the identity. Counts are kept within 0..5.
  explicit TTWLUT(int chCount = 0);

  int ChCount() const { return fChCount; }
  // A smaller count drops the tables above it; a larger one adds identity tables.
  void SetChCount(int count);

  // The table of channel `index`, or nullptr outside 0..ChCount-1.
  PTWLUTArray GetChLUT(int index);
  const TTWLUTArray* GetChLUT(int index) const;

  void IdentityLUT(int chNum);
  // Every entry t through the three-point curve (inLow, inMid, inHigh) -> (outLow, outHigh).
  void LevelsLUT(int chNum, uint8_t minI, uint8_t medI, uint8_t maxI, uint8_t minO, uint8_t maxO);
  // Every entry t := Round((t/255)^(1/gamma) * 255). A gamma that is not a
  // positive number leaves the tables as they are.
  void GammaLUT(int chNum, float gamma);

  // table[value], or the value itself when chNum is not a table's number.
  uint8_t LUT(int chNum, uint8_t value) const;
  // The colour's bytes 0..3 through tables 0..3.
  TColor32 LUT(TColor32 color) const;
  // Every pixel through LUT(colour); the image is first made 32-bit straight ARGB.
  // Null does nothing.
  void LUT(QImage* image) const;
  void LUT(TBitmap32* image) const;

 private:
  template <typename Fn>
  void ForChannels(int chNum, Fn fn);
  // Four tables for the four bytes of a colour (identity where none exists).
  void ColourTables(TTWLUTArray (&t)[4]) const;

  int fChCount = 0;
  std::array<TTWLUTArray, kMaxChannels> fTables{};
};
