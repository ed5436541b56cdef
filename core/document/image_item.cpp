/*
 * Loads, sizes, places and stores a graphic layer. Whenever a picture is taken in, from a file or
 * a project record, both letterboxed icons are rebuilt from OrigBMP. Geometry starts from the
 * centre X, Y and the Width and Height in page units, mapped to canvas pixels and turned by
 * Angle().
 */
#include "core/document/image_item.h"

#include <algorithm>
#include <cmath>

#include "core/base/inifile.h"
#include "core/base/paths.h"
#include "core/base/strconv.h"
#include "core/document/icons.h"
#include "core/document/item_records.h"
#include "core/frames/frame_stream.h"
#include "core/image/image_file.h"
#include "core/settings/appconsts.h"

namespace {
// A non-finite size read from a file becomes 0, so no NaN or infinity reaches the geometry.
double SanitizeSize(double v) { return std::isfinite(v) ? v : 0.0; }
}  // namespace

// Icons get their standard sizes at once, before any picture is loaded.
TalbImage::TalbImage() {
  IconSmall.SetSize(IconSmallSize, IconSmallSize);
  IconLarge.SetSize(IconLargeSize, IconLargeSize);
}

TalbImage::TalbImage(const QString& root) : TalbImage() { aRoot = root; }

bool TalbImage::GetBitmap(TBitmap32& dst) {
  dst = OrigBMP;
  return true;
}

void TalbImage::LoadPict(const QString& fname) {
  FileName = fname;
  const QString bare = SafeBareName(FileName);
  // Only the bare name is looked up, case-insensitively, in aRoot; without a match the plain
  // joined path is tried, with "?" for an empty name.
  QString path = bare.isEmpty() ? QString() : FindFileNoCase(aRoot, bare);
  if (path.isEmpty()) path = JoinPath(aRoot, bare.isEmpty() ? QStringLiteral("?") : bare);
  TBitmap32 picture;
  // A failed or empty load keeps the previous picture and icons, though FileName has already
  // changed.
  if (LoadImageFile(path, picture, 0) && !picture.Empty()) {
    OrigBMP = std::move(picture);
    ReloadIcons();
  }
}

void TalbImage::ReloadIcons() {
  MakeFitIcon(OrigBMP, IconSmall, IconSmallSize, IconSmallSize);
  MakeFitIcon(OrigBMP, IconLarge, IconLargeSize, IconLargeSize);
}

TFloatRect TalbImage::Bounds() const {
  // Top takes the larger y, Y + Height / 2: a layer at Y = 0 of Height 1 spans y from -0.5 to 0.5.
  return {static_cast<float>(X - Width / 2), static_cast<float>(Y + Height / 2), static_cast<float>(X + Width / 2),
          static_cast<float>(Y - Height / 2)};
}

TFloatRect TalbImage::GetLocation(int canvasWidth, int canvasHeight) const {
  const TFloatRect b = Bounds();
  const TFloatPoint lt = CanvasCentre(b.Left, b.Top, canvasWidth, canvasHeight);
  const TFloatPoint rb = CanvasCentre(b.Right, b.Bottom, canvasWidth, canvasHeight);
  const TFloatPoint c{(lt.X + rb.X) / 2, (lt.Y + rb.Y) / 2};
  TFloatPoint p[4] = {lt, {lt.X, rb.Y}, {rb.X, lt.Y}, rb};
  RotatePoints(p, 4, Angle(), c);
  TFloatRect r{p[0].X, p[0].Y, p[0].X, p[0].Y};
  for (const TFloatPoint& q : p) {
    r.Left = std::min(r.Left, q.X);
    r.Top = std::min(r.Top, q.Y);
    r.Right = std::max(r.Right, q.X);
    r.Bottom = std::max(r.Bottom, q.Y);
  }
  return r;
}

TIntRect TalbImage::GetFrameRect(int canvasW, int canvasH, TFloatPoint& centre) const {
  centre = CanvasCentre(X, Y, canvasW, canvasH);
  // Half extents in pixels: on a 1000-pixel-wide canvas a layer of Width 1 gets 250 each side of
  // its centre.
  return BoxRect(centre, static_cast<float>(canvasW / 2.0 * Width / 2), static_cast<float>(canvasH / 2.0 * Height / 2));
}

void TalbImage::GetFrameCoords(TFloatPoint& lt, TFloatPoint& lb, TFloatPoint& rt, TFloatPoint& rb, int canvasW,
                               int canvasH) const {
  BoxCorners(CanvasCentre(X, Y, canvasW, canvasH), static_cast<float>(canvasW / 2.0 * Width / 2),
             static_cast<float>(canvasH / 2.0 * Height / 2), Angle(), lt, lb, rt, rb);
}

void TalbImage::WriteToFStream(TBinWriter& out, int ver) const {
  WriteRecordBeforePicture(out, ver);
  WriteBMPImage(out, OrigBMP);
}

void TalbImage::WriteRecordBeforePicture(TBinWriter& out, int) const {
  WriteItemPart(out);
  WriteStr(out, FileName);
  out.WriteInt32(Number);
  out.WriteDouble(Width);
  out.WriteDouble(Height);
  out.WriteInt32(RCorr());
  out.WriteInt32(GCorr());
  out.WriteInt32(BCorr());
  out.WriteInt32(Bright());
}

void TalbImage::ReadFromFStream(TBinReader& in, int) {
  // Everything is read into locals first, so the layer is changed only after the whole record,
  // picture included, has been read.
  const TItemPart part = ReadItemPart(in);
  const QString fileName = ReadStr(in);
  const int32_t number = in.ReadInt32();
  const double w = in.ReadDouble();
  const double h = in.ReadDouble();
  int32_t corr[4];
  // Red, green, blue and brightness, in the order the writer puts them.
  for (int32_t& c : corr) c = in.ReadInt32();
  TBitmap32 picture;
  ReadBMPImage(in, picture);

  AssignItemPart(part);
  FileName = fileName;
  Number = number;
  Width = SanitizeSize(w);
  Height = SanitizeSize(h);
  SetRGBBright(corr[0], corr[1], corr[2], corr[3]);
  OrigBMP = std::move(picture);
  // The layer list shows the icons; nothing else makes them for a graphic read
  // from a file.
  ReloadIcons();
}

void TalbImage::ReadFromIniFile(const TIniFile& ini, const QString& s) {
  // A missing key parses as -1; text that does not parse leaves the field as it was.
  auto floatText = [&](const char* key, double& target) {
    if (auto v = ParseFloat(ini.ReadString(s, QString::fromLatin1(key), QStringLiteral("-1")))) target = *v;
  };
  ReadItemPartIni(ini, s);
  const QString fileName = ini.ReadString(s, QStringLiteral("FileName"), QString());
  Number = ini.ReadInteger(s, QStringLiteral("Number"), -1);
  floatText("Width", Width);
  floatText("Height", Height);
  // The corrections come before the picture: a picture that cannot be loaded
  // throws, and the layer it leaves behind still has every stored value.
  SetRGBBright(ini.ReadInteger(s, QStringLiteral("RLut"), 0), ini.ReadInteger(s, QStringLiteral("GLut"), 0),
               ini.ReadInteger(s, QStringLiteral("BLut"), 0), ini.ReadInteger(s, QStringLiteral("Bright"), 0));
  LoadPict(fileName);
  ReloadIcons();
}

// ---- TalbImageList ----

void TalbImageList::SetRoot(const QString& value) {
  const QString v = IncludeTrailingSlash(NormalizeSeparators(value));
  if (v != fRoot) fRoot = v;
}

bool TalbImageList::AddFile(const QString& fileName, int pageWidth, int pageHeight) {
  auto g = std::make_unique<TalbImage>();
  // The picture is loaded straight into the new layer; on failure it is dropped and the list stays
  // as it was.
  if (!LoadImageFile(fileName, g->OrigBMP, 0) || g->OrigBMP.Empty()) return false;
  g->FileName = ExtractFileName(fileName);
  // A page of no size would give no finite layer size.
  g->SetSize(double(g->OrigBMP.Width()) / std::max(pageWidth, 1), double(g->OrigBMP.Height()) / std::max(pageHeight, 1));
  g->ReloadIcons();
  g->Number = NextNumber();
  Add(std::move(g));
  return true;
}

void TalbImageList::SetAllSized(bool value) {
  for (const auto& g : *this) g->Sized = value;
}
