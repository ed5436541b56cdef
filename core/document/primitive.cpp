/*
 * Geometry helpers for items on a canvas, colour-correction lookup tables, and TalbPrimitive's
 * shared part (position, transparency, angle) plus its JPEG buffer, read and written in binary
 * streams and INI files. ReadItemPart and WriteItemPart must keep the same field order, and every
 * path that sets the angle goes through SetAngle.
 */
#include "core/document/primitive.h"

#include <cmath>

#include "core/base/inifile.h"
#include "core/base/numeric.h"
#include "core/base/strconv.h"
#include "core/document/item_records.h"
#include "core/image/jpeg_codec.h"

// Turns points by `angle` degrees about `centre`, in doubles. With y pointing down, angle 90 moves
// a point one unit right of centre to one unit above it. Any multiple of 360, including 0, leaves
// the points untouched.
void RotatePoints(TFloatPoint* points, int count, int angle, TFloatPoint centre) {
  if (angle % 360 == 0) return;
  const double a = angle * M_PI / 180.0;
  const double c = std::cos(a), s = std::sin(a);
  for (int i = 0; i < count; ++i) {
    const double dx = double(points[i].X) - centre.X;
    const double dy = double(points[i].Y) - centre.Y;
    points[i].X = static_cast<float>(centre.X + dx * c + dy * s);
    points[i].Y = static_cast<float>(centre.Y - dx * s + dy * c);
  }
}

// Maps x and y in -1..1, with y pointing up, to pixels with y pointing down: on an 800x600 canvas,
// (0, 0) gives (400, 300) and (-1, 1) gives (0, 0).
TFloatPoint CanvasCentre(double x, double y, int canvasW, int canvasH) {
  return {static_cast<float>((x + 1) * canvasW / 2), static_cast<float>((1 - y) * canvasH / 2)};
}

// Each edge is rounded on its own, so the width can differ by one from 2*hw.
TIntRect BoxRect(TFloatPoint c, float hw, float hh) {
  return {Round(c.X - hw), Round(c.Y - hh), Round(c.X + hw), Round(c.Y + hh)};
}

// The corners are built unturned in the order lt, lb, rt, rb and then turned together about the
// box's centre.
void BoxCorners(TFloatPoint c, float hw, float hh, int angle, TFloatPoint& lt, TFloatPoint& lb, TFloatPoint& rt,
                TFloatPoint& rb) {
  TFloatPoint p[4] = {{c.X - hw, c.Y - hh}, {c.X - hw, c.Y + hh}, {c.X + hw, c.Y - hh}, {c.X + hw, c.Y + hh}};
  RotatePoints(p, 4, angle, c);
  lt = p[0];
  lb = p[1];
  rt = p[2];
  rb = p[3];
}

namespace {

// t[i] = clamp(i + corr + bright), in 64-bit sums: the values come from files
// and must not overflow.
TTWLUTArray CorrectionTable(int corr, int bright) {
  TTWLUTArray t;
  for (int i = 0; i < 256; ++i) {
    const int64_t v = int64_t(i) + corr + bright;
    t[static_cast<size_t>(i)] = static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
  }
  return t;
}

}  // namespace

// bright is added to each channel's own correction: with bCorr -20 and bright 10, the blue table
// maps 5 to 0 and 100 to 90.
void RebuildLUTs(int rCorr, int gCorr, int bCorr, int bright, TTWLUTArray& rLut, TTWLUTArray& gLut,
                 TTWLUTArray& bLut) {
  rLut = CorrectionTable(rCorr, bright);
  gLut = CorrectionTable(gCorr, bright);
  bLut = CorrectionTable(bCorr, bright);
}

int ClampCorrection(int value) { return ClampInt(value, -kCorrectionLimit, kCorrectionLimit); }

void TColorCorrected::SetCorrection(int& field, int v) { field = ClampCorrection(v); }

void TColorCorrected::SetRGBBright(int r, int g, int b, int bright) {
  fRCorr = ClampCorrection(r);
  fGCorr = ClampCorrection(g);
  fBCorr = ClampCorrection(b);
  fBright = ClampCorrection(bright);
}

TTWLUTArray TColorCorrected::RLut() const { return CorrectionTable(fRCorr, fBright); }
TTWLUTArray TColorCorrected::GLut() const { return CorrectionTable(fGCorr, fBright); }
TTWLUTArray TColorCorrected::BLut() const { return CorrectionTable(fBCorr, fBright); }

// Values within ±3600 pass unchanged. Larger ones keep their remainder and sign: 3700 gives 100,
// and -3700 gives -100.
int32_t NormalizeItemAngle(int64_t value) {
  if (value > 3600 || value < -3600) value %= 3600;  // C++ keeps the dividend's sign
  return static_cast<int32_t>(value);
}

// NaN and infinities become -2.0, so later arithmetic never sees them.
double SanitizeCoord(double v) { return std::isfinite(v) ? v : -2.0; }

void TalbPrimitive::WriteToFStream(TBinWriter& out, int) const { WriteItemPart(out); }

void TalbPrimitive::ReadFromFStream(TBinReader& in, int) { AssignItemPart(ReadItemPart(in)); }

void TalbPrimitive::ReadFromIniFile(const TIniFile& ini, const QString& section) { ReadItemPartIni(ini, section); }

// false only when there is no buffer. Otherwise the decode's outcome is left to DecodeJPEGStream.
bool TalbPrimitive::GetBitmap(TBitmap32& dst) {
  if (JPEGBuf.isEmpty()) return false;
  DecodeJPEGStream(dst, JPEGBuf);
  return true;
}

void TalbPrimitive::WriteJPEGBufToFStream(TBinWriter& out) const { WriteJPEGBytes(out, JPEGBuf); }

void TalbPrimitive::ReadJPEGBufFromFStream(TBinReader& in) { JPEGBuf = ReadJPEGBytes(in); }

// The field order and widths must match ReadItemPart.
void TalbPrimitive::WriteItemPart(TBinWriter& out) const {
  out.WriteDouble(X);
  out.WriteDouble(Y);
  out.WriteUInt8(Transparent);
  out.WriteInt32(fAngle);
}

TalbPrimitive::TItemPart TalbPrimitive::ReadItemPart(TBinReader& in) {
  TItemPart p;
  p.X = SanitizeCoord(in.ReadDouble());
  p.Y = SanitizeCoord(in.ReadDouble());
  p.Transparent = in.ReadUInt8();
  p.Angle = in.ReadInt32();
  return p;
}

void TalbPrimitive::AssignItemPart(const TItemPart& part) {
  X = part.X;
  Y = part.Y;
  Transparent = part.Transparent;
  SetAngle(part.Angle);
}

void TalbPrimitive::ReadItemPartIni(const TIniFile& ini, const QString& section) {
  // A value that is no number keeps the current one; a missing key reads "-1".
  if (auto v = ParseFloat(ini.ReadString(section, QStringLiteral("X"), QStringLiteral("-1")))) X = *v;
  if (auto v = ParseFloat(ini.ReadString(section, QStringLiteral("Y"), QStringLiteral("-1")))) Y = *v;
  // A missing key gives 255, and any value is clamped into a byte.
  Transparent = static_cast<uint8_t>(ClampInt(ini.ReadInteger(section, QStringLiteral("TRs"), 255), 0, 255));
  SetAngle(ini.ReadInteger(section, QStringLiteral("Angle"), 0));
}
