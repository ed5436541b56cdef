#pragma once
// EXIF data of JPEG photos through libexif: orientation, stored picture size and the
// embedded thumbnail, for the quick preview of the file browser. Only the head of
// the file is read (the segments before the picture data), so this stays fast for
// large photos.

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include "core/base/bitmap32.h"
#include "core/image/image_error.h"
#include "core/pixel/transform.h"

struct TExifInfo {
  int orientation = 0;  // the Orientation tag (1..8), 0 when missing
  int width = 0;        // PixelXDimension / PixelYDimension, 0 when missing
  int height = 0;
  QByteArray thumbnail;  // the embedded JPEG thumbnail, empty when none
};

// Quarter turns clockwise (TurnQuarters, core/pixel/transform.h) that show a
// picture with this EXIF orientation upright:
// 6 gives 1 (90 degrees), 3 gives 2, 8 gives 3. The mirrored forms give the turn
// that puts the top of the scene at the top, the mirror left as it is: 2 gives 0,
// 4 gives 2, 5 gives 1, 7 gives 3. Anything else 0.
int ExifOrientationQuarterTurns(int orientation);

// The quarter turns of a photo file's EXIF orientation (above); 0 when the file
// cannot be opened or has no EXIF orientation. Reads only the file's head.
int LoadExifQuarterTurns(const QString& fileName);

// Reads the EXIF block of a JPEG from `device` (positioned at the file's start).
// False when there is none or it cannot be parsed.
bool ReadExifInfo(QIODevice& device, TExifInfo& info);

// From `info`, the largest picture of the full photo's proportions that fits into
// the thumbnail, cut from the thumbnail's middle and turned by the orientation.
// False (bitmap 0 x 0) when there is no usable thumbnail or it does not decode.
bool ExifThumbnailToBitmap(const TExifInfo& info, TBitmap32& bitmap);

// The EXIF thumbnail of a photo file, as above. An empty file name gives false;
// a file that cannot be opened throws EImageError; missing or broken EXIF data and
// thumbnails give false with a 0 x 0 bitmap.
bool LoadExifThumbnail(const QString& fileName, TBitmap32& bitmap);

// The same for a file already in memory.
bool ExifThumbnailFromBytes(const QByteArray& fileBytes, TBitmap32& bitmap);
