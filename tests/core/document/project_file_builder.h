#pragma once
// A small writer of project files of every version, written straight from the
// file layout and independent of the program's own writer, so the reader can be
// checked against files the program would no longer produce (versions 0 to 7)
// and against hand-damaged ones. The fuzz seeds come from here too.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

#include "core/base/bitmap32.h"
#include "core/base/efont.h"

namespace albumora::test {

struct TPersonRec {
  QByteArray jpeg;  // the photo block's bytes; empty writes the count 0
  double X = -2, Y = -2;
  uint8_t Transparent = 255;
  int32_t Angle = 0;
  QString FileName = QStringLiteral("00000000.jpg");
  QString FileFrame = QStringLiteral("default.alf");
  bool isDefFileFrame = true;
  QStringList Scribe;
  uint8_t AngleOfSrcFile = 0;
  int32_t Number = 0;
  int32_t Level = 1;
  double autoX = -2, autoY = -2;
  TEFont EFont;
  int32_t Crop[4] = {0, 0, 0, 0};  // left, top, right, bottom
  int32_t TextAngle = 0, TextArc = 0;
  int32_t Corr[4] = {0, 0, 0, 0};  // R, G, B, bright
  float Head[4] = {-1, -1, -1, -1};  // left, top, right, bottom
  double TextCenterX = 0, TextCenterY = 0;
  double Scale = 1.0;  // version >= 5
};

struct TTextRec {
  double X = 0, Y = 0;
  uint8_t Transparent = 255;
  int32_t Angle = 0;
  int32_t Number = 0;
  QStringList Lines;
  TEFont EFont;
  int32_t TextArc = 0;
};

struct TGraphRec {
  double X = 0, Y = 0;
  uint8_t Transparent = 255;
  int32_t Angle = 0;
  QString FileName = QStringLiteral("pic.png");
  int32_t Number = 0;
  double Width = 0.5, Height = 0.5;
  int32_t Corr[4] = {0, 0, 0, 0};
  TBitmap32 Picture;  // written as a 32-bit top-down BMP
};

struct TProjectImage {
  int32_t Version = 8;
  QByteArray Preview;  // JPEG bytes of the preview block (version >= 4)
  QString Name = QStringLiteral("Класс");
  QString Maket, Frame0, Frame1, FrameO2A;
  uint8_t Orientation = 1;
  int32_t DPI = 200, PrnDPI = 300;
  int32_t GroundDrawStyle = 0, GroundColor = 0xFFFFFF;
  QByteArray Ground;
  int32_t PaperSize = 5, PageWidth = 297, PageHeight = 210;
  TEFont DefFont;
  int32_t Corr[4] = {0, 0, 0, 0};
  double Sizes[6] = {25, 31.25, 25, 31.25, 125, 156.25};  // written as 4-byte fields in version 0
  std::vector<TTextRec> Texts;
  std::vector<TPersonRec> Persons;
  std::vector<TGraphRec> Graphs;
  int32_t O2A_Angle = 0;
  double O2A_Scale = 1.0;
  int32_t O2A_Index = -1;
  int32_t O2A_Transparent = 100;
  TEFont O2A_EFont;
  double O2A_TextCenterX = 0, O2A_TextCenterY = 0;
  int32_t O2A_TextAngle = 0, O2A_TextArc = 0;
};

// The file image laid out for image.Version.
QByteArray BuildProjectFile(const TProjectImage& image);

// A small photo-like JPEG (gradient with a few shapes) of the given size.
QByteArray TinyJpeg(int width, int height, int seed = 0);
// A JPEG of one colour, written row by row: however large it is, making it
// takes no more memory than a row (and it compresses to a few bytes a block).
QByteArray FlatJpeg(int width, int height, TColor32 color);
// A picture whose left half (x < w / 2) is `left` and right half `right`.
TBitmap32 TwoHalves(int w, int h, TColor32 left, TColor32 right);
// The same picture as a JPEG of quality 95.
QByteArray HalvesJpeg(int w, int h, TColor32 left, TColor32 right);
// A picture with graded alpha for graphic layers.
TBitmap32 AlphaPicture(int width, int height);
// Writes the picture as a PNG file; the test fails when it cannot be written.
void WritePng(const QString& path, const TBitmap32& b);

}  // namespace albumora::test
