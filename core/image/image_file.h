#pragma once
// Picture files by extension: one table of formats drives loading, saving, the
// photo extensions and the file-dialog filter.
//
//   .jpg .jpeg .jpe   JPEG (libjpeg, scaled decoding)   photo, saved at quality 100
//   .bmp              BMP (our codec)                    photo, saved as 32-bit BMP
//   .pcx              PCX (our codec)                    photo, saved as 24-bit PCX
//   .png              PNG (libpng, alpha kept)           photo, saved as RGBA PNG
//   .pcl              PNG under another name             photo, not saved
//   .tif .tiff        TIFF (libtiff, first page)         photo, not saved
//   others            whatever QImageReader reads (gif, ico, tga, webp...), not saved
//
// Errors: LoadImageFile throws EImageError (core/image/image_error.h) on every
// failure; SaveImageFile reports failures in a message box and returns false.

#include <QString>
#include <vector>

#include "core/base/bitmap32.h"
#include "core/image/image_error.h"
#include "core/image/jpeg_codec.h"

enum class TImageCodec { Jpeg, Png, Bmp, Pcx, Tiff, QtReader };

struct TImageFormat {
  QString ext;          // lower case, with its dot: ".jpg"
  QString description;  // for the file-dialog filter
  TImageCodec codec;
  bool photo;    // accepted as a photo file
  bool canSave;  // SaveImageFile writes it
};

// The table of formats: ours first (in the order of the photo extensions), then
// the formats QImageReader supports that we do not read ourselves. Built on first
// use (QImageReader needs the application object for its plugins).
const std::vector<TImageFormat>& ImageFormats();

// Builds the table at program start so the first picture loads without delay.
// Calling it is optional and repeated calls do nothing.
void RegisterImageFormats();

// The extension of a file name as the program has always taken it: from the last
// dot of the last path component, dot included; "" when there is none.
QString ImageFileExt(const QString& fileName);

// The table entry for the file name's extension (case-insensitive); null when
// the extension is unknown.
const TImageFormat* FindImageFormat(const QString& fileName);

// ".JPG; .JPEG; .JPE; .BMP; .PCX; .PNG; .PCL; .TIF; .TIFF", from the table.
QString PhotoExtensions();

// A photo is accepted when its upper-cased extension, dot included, is one of
// the entries of PhotoExtensions() (split at "; "); a name without
// extension, a bare "." and parts of an extension (".JP", ".TI") are not.
bool IsPhotoFileName(const QString& fileName);

// The filter of the picture-open dialog, in the "Text|*.a;*.b|Text|*.c" form:
// first all readable formats together, then one entry per description.
QString ImageOpenFilter();

// Loads any supported picture file into `bitmap`. `scaleIndex` (0..3: 1/1, 1/2,
// 1/4, 1/8) applies to JPEG files only. A name without extension is read as JPEG;
// ".pcl" is PNG; a ".pcx" file that holds BMP data (as older versions wrote) reads
// as BMP. Returns true; every failure (unknown extension, unreadable or broken
// file, too large picture) throws EImageError and leaves `bitmap` as it was.
// `cutShort` says what a JPEG file whose data ends early gives (see jpeg_codec.h).
bool LoadImageFile(const QString& fileName, TBitmap32& bitmap, int scaleIndex = 0,
                   TJpegCutShort cutShort = TJpegCutShort::Fill);

// Writes `bitmap` in the format of the file's extension, atomically (a failed
// write leaves any previous file untouched). JPEG is written at quality 100; `dpi`
// goes into the file's density field. Returns true when the file was written; on
// failure shows "Cохранение в <name> не выполнено!\rРазмер <w>x<h>" (or, when
// memory ran out, "Не достаточно ресурсов для выполнения сохранения!") in a message
// box captioned "Ошибка!" and returns false. An extension the table cannot save
// (".gif", ".tif", ".pcl", none) writes nothing and also fails.
bool SaveImageFile(const QString& fileName, const TBitmap32& bitmap, int dpi = 300);
// SaveImageFile without the message box, for work that gathers its failures
// (and may run off the GUI thread): false with the message in `error`.
bool WriteImageFile(const QString& fileName, const TBitmap32& bitmap, int dpi, QString* error);

// Draws `src` scaled to fit into `dst` (which keeps its size), aspect kept and
// centred on opaque white, with the linear resampler; `src` keeps the linear
// resampler afterwards, as it always has. The result is opaque, as a screen
// bitmap is. Used for the template thumbnails of the catalogue.
void DrawLetterboxed(TBitmap32& src, TBitmap32& dst);
