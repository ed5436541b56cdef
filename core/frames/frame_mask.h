#pragma once
// The 8-bit mask of a frame and the operations between masks and 32-bit
// pictures. A mask byte says how much of the finished vignette is cut away at
// that pixel: 0 keeps it, 255 removes it, values between leave it partly
// transparent (the alpha becomes at most 255 - mask).

#include <cstdint>
#include <vector>

#include "core/base/bitmap32.h"

// A plain one-byte-per-pixel picture, rows top to bottom without padding.
class TMask8 {
 public:
  TMask8() = default;

  // Sets the size and clears every byte to 0. False (and an empty mask) when the
  // size is negative or over the pixel cap.
  bool SetSize(int width, int height);
  void Delete() { SetSize(0, 0); }

  int Width() const { return fWidth; }
  int Height() const { return fHeight; }
  bool Empty() const { return fWidth <= 0 || fHeight <= 0; }

  uint8_t* Bits() { return fBits.data(); }
  const uint8_t* Bits() const { return fBits.data(); }
  uint8_t* ScanLine(int y) { return fBits.data() + static_cast<size_t>(y) * fWidth; }
  const uint8_t* ScanLine(int y) const { return fBits.data() + static_cast<size_t>(y) * fWidth; }
  uint8_t Value(int x, int y) const { return fBits[static_cast<size_t>(y) * fWidth + x]; }
  void SetValue(int x, int y, uint8_t v) { fBits[static_cast<size_t>(y) * fWidth + x] = v; }
  void Fill(uint8_t v);

  bool operator==(const TMask8& o) const = default;

 private:
  int fWidth = 0;
  int fHeight = 0;
  std::vector<uint8_t> fBits;
};

// Every pixel's alpha := 255 - its mask byte. False, and nothing changes, when
// the mask's size differs from the bitmap's.
bool MaskToAlpha(TBitmap32& bitmap, const TMask8& mask);

// Every pixel's alpha := min(alpha, max(255 - mask, floor)); colours kept. With
// floor 0 (what every caller passes) the mask cuts fully. Same size rule.
bool ApplyMaskToAlpha(TBitmap32& bitmap, const TMask8& mask, uint8_t floor = 0);

// Every pixel of dst takes src's alpha. False when the sizes differ.
bool CopyAlpha(TBitmap32& dst, const TBitmap32& src);

// Each mask byte := the blue byte of the bitmap's pixel. Only when the mask
// already has the bitmap's size (false otherwise).
bool BitmapToMask(const TBitmap32& bitmap, TMask8& mask);

// The bitmap takes the mask's size; each pixel := mask byte x 0x010101 (grey,
// alpha 0).
void MaskToBitmap(const TMask8& mask, TBitmap32& bitmap);
