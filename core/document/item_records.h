#pragma once
// Encodings shared by the item records of the project file and by the project
// itself: string lists, text styles, raw JPEG blocks and the BMP image of a
// graphic layer, plus the text-style keys of old ini projects. All readers are
// bounded and throw EStreamError (or EImageError for a picture the decoder
// refuses); values that would be out of range are brought into it.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "core/base/binstream.h"
#include "core/base/bitmap32.h"
#include "core/base/efont.h"

class TIniFile;

// [Int32 count][count strings]; the reader appends the lines to `lines`.
void WriteStrings(TBinWriter& out, const QStringList& lines);
void ReadStrings(TBinReader& in, QStringList& lines);

// The text style: Name, Size (Double), Italic, Bold, UnderLine, Color,
// AntiAliasing, Shadow, ShadDist, ShadColor, ShadBlur, Glow, GlowDist,
// GlowColor, GlowBlur, then TextAlign (a byte) in files of version 3 and later.
// The reader starts from DefaultEFont.
// The record layout of the current project file version.
inline constexpr int kCurrentRecordVersion = 8;

void WriteEFont(TBinWriter& out, const TEFont& font, int ver = kCurrentRecordVersion);
TEFont ReadEFont(TBinReader& in, int ver);

// The text-style keys of an old ini section (fName, fSize, fItalic, ...), each
// defaulting to DefaultEFont's field; the alignment is not stored there and
// stays DefaultEFont's.
TEFont ReadEFontIni(const TIniFile& ini, const QString& section);

// A style's numbers brought into range: a size that is not a positive finite
// number becomes DefaultEFont's, effect distances stay within +-1000 pixels,
// an unknown alignment becomes left.
void SanitizeEFont(TEFont& font);

// [Int64 byte count][bytes]; a count of 0 means no picture.
void WriteJPEGBytes(TBinWriter& out, const QByteArray& jpeg);
QByteArray ReadJPEGBytes(TBinReader& in);

// A 32-bit top-down BMP file image (54-byte header, pixels as blue, green,
// red, alpha). The reader takes this form directly (bottom-up when the height
// is positive) and any other BMP through the BMP decoder; the image's length
// comes from the file size in its header.
void WriteBMPImage(TBinWriter& out, const TBitmap32& bitmap);
// Its 54-byte header alone; the pixels that follow are the bitmap's words
// as they lie in memory.
void WriteBMPImageHeader(TBinWriter& out, const TBitmap32& bitmap);
void ReadBMPImage(TBinReader& in, TBitmap32& bitmap);
