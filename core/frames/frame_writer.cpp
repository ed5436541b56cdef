/*
 * Builds frame file bytes. The current form writes magic, version, previews (none for version 1,
 * the preview for 2, both previews from 3), name, text rectangle, face values from version 4, mask
 * BMP, JPEG icon, PNG picture and optional UTF-8 Info. The legacy form writes three BMPs followed
 * by Windows-1251 text lines. WriteFrameFile turns a thrown error into false plus its message,
 * then saves atomically.
 */
#include "core/frames/frame_writer.h"

#include <stdexcept>

#include "core/base/atomicfile.h"
#include "core/base/binstream.h"
#include "core/base/numeric.h"
#include "core/base/textcodec.h"
#include "core/frames/bmp_stream.h"
#include "core/frames/frame_stream.h"
#include "core/frames/frame_draw.h"
#include "core/settings/appconsts.h"

void MakeFramePreviews(const TAlboFrame& frame, TBitmap32& preview, TBitmap32& maskPreview) {
  preview.Delete();
  maskPreview.Delete();
  if (frame.Frame.Empty()) return;
  const int h = FramePreviewHeight;
  // The preview keeps the picture's aspect ratio and is at least 1 px wide; a picture twice as
  // wide as high gives a preview twice as wide as FramePreviewHeight.
  const int w = std::max(1, Round(double(h) * frame.Frame.Width() / frame.Frame.Height()));

  preview.SetSize(w, h);
  // Starting from alpha 0 leaves any area the draw does not cover transparent.
  preview.Clear(0x00FFFFFF);
  StretchDrawAs(preview, QRect(0, 0, w, h), frame.Frame, TResamplerKind::rkLinear, TDrawMode::dmOpaque);

  maskPreview.SetSize(w, h);
  maskPreview.Clear(0x00FFFFFF);
  if (!frame.MaskBMP.Empty()) {
    // This picture takes 255 - mask as its alpha, and the opaque draw carries that alpha into the
    // mask preview.
    TBitmap32 black(frame.MaskBMP.Width(), frame.MaskBMP.Height());
    MaskToAlpha(black, frame.MaskBMP);
    StretchDrawAs(maskPreview, QRect(0, 0, w, h), black, TResamplerKind::rkLinear, TDrawMode::dmOpaque);
  }
}

QByteArray FrameFileBytes(const TAlboFrame& frame, int version) {
  if (version < kFrameVersionMin || version > kFrameVersionMax) throw std::invalid_argument("frame version");
  TBinWriter out;
  out.WriteUtf16(kFrameMagic);
  out.WriteInt32(version);
  // Versions 2 and 3 add previews that version 1 files do not have.
  if (version > 1) {
    TBitmap32 preview, maskPreview;
    MakeFramePreviews(frame, preview, maskPreview);
    SavePNGWithAlpha(preview, out);
    if (version > 2) SavePNGWithAlpha(maskPreview, out);
  }
  WriteStr(out, frame.Name);
  out.WriteInt32(frame.TextRect.Left);
  out.WriteInt32(frame.TextRect.Top);
  out.WriteInt32(frame.TextRect.Right);
  out.WriteInt32(frame.TextRect.Bottom);
  if (version >= 4) {
    out.WriteDouble(frame.FaceScale);
    out.WriteDouble(frame.FaceShiftX);
    out.WriteDouble(frame.FaceShiftY);
  }
  WriteMaskBMP(out, frame.MaskBMP);
  WriteJPEGBlock(out, frame.Icon);
  SavePNGWithAlpha(frame.Frame, out);
  // Info comes last with no length, so it runs to the end of the file. Empty Info writes nothing,
  // not even the byte-order mark.
  if (!frame.Info.isEmpty()) {
    out.WriteBytes(QByteArray("\xEF\xBB\xBF"));
    out.WriteBytes(frame.Info.join(QStringLiteral("\r\n")).toUtf8());
  }
  return out.Bytes();
}

QByteArray LegacyFrameFileBytes(const TAlboFrame& frame) {
  TBinWriter out;
  WriteMaskBMP(out, frame.MaskBMP);
  WriteBitmapBMP(out, frame.Icon, 24);
  WriteBitmapBMP(out, frame.Frame, 32);
  QStringList lines = frame.Info;
  lines << frame.Name << QString::number(frame.TextRect.Left) << QString::number(frame.TextRect.Top)
        << QString::number(frame.TextRect.Right) << QString::number(frame.TextRect.Bottom);
  // Every line, the last included, ends with CRLF.
  out.WriteBytes(EncodeCp1251(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
  return out.Bytes();
}

bool WriteFrameFile(const QString& path, const TAlboFrame& frame, int version, QString* error) {
  QByteArray bytes;
  try {
    // Only errors from building the bytes are caught here; save failures arrive through
    // SaveFileAtomic's result.
    bytes = FrameFileBytes(frame, version);
  } catch (const std::exception& e) {
    if (error) *error = QString::fromUtf8(e.what());
    return false;
  }
  return SaveFileAtomic(path, bytes, error);
}
