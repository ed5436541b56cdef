/*
 * Builds, stores and loads the text layers of an album page. TalbText renders its caption lines
 * into ReadyBMP through RenderTextLayerPicture, then takes its size, icons and frame geometry from
 * that picture. TalbTextList creates layers that are already rendered and numbered. Reading a
 * layer from a stream or an ini section fills only its fields, so the picture, size and icons
 * match the loaded text only after MakeBMP runs.
 */
#include "core/document/text_item.h"

#include <algorithm>

#include "core/base/inifile.h"
#include "core/document/icons.h"
#include "core/document/item_records.h"
#include "core/settings/appconsts.h"
#include "core/text/efont_text.h"

namespace {
// Read arcs are clamped to ±100 so that arc / 100, as handed to the renderer, stays within -1..1.
constexpr int kTextArcLimit = 100;
}  // namespace

// Every line, the last included, gets CR LF: {"A","B"} gives "A\r\nB\r\n", and an empty list gives
// an empty string.
QString JoinCaptionLines(const QStringList& lines) {
  QString text;
  for (const QString& line : lines) text += line + QStringLiteral("\r\n");
  return text;
}

// The icons get their fixed sizes here; ReloadIcons later fills them from ReadyBMP.
TalbText::TalbText() : EFont(DefaultEFont) {
  IconSmall.SetSize(IconSmallSize, IconSmallSize);
  IconLarge.SetSize(IconLargeSize, IconLargeSize);
}

void RenderTextLayerPicture(TBitmap32& dst, const QStringList& lines, const TEFont& font, int arc, int dpi) {
  // A picture over the pixel cap comes back empty and is shown as a dot.
  RenderEFontText(dst, JoinCaptionLines(lines), font, arc / 100.0, dpi, 2);
  if (dst.Empty()) dst.SetSize(1, 1);
}

void TalbText::MakeBMP(int dpi) {
  // Sized stays false while rendering and becomes true afterwards, even for an empty text, which
  // leaves ReadyBMP, fDPI, Width and Height as they were.
  Sized = false;
  if (!Text.isEmpty()) {
    fDPI = dpi;
    TBitmap32 picture;
    // The render goes into a local picture that is moved in afterwards, so ReadyBMP is replaced
    // only by a finished picture.
    RenderTextLayerPicture(picture, Text, EFont, TextArc, dpi);
    ReadyBMP = std::move(picture);
    Width = ReadyBMP.Width();
    Height = ReadyBMP.Height();
  }
  Sized = true;
  ReloadIcons();
}

void TalbText::ReloadIcons() {
  MakeFitIcon(ReadyBMP, IconSmall, IconSmallSize, IconSmallSize);
  MakeFitIcon(ReadyBMP, IconLarge, IconLargeSize, IconLargeSize);
}

TIntRect TalbText::GetFrameRect(int canvasW, int canvasH, TFloatPoint& centre) const {
  // Half-sizes come from ReadyBMP, so the box follows the last render and ignores the angle;
  // GetFrameCoords turns the same box by Angle().
  centre = CanvasCentre(X, Y, canvasW, canvasH);
  return BoxRect(centre, ReadyBMP.Width() / 2.0f, ReadyBMP.Height() / 2.0f);
}

void TalbText::GetFrameCoords(TFloatPoint& lt, TFloatPoint& lb, TFloatPoint& rt, TFloatPoint& rb, int canvasW,
                              int canvasH) const {
  BoxCorners(CanvasCentre(X, Y, canvasW, canvasH), ReadyBMP.Width() / 2.0f, ReadyBMP.Height() / 2.0f, Angle(), lt,
             lb, rt, rb);
}

// This field order is the text record that ReadFromFStream reads back; ver selects how the style
// is encoded.
void TalbText::WriteToFStream(TBinWriter& out, int ver) const {
  WriteItemPart(out);
  out.WriteInt32(Number);
  WriteStrings(out, Text);
  WriteEFont(out, EFont, ver);
  out.WriteInt32(TextArc);
}

void TalbText::ReadFromFStream(TBinReader& in, int ver) {
  // The whole record is read into locals before any field is set; the read lines are appended to
  // whatever Text already holds.
  const TItemPart part = ReadItemPart(in);
  const int32_t number = in.ReadInt32();
  QStringList lines;
  ReadStrings(in, lines);
  const TEFont font = ReadEFont(in, ver);
  const int32_t arc = in.ReadInt32();

  AssignItemPart(part);
  Number = number;
  Text.append(lines);
  EFont = font;
  // An out-of-range arc such as 250 is stored as 100.
  TextArc = std::clamp(arc, -kTextArcLimit, kTextArcLimit);
}

void TalbText::ReadFromIniFile(const TIniFile& ini, const QString& s) {
  ReadItemPartIni(ini, s);
  Number = ini.ReadInteger(s, QStringLiteral("Number"), -1);
  // A count beyond the keys of the section cannot name stored lines.
  const int count =
      std::min(ini.ReadInteger(s, QStringLiteral("ScribeCount"), 0), static_cast<int>(ini.ReadSection(s).size()));
  // ScribeCount 5 in a section of three keys reads only S0..S2; a missing key gives an empty line.
  for (int j = 0; j < count; ++j) Text.append(ini.ReadString(s, QStringLiteral("S%1").arg(j), QString()));
  EFont = ReadEFontIni(ini, s);
  TextArc = std::clamp(ini.ReadInteger(s, QStringLiteral("TxtArc"), 0), -kTextArcLimit, kTextArcLimit);
}

void TalbTextList::AddText(const QStringList& textVal, const TEFont& eFontVal, int dpi) {
  auto t = std::make_unique<TalbText>();
  // fDPI is set before MakeBMP because MakeBMP records the DPI only when there are lines. The
  // number is assigned after rendering.
  t->fDPI = dpi;
  t->Text = textVal;
  t->EFont = eFontVal;
  t->MakeBMP(dpi);
  t->Number = NextNumber();
  Add(std::move(t));
}

void TalbTextList::SetAllSized(bool value) {
  // Only the flag changes; no picture is rendered.
  for (const auto& t : *this) t->Sized = value;
}
