#include "core/document/person.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>

#include "core/base/inifile.h"
#include "core/base/missing_name.h"
#include "core/base/numeric.h"
#include "core/base/paths.h"
#include "core/base/strconv.h"
#include "core/document/icons.h"
#include "core/document/item_records.h"
#include "core/frames/frame_stream.h"
#include "core/image/image_error.h"
#include "core/image/image_file.h"
#include "core/image/jpeg_codec.h"
#include "core/pixel/transform.h"
#include "core/settings/appconsts.h"

namespace {

constexpr int kTextArcLimit = 100;
constexpr int64_t kMaxCachedPhotoPixels = 1000 * 1000;

// A head-area value read from a file: anything that is not a number is "unset".
float SanitizeHead(float v) { return std::isfinite(v) ? v : -1.0f; }

// The scale index that decodes a JPEG photo at >= minScale of its size.
int ScaleIndexOf(const QByteArray& jpeg, double minScale) {
  if (jpeg.isEmpty() || !(minScale < 1.0)) return 0;
  int w = 0, h = 0;
  if (!ReadJPEGSize(jpeg, w, h) || w <= 0 || h <= 0) return 0;
  const double s = std::max(minScale, 0.0);
  return JPEGScaleIndexFor(w, h, static_cast<int>(std::ceil(w * s)), static_cast<int>(std::ceil(h * s)));
}

bool HeadInside(const TFloatRect& r) {
  auto in = [](float v) { return v >= 0 && v <= 1; };
  return in(r.Left) && in(r.Top) && in(r.Right) && in(r.Bottom);
}

bool SameRect(const TFloatRect& a, const TFloatRect& b) {
  return a.Left == b.Left && a.Top == b.Top && a.Right == b.Right && a.Bottom == b.Bottom;
}

}  // namespace

// ---- TalbPerson ----

TalbPerson::TalbPerson(const QString& projectFileName) : ProjectFileName(projectFileName), EFont(DefaultEFont) {}

TalbPerson::TalbPerson(const QString& projectFileName, double widthMm, double heightMm, const QString& root)
    : TalbPerson(projectFileName) {
  fWidth_mm = widthMm;
  fHeight_mm = heightMm;
  aRoot = root;
}

void TalbPerson::SetAngleOfSrcFile(int value) {
  if (value == fAngleOfSrcFile) return;
  value &= 3;  // two's complement: -1 becomes 3, 5 becomes 1
  const int d = value - fAngleOfSrcFile;
  fAngleOfSrcFile = value;
  if (!HeadDefined()) return;
  const TFloatRect h = fHeadRect;
  switch (d) {
    case 1:
    case -3:  // a quarter turn clockwise
      SetHeadRect({1 - h.Bottom, h.Left, 1 - h.Top, h.Right});
      break;
    case 2:
    case -2:
      SetHeadRect({1 - h.Right, 1 - h.Bottom, 1 - h.Left, 1 - h.Top});
      break;
    case 3:
    case -1:
      SetHeadRect({h.Top, 1 - h.Right, h.Bottom, 1 - h.Left});
      break;
    default:
      break;
  }
}

void TalbPerson::SetHeadRect(const TFloatRect& r) {
  if (r.Left != fHeadRect.Left || r.Top != fHeadRect.Top || r.Right != fHeadRect.Right ||
      r.Bottom != fHeadRect.Bottom) {
    fHeadRect = r;
  }
}

bool TalbPerson::HeadDefined() const { return HeadInside(fHeadRect); }

void TalbPerson::SetMmSize(double widthMm, double heightMm) {
  fWidth_mm = widthMm;
  fHeight_mm = heightMm;
}

void TalbPerson::SetFileFrame(const QString& fileName, double textCntX, double textCntY) {
  FileFrame = fileName;
  TextCenterX = textCntX;
  TextCenterY = textCntY;
}

QString TalbPerson::Caption() const { return Scribe.isEmpty() ? FileName : Scribe.first(); }

QString TalbPerson::PhotoPath() const {
  // The name comes from a file: it may only name a file of the picture folder,
  // found whatever the case of its letters.
  const QString bare = SafeBareName(FileName);
  if (bare.isEmpty()) return JoinPath(aRoot, QStringLiteral("?"));  // makes the loader fail cleanly
  const QString found = FindFileNoCase(aRoot, bare);
  return found.isEmpty() ? JoinPath(aRoot, bare) : found;
}

QString TalbPerson::MissingPhotoFile() const {
  if (!JPEGBuf.isEmpty() || SafeBareName(FileName).isEmpty()) return QString();
  const QString path = PhotoPath();
  return NameGone(path) ? path : QString();
}

int TalbPerson::ScaleIndexFor(double minScale) const { return ScaleIndexOf(JPEGBuf, minScale); }

bool TalbPerson::GetBitmap(TBitmap32& dst) {
  double sx = 1, sy = 1;
  return GetBitmapAtLeast(dst, 1.0, sx, sy);
}

bool TalbPerson::GetBitmapAtLeast(TBitmap32& dst, double minScale, double& scaleX, double& scaleY,
                                  int rowsNeeded) {
  // All columns: the area is clipped to the photo.
  const QRect rows = rowsNeeded > 0 ? QRect(0, 0, std::numeric_limits<int>::max(), rowsNeeded) : QRect();
  return GetBitmapAtLeast(dst, minScale, scaleX, scaleY, rows);
}

bool TalbPerson::GetBitmapAtLeast(TBitmap32& dst, double minScale, double& scaleX, double& scaleY,
                                  const QRect& areaNeeded) {
  scaleX = scaleY = 1.0;
  const int turns = fAngleOfSrcFile & 3;
  // The decode as the file stores it (unturned): `stored` is either `photo`
  // or the kept decode, of whose pixels only `have` are those of the whole
  // decode (the others zero); its whole height is `storedHeight`, from which
  // it may hold only the top rows.
  TBitmap32 photo;
  const TBitmap32* stored = &photo;
  QRect have;
  int storedHeight = 0;
  int fullW = 0, fullH = 0;  // the stored photo's full size
  if (!JPEGBuf.isEmpty()) {
    const int index = ScaleIndexFor(minScale);
    const bool sized = index > 0 && ReadJPEGSize(JPEGBuf, fullW, fullH) && fullW > 0 && fullH > 0;
    int scaledW = 0, scaledH = 0;
    if (sized) JPEGScaledSize(fullW, fullH, index, scaledW, scaledH);
    // Of a photo reduced by the decoder only the area asked for (one pixel
    // more on each side against rounding) is decoded. The area is one of the
    // photo as it is shown, turned: its part of the reduced photo so turned
    // is found first, then where that lies in the stored photo, pixel for
    // pixel, so that the turned decode of it is that of the whole decode.
    QRect wanted = sized ? QRect(0, 0, scaledW, scaledH) : QRect();
    if (sized && !areaNeeded.isEmpty()) {
      const bool across = turns & 1;
      const int shownW = across ? scaledH : scaledW, shownH = across ? scaledW : scaledH;
      const QRect a = areaNeeded.normalized();
      const double kx = double(shownW) / (across ? fullH : fullW), ky = double(shownH) / (across ? fullW : fullH);
      const double l = std::floor(double(a.left()) * kx) - 1, t = std::floor(double(a.top()) * ky) - 1;
      const double r = std::ceil((double(a.left()) + a.width()) * kx) + 1;
      const double b = std::ceil((double(a.top()) + a.height()) * ky) + 1;
      const int il = static_cast<int>(std::clamp(l, 0.0, double(shownW)));
      const int it = static_cast<int>(std::clamp(t, 0.0, double(shownH)));
      const int ir = static_cast<int>(std::clamp(r, 0.0, double(shownW)));
      const int ib = static_cast<int>(std::clamp(b, 0.0, double(shownH)));
      if (ir > il && ib > it) wanted = TurnedRect(QRect(il, it, ir - il, ib - it), 4 - turns, shownW, shownH);
    }
    // The kept decode and its area are those of the stored photo, as `wanted` is.
    if (index > 0 && index == fCacheIndex && fCacheSource.constData() == JPEGBuf.constData() &&
        fCacheSource.size() == JPEGBuf.size() && !fCachePhoto.Empty() &&
        (sized ? fCacheArea.contains(wanted) : fCacheArea == QRect(0, 0, fCachePhoto.Width(), fCacheHeight))) {
      // Turned, it is read where it is kept; upright, dst gets a copy.
      if (turns != 0) {
        stored = &fCachePhoto;
      } else {
        photo = fCachePhoto;
      }
      have = fCacheArea;
      storedHeight = fCacheHeight;
    } else {
      if (sized && wanted != QRect(0, 0, scaledW, scaledH)) {
        storedHeight = DecodeJPEGStreamRegion(photo, JPEGBuf, index, wanted, have);
      } else {
        DecodeJPEGStream(photo, JPEGBuf, index);
        storedHeight = photo.Height();
        have = QRect(0, 0, photo.Width(), photo.Height());
      }
      // Only reduced decodes are kept (the screen's): full-size photos are
      // too large to hold for every person.
      if (index > 0 && int64_t(photo.Width()) * photo.Height() <= kMaxCachedPhotoPixels) {
        fCacheSource = JPEGBuf;
        fCacheIndex = index;
        fCachePhoto = photo;
        fCacheHeight = storedHeight;
        fCacheArea = have;
      }
    }
    if (!sized) {
      fullW = stored->Width();
      fullH = storedHeight;
    }
  } else {
    LoadImageFile(PhotoPath(), photo, 0);
    fullW = photo.Width();
    fullH = photo.Height();
    storedHeight = photo.Height();
    have = QRect(0, 0, photo.Width(), photo.Height());
  }
  if (stored->Empty()) {
    BitmapWidth = BitmapHeight = 0;
    return false;
  }
  // The scales are those of the whole decode, whatever part of it is held.
  if (fullW > 0 && fullH > 0) {
    scaleX = double(stored->Width()) / fullW;
    scaleY = double(storedHeight) / fullH;
  }
  if (turns != 0) {
    photo = TurnedPart(*stored, have, turns, stored->Width(), storedHeight);
    if (turns & 1) {
      std::swap(fullW, fullH);
      std::swap(scaleX, scaleY);
    }
  }
  BitmapWidth = fullW;
  BitmapHeight = fullH;
  // dst keeps the draw settings its caller gave it.
  photo.DrawMode = dst.DrawMode;
  photo.MasterAlpha = dst.MasterAlpha;
  photo.Resampler = dst.Resampler;
  dst = std::move(photo);
  return true;
}

QSize TalbPerson::PhotoSize() {
  int w = 0, h = 0;
  if (!JPEGBuf.isEmpty()) {
    if (!ReadJPEGSize(JPEGBuf, w, h)) w = h = 0;
  } else {
    // Opened as every picture file is, so that a named pipe under the
    // photo's name is refused at once instead of holding the reader.
    QFile file;
    try {
      OpenImageFile(PhotoPath(), file);
      const QSize s = QImageReader(&file).size();
      w = s.width();
      h = s.height();
    } catch (const EImageError&) {
      return QSize();
    }
  }
  if (w > 0 && h > 0) {
    if (fAngleOfSrcFile & 1) std::swap(w, h);
    return QSize(w, h);
  }
  // A header that does not tell it: the photo itself.
  try {
    TBitmap32 photo;
    if (GetBitmap(photo) && !photo.Empty()) return QSize(BitmapWidth, BitmapHeight);
  } catch (const std::exception&) {
    // No photo: no size.
  }
  return QSize();
}

const TBitmap32& TalbPerson::BlankIconSmall() {
  static const TBitmap32 blank(IconSmallSize, IconSmallSize);
  return blank;
}

const TBitmap32& TalbPerson::BlankIconLarge() {
  static const TBitmap32 blank(IconLargeSize, IconLargeSize);
  return blank;
}

const TBitmap32& TalbPerson::IconSmall() const { return fIconSmall.Empty() ? BlankIconSmall() : fIconSmall; }

const TBitmap32& TalbPerson::IconLarge() const { return fIconLarge.Empty() ? BlankIconLarge() : fIconLarge; }

void TalbPerson::SetIcons(TBitmap32 small, TBitmap32 large) {
  fIconsPending = false;
  fIconSmall = std::move(small);
  fIconLarge = std::move(large);
}

void TalbPerson::IconsFromBMP(const TBitmap32& src) {
  if (src.Empty()) return;
  fIconsPending = false;
  MakeRoundIcon(src, fIconSmall, IconSmallSize, fHeadRect);
  MakeRoundIcon(src, fIconLarge, IconLargeSize, fHeadRect);
}

void TalbPerson::ReloadIcons() {
  TPersonIcons icons = MakeIcons(IconSource());
  if (fIconsPending && icons.Outcome == TPersonIcons::TOutcome::Failed) {
    BitmapWidth = fSizeBeforeDefer[0];
    BitmapHeight = fSizeBeforeDefer[1];
  }
  fIconsPending = false;
  TakeIcons(std::move(icons));
}

void TalbPerson::DeferIcons() {
  if (JPEGBuf.isEmpty()) {
    ReloadIcons();
    return;
  }
  fIconsPending = true;
  fSizeBeforeDefer[0] = BitmapWidth;
  fSizeBeforeDefer[1] = BitmapHeight;
  // Drawing needs the photo's size before its icons are made; a header that
  // does not tell it leaves the size to the first decode.
  int w = 0, h = 0;
  if (ReadJPEGSize(JPEGBuf, w, h) && w > 0 && h > 0) {
    if (fAngleOfSrcFile & 1) std::swap(w, h);
    BitmapWidth = w;
    BitmapHeight = h;
  }
}

void TalbPerson::EnsureIcons() {
  if (fIconsPending) ReloadIcons();
}

TPersonIconSource TalbPerson::IconSource() const {
  TPersonIconSource s;
  s.Jpeg = JPEGBuf;
  if (JPEGBuf.isEmpty()) s.Path = PhotoPath();
  s.Angle = fAngleOfSrcFile;
  s.Head = fHeadRect;
  return s;
}

TPersonIcons TalbPerson::MakeIcons(const TPersonIconSource& source) {
  TPersonIcons r;
  try {
    // The icon shows a square around the head a third larger on each side;
    // the photo is decoded only as finely as the large icon needs.
    double minScale = 1.0;
    int w = 0, h = 0;
    const QByteArray& jpeg = source.Jpeg;
    if (!jpeg.isEmpty() && ReadJPEGSize(jpeg, w, h) && w > 0 && h > 0) {
      double side = std::min(w, h);
      if (HeadInside(source.Head)) {
        const TFloatRect& head = source.Head;
        const double hw = std::abs(head.Right - head.Left) * ((source.Angle & 1) ? h : w);
        const double hh = std::abs(head.Bottom - head.Top) * ((source.Angle & 1) ? w : h);
        side = std::min(side, std::max(hw, hh) * 5.0 / 3.0);
      }
      minScale = side > 0 ? IconLargeSize / side : 1.0;
    }
    TBitmap32 photo;
    int fullW = 0, fullH = 0;
    if (!jpeg.isEmpty()) {
      const int index = ScaleIndexOf(jpeg, minScale);
      DecodeJPEGStream(photo, jpeg, index);
      // Only reduced decodes are worth keeping (the screen's): full-size
      // photos are too large to hold for every person.
      if (index > 0 && int64_t(photo.Width()) * photo.Height() <= kMaxCachedPhotoPixels) {
        r.DecodeIndex = index;
        r.Decode = photo;
      }
      if (index == 0 || !ReadJPEGSize(jpeg, fullW, fullH)) {
        fullW = photo.Width();
        fullH = photo.Height();
      }
    } else {
      LoadImageFile(source.Path, photo, 0);
      fullW = photo.Width();
      fullH = photo.Height();
    }
    if (photo.Empty()) {
      r.Outcome = TPersonIcons::TOutcome::NoPhoto;
      return r;
    }
    TurnQuarters(photo, source.Angle);
    if (source.Angle & 1) std::swap(fullW, fullH);
    r.FullWidth = fullW;
    r.FullHeight = fullH;
    MakeRoundIcon(photo, r.Small, IconSmallSize, source.Head);
    MakeRoundIcon(photo, r.Large, IconLargeSize, source.Head);
    r.Outcome = TPersonIcons::TOutcome::Made;
  } catch (const std::exception&) {
    // A photo that cannot be decoded or found keeps the icons it had; whoever
    // asked (reading a project, adding a photo) goes on. A decode already
    // made is still worth keeping.
    r.Outcome = TPersonIcons::TOutcome::Failed;
    r.Small.Delete();
    r.Large.Delete();
  }
  return r;
}

void TalbPerson::TakeIcons(TPersonIcons&& icons) {
  if (icons.DecodeIndex > 0 && !JPEGBuf.isEmpty()) {
    fCacheSource = JPEGBuf;
    fCacheIndex = icons.DecodeIndex;
    fCachePhoto = std::move(icons.Decode);
    fCacheHeight = fCachePhoto.Height();
    fCacheArea = QRect(0, 0, fCachePhoto.Width(), fCachePhoto.Height());
  }
  switch (icons.Outcome) {
    case TPersonIcons::TOutcome::Made:
      // Written only when they differ: drawing on other threads may read them.
      if (BitmapWidth != icons.FullWidth) BitmapWidth = icons.FullWidth;
      if (BitmapHeight != icons.FullHeight) BitmapHeight = icons.FullHeight;
      fIconSmall = std::move(icons.Small);
      fIconLarge = std::move(icons.Large);
      break;
    case TPersonIcons::TOutcome::NoPhoto:
      BitmapWidth = BitmapHeight = 0;
      break;
    case TPersonIcons::TOutcome::Failed:
      break;
  }
}

bool TalbPerson::AdoptIcons(const TPersonIconSource& source, TPersonIcons&& icons) {
  if (!fIconsPending || source.Jpeg.isEmpty() || JPEGBuf.constData() != source.Jpeg.constData() ||
      JPEGBuf.size() != source.Jpeg.size())
    return false;
  if (source.Angle != fAngleOfSrcFile || !SameRect(source.Head, fHeadRect)) {
    ReloadIcons();
    return true;
  }
  fIconsPending = false;
  if (icons.Outcome == TPersonIcons::TOutcome::Failed) {
    BitmapWidth = fSizeBeforeDefer[0];
    BitmapHeight = fSizeBeforeDefer[1];
  }
  TakeIcons(std::move(icons));
  return true;
}

void TalbPerson::ReplacePhoto(const TBitmap32& src) {
  QByteArray jpeg;
  EncodeJPEGStream(src, jpeg, kPhotoQuality, kPhotoDpi);
  JPEGBuf = std::move(jpeg);
  fCacheSource.clear();  // let the old photo's bytes go
  fCacheIndex = -1;
  fCachePhoto.Delete();
  fCacheHeight = 0;
  fCacheArea = QRect();
  BitmapWidth = src.Width();
  BitmapHeight = src.Height();
  // The new picture is the photo as it was shown, already turned: the head
  // area is in its coordinates, so it must not be turned back.
  fAngleOfSrcFile = 0;
  IconsFromBMP(src);
}

TIntRect TalbPerson::GetFrameRect(int canvasW, int canvasH, TFloatPoint& centre, double scl) const {
  centre = CanvasCentre(X, Y, canvasW, canvasH);
  return BoxRect(centre, static_cast<float>(ReadyWithText.Width() / 2.0 * scl),
                 static_cast<float>(ReadyWithText.Height() / 2.0 * scl));
}

void TalbPerson::GetFrameCoordsO2A(TFloatPoint& lt, TFloatPoint& lb, TFloatPoint& rt, TFloatPoint& rb, int canvasW,
                                   int canvasH, int angle, double scl) const {
  BoxCorners(CanvasCentre(X, Y, canvasW, canvasH), static_cast<float>(ReadyWithText.Width() / 2.0 * scl),
             static_cast<float>(ReadyWithText.Height() / 2.0 * scl), angle, lt, lb, rt, rb);
}

void TalbPerson::GetFrameCoords(TFloatPoint& lt, TFloatPoint& lb, TFloatPoint& rt, TFloatPoint& rb, int canvasW,
                                int canvasH, double scl) const {
  GetFrameCoordsO2A(lt, lb, rt, rb, canvasW, canvasH, Angle(), scl);
}

void TalbPerson::WriteToFStream(TBinWriter& out, int ver) const {
  WriteJPEGBufToFStream(out);
  WriteRecordAfterPhoto(out, ver);
}

void TalbPerson::WriteRecordAfterPhoto(TBinWriter& out, int ver) const {
  WriteItemPart(out);
  WriteStr(out, FileName);
  WriteStr(out, FileFrame);
  out.WriteBool(isDefFileFrame);
  WriteStrings(out, Scribe);
  out.WriteUInt8(static_cast<uint8_t>(fAngleOfSrcFile));
  out.WriteInt32(Number);
  out.WriteInt32(fLevel);
  out.WriteDouble(autoX);
  out.WriteDouble(autoY);
  WriteEFont(out, EFont, ver);
  out.WriteInt32(FrameLeftTop.x());
  out.WriteInt32(FrameLeftTop.y());
  out.WriteInt32(FrameRightBottom.x());
  out.WriteInt32(FrameRightBottom.y());
  out.WriteInt32(TextAngle);
  out.WriteInt32(TextArc);
  out.WriteInt32(RCorr());
  out.WriteInt32(GCorr());
  out.WriteInt32(BCorr());
  out.WriteInt32(Bright());
  out.WriteSingle(fHeadRect.Left);
  out.WriteSingle(fHeadRect.Top);
  out.WriteSingle(fHeadRect.Right);
  out.WriteSingle(fHeadRect.Bottom);
  out.WriteDouble(TextCenterX);
  out.WriteDouble(TextCenterY);
  if (ver >= 5) out.WriteDouble(Scale);
}

void TalbPerson::ReadFromFStream(TBinReader& in, int ver) { ReadRecordAfterPhoto(in, ver, ReadJPEGBytes(in)); }

void TalbPerson::ReadRecordAfterPhoto(TBinReader& in, int ver, QByteArray jpeg, bool deferIcons) {
  // Everything is read before anything changes, so a damaged record leaves
  // the person as it was.
  const TItemPart part = ReadItemPart(in);
  const QString fileName = ReadStr(in);
  const QString fileFrame = ReadStr(in);
  const bool isDef = in.ReadBool();
  QStringList scribe;
  ReadStrings(in, scribe);
  const uint8_t angleOfSrc = in.ReadUInt8();
  const int32_t number = in.ReadInt32();
  const int32_t level = in.ReadInt32();
  const double ax = in.ReadDouble();
  const double ay = in.ReadDouble();
  const TEFont font = ReadEFont(in, ver);
  QPoint lt, rb;
  lt.setX(in.ReadInt32());
  lt.setY(in.ReadInt32());
  rb.setX(in.ReadInt32());
  rb.setY(in.ReadInt32());
  const int32_t textAngle = in.ReadInt32();
  const int32_t textArc = in.ReadInt32();
  int32_t corr[4];
  for (int32_t& c : corr) c = in.ReadInt32();
  TFloatRect head;
  head.Left = SanitizeHead(in.ReadSingle());
  head.Top = SanitizeHead(in.ReadSingle());
  head.Right = SanitizeHead(in.ReadSingle());
  head.Bottom = SanitizeHead(in.ReadSingle());
  const double tcx = in.ReadDouble();
  const double tcy = in.ReadDouble();
  double scale = 0;
  if (ver >= 5) scale = in.ReadDouble();

  JPEGBuf = std::move(jpeg);
  AssignItemPart(part);
  FileName = fileName;
  FileFrame = fileFrame;
  isDefFileFrame = isDef;
  Scribe.append(scribe);
  fAngleOfSrcFile = angleOfSrc & 3;  // stored as read: the head area belongs to it already
  Number = number;
  SetLevel(level);
  autoX = SanitizeCoord(ax);
  autoY = SanitizeCoord(ay);
  EFont = font;
  FitCropProportion(lt, rb);
  FrameLeftTop = lt;
  FrameRightBottom = rb;
  TextAngle = NormalizeItemAngle(textAngle);
  TextArc = std::clamp(textArc, -kTextArcLimit, kTextArcLimit);
  SetRGBBright(corr[0], corr[1], corr[2], corr[3]);
  fHeadRect = head;
  TextCenterX = std::isfinite(tcx) ? tcx : 0.0;
  TextCenterY = std::isfinite(tcy) ? tcy : 0.0;
  // Files before version 5 hold no scale; nonsense values mean the plain size.
  Scale = (std::isfinite(scale) && scale > 0) ? scale : 1.0;
  if (deferIcons)
    DeferIcons();
  else
    ReloadIcons();
}

void TalbPerson::ReadFromIniFile(const TIniFile& ini, const QString& s) {
  auto str = [&](const char* key, const QString& def) { return ini.ReadString(s, QString::fromLatin1(key), def); };
  auto integer = [&](const char* key, int def) { return ini.ReadInteger(s, QString::fromLatin1(key), def); };
  auto floatText = [&](const char* key, double& target, const char* def) {
    if (auto v = ParseFloat(str(key, QString::fromLatin1(def)))) target = *v;
  };

  ReadItemPartIni(ini, s);
  FileName = str("FileName", QString());
  FileFrame = str("FileFrame", QStringLiteral("default.alf"));
  isDefFileFrame = ini.ReadBool(s, QStringLiteral("DefFileFrame"), true);
  // A count beyond the keys of the section cannot name stored lines.
  const int count = std::min(integer("ScribeCount", 0), static_cast<int>(ini.ReadSection(s).size()));
  for (int j = 0; j < count; ++j) Scribe.append(ini.ReadString(s, QStringLiteral("S%1").arg(j), QString()));
  fAngleOfSrcFile = integer("AngleOfSrcFile", 0) & 3;
  Number = integer("Number", -1);
  SetLevel(integer("Level", 1));
  floatText("AutoX", autoX, "-1");
  floatText("AutoY", autoY, "-1");
  if (std::abs(X - autoX) < 0.000001) X = autoX;
  if (std::abs(Y - autoY) < 0.000001) Y = autoY;
  EFont = ReadEFontIni(ini, s);
  FrameLeftTop = QPoint(integer("FLTX", 0), integer("FLTY", 0));
  FrameRightBottom = QPoint(integer("FRBX", 0), integer("FRBY", 0));
  TextAngle = NormalizeItemAngle(integer("TxtA", 0));
  TextArc = std::clamp(integer("TxtArc", 0), -kTextArcLimit, kTextArcLimit);
  SetRGBBright(integer("RLut", 0), integer("GLut", 0), integer("BLut", 0), integer("Bright", 0));
  TFloatRect head = fHeadRect;
  head.Top = SanitizeHead(static_cast<float>(ini.ReadFloat(s, QStringLiteral("HeadTop"), head.Top)));
  head.Bottom = SanitizeHead(static_cast<float>(ini.ReadFloat(s, QStringLiteral("HeadBottom"), head.Bottom)));
  head.Left = SanitizeHead(static_cast<float>(ini.ReadFloat(s, QStringLiteral("HeadLeft"), head.Left)));
  head.Right = SanitizeHead(static_cast<float>(ini.ReadFloat(s, QStringLiteral("HeadRight"), head.Right)));
  SetHeadRect(head);
  floatText("TX", TextCenterX, "0");
  floatText("TY", TextCenterY, "0");
  // The icons are cut around the head, so they come after it.
  ReloadIcons();
}

// ---- Crop refit ----


// ---- TalbPersonList ----

TalbPersonList::TalbPersonList(const QString& projectFileName) : fProjectFileName(projectFileName) {}

void TalbPersonList::SetRoot(const QString& value) {
  const QString v = IncludeTrailingSlash(NormalizeSeparators(value));
  if (v != fRoot) fRoot = v;
}

void TalbPersonList::SetProjectFileName(const QString& value) {
  if (value == fProjectFileName) return;
  fProjectFileName = value;
  for (const auto& p : *this) p->ProjectFileName = value;
}

int TalbPersonList::CountLevel(int level) const {
  return static_cast<int>(std::count_if(begin(), end(), [&](const auto& p) { return p->Level() == level; }));
}

QString TalbPersonList::NewPhotoName(const QString& ext) const {
  int64_t n = int64_t(MaxNumber()) + 1;
  for (;;) {
    const QString name = QStringLiteral("%1").arg(n, 8, 10, QLatin1Char('0')) + ext;
    if (fRoot.isEmpty() || FindFileNoCase(fRoot, name).isEmpty()) return name;
    ++n;
  }
}

int TalbPersonList::AddFile(const QString& fileName, int level) {
  TBitmap32 picture;
  if (!LoadImageFile(fileName, picture, 0) || picture.Empty()) return -1;
  QByteArray jpeg;
  EncodeJPEGStream(picture, jpeg, kPhotoQuality, kPhotoDpi);
  const int index = AddEncoded(fileName, level, std::move(jpeg), picture.Width(), picture.Height());
  if (TalbPerson* p = Get(index)) p->IconsFromBMP(picture);
  return index;
}

int TalbPersonList::AddEncoded(const QString& fileName, int level, QByteArray jpeg, int width, int height) {
  if (jpeg.isEmpty() || width <= 0 || height <= 0) return -1;
  const QString name = NewPhotoName(ExtractFileExt(fileName));
  double w = fFrameWidth, h = fFrameHeight;
  // A new photo is drawn at the size of the others of its level.
  double ow = 0, oh = 0;
  if (fOwner && fOwner->LevelFrameSize(level <= 0 ? 0 : 1, ow, oh) && ow > 0 && oh > 0) {
    w = ow;
    h = oh;
  }
  auto person = std::make_unique<TalbPerson>(fProjectFileName, w, h, fRoot);
  person->SetLevel(level);
  person->JPEGBuf = std::move(jpeg);
  person->BitmapWidth = width;
  person->BitmapHeight = height;
  person->FileName = name;
  person->Number = NextNumber();

  // Levels outside 0..1 are clamped first, so a teacher always lands among
  // the teachers.
  if (person->Level() != 0) return Add(std::move(person));
  Insert(CountLevel(0), std::move(person));
  return CountLevel(0) - 1;
}

void TalbPersonList::ReplaceFile(int index, const TBitmap32& src) {
  if (TalbPerson* p = Get(index)) p->ReplacePhoto(src);
}
