#include "core/frames/albo_frame.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <new>

#include "core/base/binstream.h"
#include "core/base/file_read.h"
#include "core/base/numeric.h"
#include "core/base/paths.h"
#include "core/base/strconv.h"
#include "core/base/textcodec.h"
#include "core/frames/bmp_stream.h"
#include "core/frames/frame_stream.h"
#include "core/frames/frame_writer.h"
#include "core/frames/frame_draw.h"
#include "core/settings/appconsts.h"

namespace {

constexpr int64_t kMagicBytes = 19 * 2;

// A frame file read piece by piece with pread, never mapped: a file cut short
// or failing while it is read gives an error, never a fault. Its size is taken
// when it is opened; the pieces read are private copies. A named pipe, a
// device or a folder is refused at the open, which never waits.
class TFrameFile {
 public:
  bool Open(const QString& fileName, QString& error) {
    if (!fFile.Open(fileName)) {
      error = fileName + QStringLiteral(": ") + fFile.ErrorString();
      return false;
    }
    fFileName = fileName;
    return true;
  }
  int64_t Size() const { return fFile.Size(); }

  // Makes `bytes` the first `count` bytes of the file (count <= Size()),
  // reading only what it does not hold yet.
  bool ReadHead(int64_t count, QByteArray& bytes, QString& error) {
    if (fFile.ReadHead(count, bytes)) return true;
    error = fFile.SystemError() == 0
                ? QStringLiteral("the frame file %1 ended while it was read (%2 bytes when opened)")
                      .arg(fFileName)
                      .arg(Size())
                : QStringLiteral("cannot read the frame file %1: %2")
                      .arg(fFileName, QString::fromLocal8Bit(std::strerror(fFile.SystemError())));
    return false;
  }

 private:
  TReadFile fFile;
  QString fFileName;
};

// Whether `bytes`, the start of a current-form file, hold its whole head
// (everything up to the face placement), or already show that it is no head
// (a version this program does not know).
bool HoldsHead(const QByteArray& bytes) {
  try {
    TBinReader in(bytes);
    in.Skip(kMagicBytes);
    const int32_t version = in.ReadInt32();
    if (version < kFrameVersionMin || version > kFrameVersionMax) return true;
    if (version > 1) in.Skip(ScanPNG(in).length);
    if (version > 2) in.Skip(ScanPNG(in).length);
    QString name;
    ReadStr(in, name);
    in.Skip(4 * 4);
    if (version >= 4) in.Skip(3 * 8);
    return true;
  } catch (const std::exception&) {
    return false;  // the head goes on past these bytes, or is damaged
  }
}

// The catalogue reads the heads of every frame: the first piece read holds
// the head of most files.
constexpr int64_t kFirstHeadPiece = 128 * 1024;

QString ErrorText(const QString& fileName, const std::exception& e) {
  // Memory running out says nothing about the file.
  if (dynamic_cast<const std::bad_alloc*>(&e))
    return QStringLiteral("not enough memory to read the frame file %1").arg(fileName);
  return QStringLiteral("damaged frame file %1: %2").arg(fileName, QString::fromUtf8(e.what()));
}

int CheckedVersion(TBinReader& in) {
  const int32_t version = in.ReadInt32();
  if (version > kFrameVersionMax) throw EStreamError("the frame file was made by a newer version of the program");
  if (version < kFrameVersionMin) throw EStreamError("unknown frame file version");
  return version;
}

void ReadTextRect(TBinReader& in, TFrameRect& r) {
  r.Left = in.ReadInt32();
  r.Top = in.ReadInt32();
  r.Right = in.ReadInt32();
  r.Bottom = in.ReadInt32();
}

QStringList RestAsLines(const TBinReader& in) {
  const QByteArray rest(reinterpret_cast<const char*>(in.Current()), static_cast<qsizetype>(in.Remaining()));
  return SplitLines(DecodeText(rest));
}

// Colours only, as on a picture without alpha.
void CopyColours(TBitmap32& dst, int width, int height, const TBitmap32& src) {
  dst.SetSize(width, height);
  dst.Clear(0xFFFFFFFF);
  const int w = std::min(width, src.Width()), h = std::min(height, src.Height());
  for (int y = 0; y < h; ++y) {
    const TColor32* s = src.ScanLine(y);
    TColor32* d = dst.ScanLine(y);
    for (int x = 0; x < w; ++x) d[x] = s[x] | 0xFF000000u;
  }
}

}  // namespace

bool HasFrameMagic(const QByteArray& bytes) {
  if (bytes.size() < kMagicBytes) return false;
  TBinReader in(bytes);
  return in.ReadUtf16(19) == kFrameMagic;
}

void TAlboFrame::Assign(const TAlboFrame& source) {
  if (&source == this) return;
  Name = source.Name;
  Tag = source.Tag;
  Info = source.Info;
  Frame = source.Frame;
  MaskBMP = source.MaskBMP;
  Icon = source.Icon;
  IconSmall = source.IconSmall;
  IconLarge = source.IconLarge;
  IconSmallBMP = source.IconSmallBMP;
  IconLargeBMP = source.IconLargeBMP;
  TextRect = source.TextRect;
  TextCenterX = source.TextCenterX;
  TextCenterY = source.TextCenterY;
  FileName = source.FileName;
  Window = source.Window;
}

bool TAlboFrame::ReadFromFile(const QString& fileName) {
  TFrameFile file;
  QByteArray bytes;
  try {
    if (!file.Open(fileName, LastError) || !file.ReadHead(file.Size(), bytes, LastError)) return false;
  } catch (const std::bad_alloc& e) {
    LastError = ErrorText(fileName, e);
    return false;
  }
  return ReadFromBytes(bytes, fileName);
}

bool TAlboFrame::ReadFromBytes(const QByteArray& bytes, const QString& fileName) {
  const bool ok = HasFrameMagic(bytes) ? ReadCurrentFormat(bytes, fileName) : ReadLegacyFormat(bytes, fileName);
  if (ok) LastError.clear();
  return ok;
}

bool TAlboFrame::ReadCurrentFormat(const QByteArray& bytes, const QString& fileName) {
  if (!HasFrameMagic(bytes)) {
    LastError = QStringLiteral("not a frame file: ") + fileName;
    return false;
  }
  // Fields the file does not provide keep their values; everything is read
  // into a copy that replaces this frame only when the whole file was read.
  TAlboFrame t;
  t.Tag = Tag;
  t.Icon = Icon;
  try {
    TBinReader in(bytes);
    in.Skip(kMagicBytes);
    const int version = CheckedVersion(in);
    // The stored previews serve only the catalogue; a whole read steps over them.
    if (version > 1) in.Skip(ScanPNG(in).length);
    if (version > 2) in.Skip(ScanPNG(in).length);
    ReadStr(in, t.Name);
    ReadTextRect(in, t.TextRect);
    if (version < 4) {
      t.FaceScale = 1;
      t.FaceShiftX = 0;
      t.FaceShiftY = 0;
    } else {
      t.FaceScale = in.ReadDouble();
      t.FaceShiftX = in.ReadDouble();
      t.FaceShiftY = in.ReadDouble();
    }
    ReadMaskBMP(in, t.MaskBMP);
    ReadJPEGBlock(in, t.Icon);
    bool alphaUsed = false;
    LoadPNGWithAlpha(t.Frame, in, alphaUsed);
    t.Info = RestAsLines(in);
  } catch (const std::exception& e) {
    LastError = ErrorText(fileName, e);
    return false;
  }
  t.FileName = ExtractFileName(fileName);
  t.FullFileName = fileName;
  t.CalcTextCenter();
  t.MakePlainIcons();
  t.Window = FrameWindow(t.Frame, t.MaskBMP);
  *this = std::move(t);
  return true;
}

bool TAlboFrame::ReadLegacyFormat(const QByteArray& bytes, const QString& fileName) {
  TAlboFrame t;
  t.Tag = Tag;
  t.Name = Name;
  t.TextRect = TextRect;
  // The old form stores no face placement: the face fills the frame as it is,
  // whatever frame this object held before (a scale of 0 would collapse the crop).
  t.FaceScale = 1;
  t.FaceShiftX = 0;
  t.FaceShiftY = 0;
  try {
    TBinReader in(bytes);
    ReadMaskBMP(in, t.MaskBMP);
    ReadBitmapBMP(in, t.Icon);
    t.Icon.SetAlpha(255);  // a 24-bit picture
    ReadBitmapBMP(in, t.Frame);
    t.Info = RestAsLines(in);
    if (t.Info.isEmpty()) {
      t.Name = ExtractFileName(fileName);
    } else {
      if (t.Info.size() < 5) throw EStreamError("the text part holds fewer than five lines");
      auto takeInt = [&]() {
        const std::optional<int> v = ParseInt(t.Info.takeLast().trimmed());
        if (!v) throw EStreamError("a caption rectangle value is not a whole number");
        return *v;
      };
      t.TextRect.Bottom = takeInt();
      t.TextRect.Right = takeInt();
      t.TextRect.Top = takeInt();
      t.TextRect.Left = takeInt();
      t.Name = t.Info.takeLast();
    }
  } catch (const std::exception& e) {
    LastError = ErrorText(fileName, e);
    return false;
  }
  if (t.TextRect.Right < t.TextRect.Left) std::swap(t.TextRect.Left, t.TextRect.Right);
  if (t.TextRect.Bottom < t.TextRect.Top) std::swap(t.TextRect.Top, t.TextRect.Bottom);
  t.FileName = ExtractFileName(fileName);
  t.FullFileName = fileName;
  t.CalcTextCenter();
  t.MakePlainIcons();
  t.Window = FrameWindow(t.Frame, t.MaskBMP);
  *this = std::move(t);
  return true;
}

bool TAlboFrame::ReadIconFromFile(const QString& fileName, TBitmap32& dst, TBitmap32& dstMask, double& faceScale,
                                  double& faceX, double& faceY) {
  TFrameFile file;
  if (!file.Open(fileName, LastError)) return false;
  // Only the head is read: a first piece, doubled until the head fits in it
  // or it is the whole file (whose faults the head read then reports).
  QByteArray bytes;
  int64_t count = std::min(file.Size(), kFirstHeadPiece);
  try {
    for (;;) {
      if (!file.ReadHead(count, bytes, LastError)) return false;
      if (count == file.Size() || !HasFrameMagic(bytes) || HoldsHead(bytes)) break;
      count = std::min(file.Size(), count * 2);
    }
  } catch (const std::bad_alloc& e) {
    LastError = ErrorText(fileName, e);
    return false;
  }
  return ReadIconFromBytes(bytes, dst, dstMask, faceScale, faceX, faceY);
}

bool TAlboFrame::ReadIconFromBytes(const QByteArray& bytes, TBitmap32& dst, TBitmap32& dstMask, double& faceScale,
                                   double& faceX, double& faceY) {
  if (!HasFrameMagic(bytes)) {
    LastError = QStringLiteral("not a current-form frame file");
    return false;
  }
  TBitmap32 preview, maskPreview;
  QString name;
  TFrameRect rect;
  double scale = 1, sx = 0, sy = 0;
  int version = 0;
  try {
    TBinReader in(bytes);
    in.Skip(kMagicBytes);
    version = CheckedVersion(in);
    bool alphaUsed = false;
    if (version > 1) LoadPNGWithAlpha(preview, in, alphaUsed);
    if (version > 2) LoadPNGWithAlpha(maskPreview, in, alphaUsed);
    ReadStr(in, name);
    ReadTextRect(in, rect);
    if (version >= 4) {
      scale = in.ReadDouble();
      sx = in.ReadDouble();
      sy = in.ReadDouble();
    }
  } catch (const std::bad_alloc&) {
    LastError = QStringLiteral("not enough memory to read the frame file's head");
    return false;
  } catch (const std::exception& e) {
    LastError = QStringLiteral("damaged frame file head: ") + QString::fromUtf8(e.what());
    return false;
  }
  Name = name;
  TextRect = rect;
  faceScale = scale;
  faceX = sx;
  faceY = sy;
  if (version > 1) dst = std::move(preview);
  if (version > 2) dstMask = std::move(maskPreview);
  LastError.clear();
  return version > 1;
}

void TAlboFrame::CalcTextCenter() {
  TextCenterX = 0;
  TextCenterY = 0;
  if (Frame.Width() > 1)
    TextCenterX = ((double(TextRect.Left) + double(TextRect.Right)) / 2) * 2 / Frame.Width() - 1;
  if (Frame.Height() > 1)
    TextCenterY = ((double(TextRect.Top) + double(TextRect.Bottom)) / 2) * 2 / Frame.Height() - 1;
}

bool TAlboFrame::MakeSmallIcon() {
  const int s = FrameIconSize;
  Frame.Resampler = TResamplerKind::rkLinear;
  IconSmall.SetSize(s, s);
  IconSmall.Clear(0xFFFFFFFF);
  if (!Frame.Empty()) {
    const int x0 = Round((s - double(s) * Frame.Width() / Frame.Height()) / 2);
    StretchDrawAs(IconSmall, QRect(QPoint(x0, 0), QPoint(s - x0 - 1, s - 1)), Frame, Frame.Resampler, Frame.DrawMode);
  }
  CopyColours(IconSmallBMP, FrameIconBMPSize, FrameIconBMPSize, IconSmall);

  if (Frame.Empty()) {
    IconLarge.Delete();
    IconLargeBMP.Delete();
    return false;
  }
  return true;
}

void TAlboFrame::ClearLargeIcon() {
  const int h = FramePreviewHeight;
  const int w = std::max(1, Round(double(h) * Frame.Width() / Frame.Height()));
  IconLarge.SetSize(w, h);
  IconLarge.Clear(0xFFFFFFFF);
}

void TAlboFrame::MakePlainIcons() {
  if (!MakeSmallIcon()) return;
  TBitmap32 copy = Frame;
  MaskToAlpha(copy, MaskBMP);  // a mask that does not fit leaves the picture's own alpha
  ClearLargeIcon();
  StretchDrawAs(IconLarge, IconLarge.BoundsRect(), copy, Frame.Resampler, Frame.DrawMode);
  CopyColours(IconLargeBMP, IconLarge.Width(), IconLarge.Height(), IconLarge);
}

void TAlboFrame::MakeIcons(const TBitmap32& ground) {
  if (!MakeSmallIcon()) return;
  // The frame over the sample portrait, cut by the mask.
  TBitmap32 work(Frame.Width(), Frame.Height());
  if (!ground.Empty())
    StretchDrawAs(work, work.BoundsRect(), ground, TResamplerKind::rkLinear, TDrawMode::dmOpaque);
  Frame.DrawMode = TDrawMode::dmBlend;
  work.Draw(0, 0, Frame);
  MaskToAlpha(work, MaskBMP);

  ClearLargeIcon();
  IconLarge.Resampler = TResamplerKind::rkLinear;
  // Linear rather than nearest: the preview is a strong reduction and must not alias.
  StretchDrawAs(IconLarge, IconLarge.BoundsRect(), work, TResamplerKind::rkLinear, TDrawMode::dmOpaque);
  CopyColours(IconLargeBMP, IconLarge.Width(), IconLarge.Height(), IconLarge);
}

bool TAlboFrame::WriteToFile(const QString& fileName) {
  QString error;
  if (!WriteFrameFile(fileName, *this, kFrameVersionMax, &error)) {
    LastError = error;
    return false;
  }
  LastError.clear();
  return true;
}
