/*
 * Builds the byte image of a template in format version 0, 1 or 2 and writes it to disk.
 * MaketFileBytes writes the fields in one fixed order and returns early where a version ends:
 * version 0 after the tracks, version 1 after the frame counts, version 2 after the background's
 * rotation. WriteMaketFile turns a rejected version into the error text before calling the atomic
 * save, so nothing is written for a bad version.
 */
#include "core/frames/template_writer.h"

#include <stdexcept>

#include "core/base/atomicfile.h"
#include "core/base/numeric.h"
#include "core/base/textcodec.h"
#include "core/frames/frame_stream.h"

namespace {

// The byte count is written, not the character count; adding kShiftedStrKey wraps each byte within
// 0..255.
void WriteShiftedStr8(TBinWriter& out, const QString& s) {
  QByteArray bytes = EncodeCp1251(s);
  for (char& c : bytes) c = static_cast<char>(static_cast<uint8_t>(c) + kShiftedStrKey);
  out.WriteInt32(static_cast<int32_t>(bytes.size()));
  out.WriteBytes(bytes);
}

}  // namespace

QByteArray MaketFileBytes(const TAlboMaket& maket, int version) {
  if (version < 0 || version > kMaketVersionMax) throw std::invalid_argument("template version");
  TBinWriter out;
  // Every string goes through this lambda, so the string encoding follows the version in one
  // place.
  auto str = [&](const QString& s) {
    if (version == 0)
      WriteShiftedStr8(out, s);
    else
      WriteShiftedStr(out, s);
  };

  if (version > 0) str(QStringLiteral("[VERSION]%1[/VERSION]").arg(version));
  str(maket.Name);
  out.WriteInt32(static_cast<int32_t>(maket.Info.size()));
  for (const QString& line : maket.Info) str(line);

  out.WriteInt32(static_cast<int32_t>(maket.Track.size()));
  for (const TCurveObject& t : maket.Track) {
    out.WriteInt32(t.Points.Count());
    for (int i = 0; i < t.Points.Count(); ++i) {
      const double* v = t.Points.GetVertex(i);
      out.WriteDouble(v[0]);
      out.WriteDouble(v[1]);
    }
    if (version >= 1) {
      out.WriteUInt8(t.Level());
      out.WriteUInt8(static_cast<uint8_t>(t.Kind()));
    }
  }
  if (version == 0) return out.Bytes();

  out.WriteUInt8(static_cast<uint8_t>(maket.PaperOrientation));
  out.WriteInt32(maket.PaperSize);
  // A size of 99.9 mm is stored as 99.
  for (double mm : maket.FrameSizes) out.WriteInt32(Trunc(mm));
  for (int32_t c : maket.FrameCounts) out.WriteInt32(c);
  if (version == 1) return out.Bytes();

  for (const QString& name : maket.FramesFileName) str(name);
  WriteJPEGBlock(out, maket.Icon_Small);
  WriteJPEGBlock(out, maket.GroundBMP);
  out.WriteUInt8(maket.GroundRotate);
  return out.Bytes();
}

bool WriteMaketFile(const QString& path, const TAlboMaket& maket, int version, QString* error) {
  QByteArray bytes;
  try {
    bytes = MaketFileBytes(maket, version);
  } catch (const std::exception& e) {
    if (error) *error = QString::fromUtf8(e.what());
    return false;
  }
  return SaveFileAtomic(path, bytes, error);
}
