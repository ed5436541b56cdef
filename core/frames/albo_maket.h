#pragma once
// TAlboMaket: a layout template read from a template file (.alm): paper and
// orientation, frame size and count per level, the tracks along which the frames
// of each level are strung, an optional background, suggested frame files and a
// 100 x 100 thumbnail. Template files come from a separate designer program;
// the program reads them (our own writer is in template_writer.h).
//
// File layout (little-endian), every string scrambled (see ReadShiftedStr):
//   version tag "[VERSION]n[/VERSION]" (versions 1 and 2 only), Name,
//   Int32 k + k Info lines, Int32 T tracks of [Int32 m + m x (X, Y Double)
//   (+ level Byte, kind Byte from version 1)], then from version 1: orientation
//   Byte, paper Int32, 10 x Int32 frame sizes, 5 x Int32 counts, and in
//   version 2: 5 frame names, thumbnail and background as JPEG blocks, and the
//   background's quarter turns Byte.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "core/base/binstream.h"
#include "core/base/bitmap32.h"
#include "core/frames/curve.h"
#include "core/geometry/pline.h"
#include "core/settings/appconsts.h"

enum class TPaperOrientation : uint8_t { poPortrait = 0, poLandScape = 1 };

// Suggested frame files (bare names): 0 teachers, 1 pupils, 4 the one-for-all frame.
using FrameNamesArr = std::array<QString, 5>;

// The template file versions this program reads; a newer file is refused.
inline constexpr int kMaketVersionMax = 2;

// Every UTF-16 unit (or byte, in version 0) of a template string is stored
// shifted up by this amount, modulo the unit's range.
inline constexpr int kShiftedStrKey = 11;

// Limits against damaged files: far beyond any real page, small enough that a
// bad count fails at once instead of allocating or looping for long.
inline constexpr int kMaxMaketInfoLines = 100000;
inline constexpr int kMaxMaketTracks = 1000;
inline constexpr int kMaxTrackKnots = 100000;
inline constexpr double kMaxKnotCoord = 10.0;      // knots beyond this many page sizes are refused
inline constexpr int kMaxFramesPerLevel = 10000;  // also the most SetFramePlaces will place per level
inline constexpr int kMaxFrameSizeMm = 10000;

// Scrambled strings: [Int32 n][n units], each unit the character code plus
// kShiftedStrKey. The writer always writes 16-bit units.
void WriteShiftedStr(TBinWriter& out, const QString& s);
// Version 0: n bytes (Windows-1251 text); versions 1 and 2: n UTF-16 units.
// At the end of the data nothing is read; n <= 0 reads nothing more. Throws on
// a count larger than the bytes left or a version this program does not know.
void ReadShiftedStr(int version, TBinReader& in, QString& s);

class TAlboMaket {
 public:
  TAlboMaket();

  // Size in pixels of the page canvas on which tracks and frame places are computed.
  int Width() const { return aWidth; }
  int Height() const { return aHeight; }
  void SetWidth(int v) { SetSize(v, aHeight); }
  void SetHeight(int v) { SetSize(aWidth, v); }
  // Stores the size and retraces every track when either value changes.
  void SetSize(int width, int height);

  QString Name;
  QStringList Info;
  std::vector<TCurveObject> Track;
  // One row per frame place: x, y (canvas pixels), level, kind.
  TPline FrCoord{4};
  QString FileName;      // bare name of the file read
  QString FullFileName;  // the path read
  TPaperOrientation PaperOrientation = TPaperOrientation::poLandScape;
  int PaperSize = DefaultTemplatePaper;  // index into PaperSizes
  FrameSizesArr FrameSizes = DefaultFrameSizes;
  FrameCountsArr FrameCounts = DefaultFrameCounts;
  TBitmap32 GroundBMP;
  uint8_t GroundRotate = 0;  // quarter turns of the background: 1 = 90, 2 = 180, 3 = 270 degrees
  FrameNamesArr FramesFileName;
  TBitmap32 Icon_Small;      // MaketIconWidth x MaketIconHeight thumbnail
  QString LastError;         // why the last read or write failed

  // Empties Info, the tracks, frame places, sizes, counts, names, background and
  // FileName; the thumbnail becomes opaque white; orientation landscape. Name,
  // FullFileName, PaperSize, GroundRotate and the canvas size stay.
  void Clear();

  // Reads a template file. False (LastError set, the template unchanged) when
  // the file is missing, damaged or of a newer version than this program knows.
  bool ReadFromFile(const QString& fileName);
  // The same from bytes in memory; `fileName` names them (FileName, FullFileName,
  // and the Name of a file that stores none).
  bool ReadFromBytes(const QByteArray& bytes, const QString& fileName);
  // Writes version 2 atomically and then sets FileName and FullFileName.
  bool WriteToFile(const QString& fileName);

  // Appends a track made from `knots` (dimension 2) at the current canvas size.
  void AddTrack(TPline knots);

  // Placement of frames along the tracks.
  void RecalcCurve(int index);
  void RecalcAllCurves();
  void SetFramePlaces(int framesCount, int level);

  // Row index in FrCoord of the first place whose kind is not simple, else -1.
  int O2A_Number() const;

  // Previews.
  void MakeInstantIcon();
  void MakeIconWithPeople(const FrameSizesArr& frameSizes, const FrameCountsArr& counts, TBitmap32& dst,
                          TBitmap32& teacher, TBitmap32& pupil, TBitmap32& oneForAll, bool showNumbers,
                          bool showGround);
  void MakeIconWithPeople(const FrameSizesArr& frameSizes, const FrameCountsArr& counts, TBitmap32& dst,
                          std::vector<TBitmap32>& teachers, std::vector<TBitmap32>& pupils, bool showNumbers,
                          bool showGround);

  // The half size, in canvas pixels, of the box of the frame place in row `row`
  // of FrCoord (the preview drawers' rule, exposed for the tests and the
  // layout-choice tab).
  void PlaceHalfSize(int row, int& hw, int& hh) const;

 private:
  void PlaceAlongTrack(int index, int places, double spacing);
  void ReadBody(TBinReader& in, const QString& fileName);
  // The page picture drawn into the thumbnail rectangle.
  void ThumbnailFrom(const TBitmap32& page);
  // Lays the places out afresh in FrCoord at the current canvas size, level
  // by level, and gives each one's centre pixel, half size and FrCoord row.
  void VisitNewPlaces(const std::function<void(int x, int y, int hw, int hh, const double* place)>& visit);
  // `pick` gives the sample picture of a place (level, kind); it is asked only
  // for places whose box is large enough to hold a picture.
  void DrawPeople(const FrameSizesArr& frameSizes, const FrameCountsArr& counts, TBitmap32& dst, bool showNumbers,
                  bool showGround, const std::function<TBitmap32*(int level, int kind)>& pick);

  int aWidth = 0;
  int aHeight = 0;
};
