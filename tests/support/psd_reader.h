#pragma once
// A small, bounded reader of layered PSD files, so that tests can check what the
// writer made without trusting it: the header, the resolution and version
// resources, every layer record with its channels (raw or PackBits) and the
// merged picture. Only what the program writes is understood (8-bit RGB); every
// count and length is checked against the bytes left before allocating.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <map>
#include <vector>

#include "core/base/bitmap32.h"

namespace albumora::test {

struct TPsdReadLayer {
  int32_t Top = 0, Left = 0, Bottom = 0, Right = 0;
  uint8_t Opacity = 0;
  uint8_t Clipping = 0;
  uint8_t Flags = 0;
  QByteArray BlendMode;         // e.g. "norm"
  QByteArray PascalName;        // the bytes as stored
  QString UnicodeName;          // from the Unicode name block
  bool HasUnicodeName = false;
  std::map<int, int> Compression;  // channel id -> 0 raw, 1 PackBits
  TBitmap32 Pixels;             // channels -1, 0, 1, 2 as ARGB (opaque when -1 is missing)

  bool Visible() const { return (Flags & 0x02) == 0; }
};

struct TPsdReadFile {
  int Width = 0, Height = 0, Channels = 0, Depth = 0, Mode = 0;
  int DpiX = -1, DpiY = -1;          // from the resolution resource, -1 when missing
  bool HasVersionInfo = false;
  bool RealMergedData = false;
  int LayerCountField = 0;            // as stored (negative: merged transparency channel)
  std::vector<TPsdReadLayer> Layers;  // bottom first
  int MergedCompression = -1;
  TBitmap32 Merged;                   // as stored: colours of part-transparent pixels matted with white
};

// False with `error` set when the bytes are not a PSD file this reader
// understands. `maxPixels` caps every picture it allocates.
bool ReadPsd(const QByteArray& bytes, TPsdReadFile& out, QString* error = nullptr,
             int64_t maxPixels = int64_t(400) * 1000 * 1000);

// Unpacks one PackBits row; false unless `src` holds exactly `count` bytes' worth.
bool PackBitsDecode(const uint8_t* src, int64_t srcLen, uint8_t* dst, int64_t count);

}  // namespace albumora::test
