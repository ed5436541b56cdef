#pragma once
// TalbImage: a graphic layer of the album page (a picture with its size as a
// fraction of the page and its colour correction); TalbImageList: the
// project's graphic layers, lowest first.

#include <QString>

#include "core/base/bitmap32.h"
#include "core/document/item_list.h"
#include "core/document/primitive.h"
#include "core/filters/twlut.h"

class TalbImage : public TalbPrimitive, public TColorCorrected {
 public:
  TalbImage();
  explicit TalbImage(const QString& root);

  QString FileName;  // bare name of the picture file it was loaded from
  QString aRoot;     // picture folder (old ini projects only)
  // Size in normalised page units: the page spans 2 units each way, so the
  // layer covers Width / 2 of the page width.
  double Width = 0;
  double Height = 0;
  bool Sized = false;  // the screen picture matches the current DPI
  int32_t Number = -1;
  TBitmap32 IconSmall;
  TBitmap32 IconLarge;
  TBitmap32 OrigBMP;  // the picture at the size it was loaded

  void SetSize(double widthValue, double heightValue) {
    Width = widthValue;
    Height = heightValue;
  }

  // dst := a copy of OrigBMP; true.
  bool GetBitmap(TBitmap32& dst) override;
  // FileName := fname, then loads aRoot + FileName and, when that gave a
  // picture, rebuilds the icons. Loader errors pass.
  void LoadPict(const QString& fname);
  // Both icons from OrigBMP, letterboxed.
  void ReloadIcons();

  // The unrotated rectangle in page coordinates (Top is the larger y).
  TFloatRect Bounds() const;
  // The axis-aligned box of the turned layer on a canvas, in pixels.
  TFloatRect GetLocation(int canvasWidth, int canvasHeight) const;
  TIntRect GetFrameRect(int canvasW, int canvasH, TFloatPoint& centre) const;
  void GetFrameCoords(TFloatPoint& lt, TFloatPoint& lb, TFloatPoint& rt, TFloatPoint& rb, int canvasW,
                      int canvasH) const;

  // The graphic record of the project file and a "Graph" + i ini section.
  void WriteToFStream(TBinWriter& out, int ver) const override;
  // The record up to its picture, which WriteBMPImage writes from OrigBMP.
  void WriteRecordBeforePicture(TBinWriter& out, int ver) const;
  void ReadFromFStream(TBinReader& in, int ver) override;
  void ReadFromIniFile(const TIniFile& ini, const QString& section) override;
};

class TalbImageList : public TItemList<TalbImage> {
 public:
  TalbImage* GetPhFile(int index) const { return Get(index); }

  // The picture folder; stored with a trailing "/" (backslashes become "/").
  const QString& Root() const { return fRoot; }
  void SetRoot(const QString& value);

  // Adds a graphic from a picture file, sized as its pixels against the page
  // size in pixels. False, and nothing added, when the file held no picture;
  // loader errors pass and add nothing.
  bool AddFile(const QString& fileName, int pageWidth, int pageHeight);
  void DeleteFile(int index) { Delete(index); }
  void SetAllSized(bool value);

 private:
  QString fRoot;
};
