#pragma once
// TalbPrimitive: the base of every item placed on the album page (persons,
// graphic layers, text layers): its centre in normalised page coordinates, its
// angle, its opacity and its stored picture, and the persistence operations
// that every item overrides. Also the small geometry and colour-table helpers
// the items share.
//
// Page coordinates: x runs from -1 (left edge) to +1 (right edge), y from -1
// (bottom) to +1 (top); -2 means "not placed". On a canvas of W x H pixels the
// centre is at ((X + 1) * W / 2, (1 - Y) * H / 2). Angles are whole degrees,
// positive counter-clockwise as seen on the page.

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>

#include "core/base/binstream.h"
#include "core/base/bitmap32.h"
#include "core/filters/twlut.h"
#include "core/geometry/geometry.h"

class TIniFile;

// A point of singles, as the canvas geometry computes it.
struct TFloatPoint {
  float X = 0;
  float Y = 0;
  bool operator==(const TFloatPoint&) const = default;
};

// An integer rectangle given by its edges (Right and Bottom exclusive).
struct TIntRect {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;
  bool operator==(const TIntRect&) const = default;
};

// Turns the points about `centre` by `angle` whole degrees, counter-clockwise
// as seen on a canvas whose y points down. Multiples of 360 leave them as they
// are.
void RotatePoints(TFloatPoint* points, int count, int angle, TFloatPoint centre);

// The canvas pixel of a page position: ((x + 1) * w / 2, (1 - y) * h / 2), in
// single precision.
TFloatPoint CanvasCentre(double x, double y, int canvasW, int canvasH);
// The box of half sizes hw x hh about c, edges rounded (half to even).
TIntRect BoxRect(TFloatPoint c, float hw, float hh);
// Its corners left-top, left-bottom, right-top, right-bottom, turned about c.
void BoxCorners(TFloatPoint c, float hw, float hh, int angle, TFloatPoint& lt, TFloatPoint& lb, TFloatPoint& rt,
                TFloatPoint& rb);

// The colour-correction tables of a picture: t[i] = clamp(i + channel + bright).
void RebuildLUTs(int rCorr, int gCorr, int bCorr, int bright, TTWLUTArray& rLut, TTWLUTArray& gLut,
                 TTWLUTArray& bLut);

// The range of the colour corrections (the dialogs offer -100..100); values
// from files and callers are brought into it.
inline constexpr int kCorrectionLimit = 100;
int ClampCorrection(int value);

// The colour corrections of a picture (a person's photo, a graphic layer, the
// page background) and the tables made from them. Every value is brought into
// the correction range. The tables are made from the corrections whenever
// they are asked for, so they always match: only drawing needs them, and
// keeping three for every item would make each person of a project twice its
// size.
class TColorCorrected {
 public:
  int RCorr() const { return fRCorr; }
  int GCorr() const { return fGCorr; }
  int BCorr() const { return fBCorr; }
  int Bright() const { return fBright; }
  void SetRCorr(int v) { SetCorrection(fRCorr, v); }
  void SetGCorr(int v) { SetCorrection(fGCorr, v); }
  void SetBCorr(int v) { SetCorrection(fBCorr, v); }
  void SetBright(int v) { SetCorrection(fBright, v); }
  // All four at once (a file record, a dialog's result).
  void SetRGBBright(int r, int g, int b, int bright);

  // The tables RebuildLUTs makes of the corrections.
  TTWLUTArray RLut() const;
  TTWLUTArray GLut() const;
  TTWLUTArray BLut() const;

 private:
  void SetCorrection(int& field, int v);

  int fRCorr = 0, fGCorr = 0, fBCorr = 0, fBright = 0;
};

// An angle stored by an item: a magnitude above 3600 keeps the remainder of
// the division by 3600 with the value's sign (3600 and -3600 stay).
int32_t NormalizeItemAngle(int64_t value);

class TalbPrimitive {
 public:
  TalbPrimitive() = default;
  virtual ~TalbPrimitive() = default;
  TalbPrimitive(const TalbPrimitive&) = delete;
  TalbPrimitive& operator=(const TalbPrimitive&) = delete;

  int32_t Angle() const { return fAngle; }
  void SetAngle(int32_t value) { fAngle = NormalizeItemAngle(value); }

  // The item's stored picture as JPEG bytes (persons); empty = none.
  QByteArray JPEGBuf;
  // Pixel size of the decoded picture after turning: -1 before it is known,
  // 0 when it cannot be decoded.
  int32_t BitmapWidth = -1;
  int32_t BitmapHeight = -1;
  double X = -2.0;
  double Y = -2.0;
  uint8_t Transparent = 255;  // the layer's opacity, 255 = opaque

  // The item record of the project file and its keys in old ini projects. A
  // failed read (EStreamError) leaves the item as it was. `ver` is the file
  // version.
  virtual void WriteToFStream(TBinWriter& out, int ver) const;
  virtual void ReadFromFStream(TBinReader& in, int ver);
  virtual void ReadFromIniFile(const TIniFile& ini, const QString& section);

  // The stored picture: decodes JPEGBuf into dst when it holds data (true);
  // false and dst untouched otherwise. Decoder errors (EImageError) pass.
  virtual bool GetBitmap(TBitmap32& dst);

  // The JPEG block of a person record: Int64 byte count, then the bytes.
  void WriteJPEGBufToFStream(TBinWriter& out) const;
  void ReadJPEGBufFromFStream(TBinReader& in);

 protected:
  // The part every record shares: X, Y (Double), Transparent (Byte), Angle (Int32).
  struct TItemPart {
    double X = -2.0;
    double Y = -2.0;
    uint8_t Transparent = 255;
    int32_t Angle = 0;
  };
  void WriteItemPart(TBinWriter& out) const;
  static TItemPart ReadItemPart(TBinReader& in);
  void AssignItemPart(const TItemPart& part);
  // X, Y (numbers with either separator, -1 when missing, kept when not a
  // number), TRs and Angle of an old ini section.
  void ReadItemPartIni(const TIniFile& ini, const QString& section);

 private:
  int32_t fAngle = 0;
};

// Non-finite coordinates read from files count as "not placed".
double SanitizeCoord(double v);
