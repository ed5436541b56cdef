#pragma once
// TalbText: a text layer of the album page (lines in a text style, optionally
// bent); TalbTextList: the project's text layers.

#include <QString>
#include <QStringList>

#include "core/base/bitmap32.h"
#include "core/base/efont.h"
#include "core/document/item_list.h"
#include "core/document/primitive.h"

class TalbText : public TalbPrimitive {
 public:
  TalbText();

  double Width = 0;  // pixel size of ReadyBMP after the last MakeBMP
  double Height = 0;
  bool Sized = false;  // ReadyBMP matches the current DPI
  int32_t fDPI = 300;  // the DPI ReadyBMP was made at
  int32_t Number = -1;
  TBitmap32 IconSmall;
  TBitmap32 IconLarge;
  TEFont EFont;
  QStringList Text;
  int32_t TextArc = 0;  // bend in percent, -100..100
  TBitmap32 ReadyBMP;

  // Renders the lines into ReadyBMP at `dpi` (unturned; the page turns the
  // layer) and rebuilds the icons. A text without lines keeps its picture.
  void MakeBMP(int dpi);
  // The first line, or " " when there is none.
  QString Caption() const { return Text.isEmpty() ? QStringLiteral(" ") : Text.first(); }
  // Both icons from ReadyBMP, letterboxed.
  void ReloadIcons();

  TIntRect GetFrameRect(int canvasW, int canvasH, TFloatPoint& centre) const;
  void GetFrameCoords(TFloatPoint& lt, TFloatPoint& lb, TFloatPoint& rt, TFloatPoint& rb, int canvasW,
                      int canvasH) const;

  // The text record of the project file and a "TextLayer" + i ini section.
  // Neither renders the text.
  void WriteToFStream(TBinWriter& out, int ver) const override;
  void ReadFromFStream(TBinReader& in, int ver) override;
  void ReadFromIniFile(const TIniFile& ini, const QString& section) override;
};

class TalbTextList : public TItemList<TalbText> {
 public:
  TalbText* GetPhText(int index) const { return Get(index); }

  // Appends a text layer with these lines and style, rendered at `dpi`.
  void AddText(const QStringList& textVal, const TEFont& eFontVal, int dpi);
  void DeleteText(int index) { Delete(index); }
  void SetAllSized(bool value);
};

// Caption lines as the renderer takes them: each followed by CR LF.
QString JoinCaptionLines(const QStringList& lines);

// A text layer's picture as MakeBMP makes it (style, bend in percent, double
// supersampling; a picture that cannot be made becomes 1 x 1), into `dst`.
// Touches no item: the print render draws texts with it at its own DPI.
void RenderTextLayerPicture(TBitmap32& dst, const QStringList& lines, const TEFont& font, int arc, int dpi);
