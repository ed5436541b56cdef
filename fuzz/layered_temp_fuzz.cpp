// The layer file reaches the converter from disk: any bytes must give either the
// layers or a clean refusal, never a crash, a hang or a huge allocation. What was
// read must also make a PSD file that reads back with the same layers.
#include <QBuffer>
#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/image/image_error.h"
#include "core/psd/layered_temp.h"
#include "core/psd/psd_writer.h"
#include "tests/support/psd_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SetDecodePixelLimit(1024 * 1024);
  const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  TLayeredTempHeader header;
  std::vector<TLayeredTempLayer> layers;
  if (!ReadLayeredTemp(bytes, header, layers)) return 0;
  if (int64_t(header.Width) * header.Height > 1024 * 1024) return 0;  // keeps each input cheap

  TPsdWriter writer(header.Width, header.Height, header.Dpi);
  for (const auto& l : layers)
    if (!writer.AddLayer(l.Name, l.Left, l.Top, l.Opacity, l.Visible, l.Pixels)) return 0;  // beyond the format
  if (!writer.IsValid()) return 0;
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  if (!writer.WriteTo(buffer)) std::abort();
  albumora::test::TPsdReadFile psd;
  if (!albumora::test::ReadPsd(buffer.data(), psd) || psd.Layers.size() != layers.size()) std::abort();
  for (size_t i = 0; i < layers.size(); ++i)
    if (psd.Layers[i].Left != layers[i].Left || psd.Layers[i].Top != layers[i].Top ||
        psd.Layers[i].UnicodeName != layers[i].Name || !(psd.Layers[i].Pixels == layers[i].Pixels))
      std::abort();
  return 0;
}
