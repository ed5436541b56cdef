#pragma once
// Writes a layered Photoshop document (PSD, version 1): 8-bit RGB with
// transparency, the resolution, every layer with its name (a Pascal string and the
// Unicode name), opacity, place, visibility and its four channels (alpha, red,
// green, blue), and the merged picture of the visible layers, so that a viewer
// that ignores layers still shows the page.
//
// Layers are given bottom first. Each one is encoded when it is added and its
// pixels are not kept: the writer holds the encoded channels and one page-sized
// merged picture. Encoding and merging run on all cores; the bytes written do not
// depend on the number of cores.

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <array>
#include <cstdint>
#include <vector>

#include "core/base/bitmap32.h"

// The largest page and layer side a PSD file can hold.
constexpr int kPsdMaxSide = 30000;
constexpr int kPsdMaxLayers = 32767;

enum class TPsdCompression {
  Raw,       // every channel stored as it is
  PackBits,  // every channel run-length packed, unless packing would make it larger
};

// Appends the PackBits packing of `count` bytes to `out`: a header byte n then
// n + 1 literal bytes (n 0..127), or 1 - n copies of one byte (n -1..-127).
void PackBitsEncode(const uint8_t* src, int count, std::vector<uint8_t>& out);

class TPsdWriter {
 public:
  TPsdWriter(int width, int height, int dpi, TPsdCompression compression = TPsdCompression::PackBits);

  // Adds the next layer above those already added. The opacity is clamped to
  // 0..255. Fails (with ErrorString) for an empty picture, a side over
  // kPsdMaxSide, a layer whose far edge overflows the coordinates, too many
  // layers, or a writer whose page was refused.
  bool AddLayer(const QString& name, int left, int top, int opacity, bool visible, const TBitmap32& pixels);

  // The whole file to `device` / atomically to `fileName`.
  bool WriteTo(QIODevice& device);
  bool Save(const QString& fileName);

  bool IsValid() const { return fValid; }
  QString ErrorString() const { return fError; }
  int LayerCount() const { return static_cast<int>(fLayers.size()); }
  // The merged picture of the visible layers (straight alpha).
  const TBitmap32& Composite() const { return fComposite; }

 private:
  struct TStoredLayer {
    QByteArray NamePascal;  // UTF-8, at most 255 bytes
    QString Name;
    int32_t Left = 0, Top = 0, Width = 0, Height = 0;
    uint8_t Opacity = 255;
    bool Visible = true;
    std::array<QByteArray, 4> Channels;  // alpha, red, green, blue: compression word and data
  };

  bool Fail(const QString& why);
  bool WriteFile(QIODevice& device);
  QByteArray LayerRecord(const TStoredLayer& layer) const;
  QByteArray ResourceSection() const;

  int fWidth, fHeight, fDpi;
  TPsdCompression fCompression;
  bool fValid = true;
  QString fError;
  TBitmap32 fComposite;
  std::vector<TStoredLayer> fLayers;
};
