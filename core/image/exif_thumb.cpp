#include "core/image/exif_thumb.h"

#include <libexif/exif-data.h>

#include <QBuffer>
#include <QFile>
#include <cstring>
#include <memory>

#include "core/base/numeric.h"
#include "core/image/jpeg_codec.h"

namespace {

// A photo has a handful of segments before its picture data; a file with more
// is not worth walking further.
constexpr int kMaxSegments = 1024;
// Thumbnails are small; a "thumbnail" claiming more is not decoded.
constexpr int64_t kMaxThumbnailPixels = 2048 * 2048;

bool ReadExact(QIODevice& d, char* dst, qint64 n) { return d.read(dst, n) == n; }

// Walks the JPEG segments up to the first scan and returns the body of the APP1
// segment that starts with "Exif\0\0".
bool FindExifSegment(QIODevice& d, QByteArray& payload) {
  unsigned char soi[2];
  if (!ReadExact(d, reinterpret_cast<char*>(soi), 2) || soi[0] != 0xFF || soi[1] != 0xD8) return false;
  for (int seg = 0; seg < kMaxSegments; ++seg) {
    unsigned char m[2];
    if (!ReadExact(d, reinterpret_cast<char*>(m), 2) || m[0] != 0xFF) return false;
    int marker = m[1];
    for (int fill = 0; marker == 0xFF && fill < 64; ++fill) {  // fill bytes
      char c;
      if (!d.getChar(&c)) return false;
      marker = static_cast<unsigned char>(c);
    }
    if (marker == 0xDA || marker == 0xD9 || marker == 0xFF) return false;  // picture data, end, junk
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;   // no length
    unsigned char len[2];
    if (!ReadExact(d, reinterpret_cast<char*>(len), 2)) return false;
    const int length = (len[0] << 8) | len[1];
    if (length < 2) return false;
    if (marker == 0xE1 && length >= 8) {
      QByteArray body = d.read(length - 2);
      if (body.size() != length - 2) return false;
      if (std::memcmp(body.constData(), "Exif\0\0", 6) == 0) {
        payload = std::move(body);
        return true;
      }
      continue;
    }
    if (!d.seek(d.pos() + length - 2)) return false;
  }
  return false;
}

struct TExifDataUnref {
  void operator()(ExifData* d) const { exif_data_unref(d); }
};

// One integer value of a SHORT or LONG entry; 0 when missing or malformed.
int EntryInt(ExifContent* ifd, ExifTag tag, ExifByteOrder order) {
  if (!ifd) return 0;
  ExifEntry* e = exif_content_get_entry(ifd, tag);
  if (!e || !e->data || e->components < 1) return 0;
  if (e->format == EXIF_FORMAT_SHORT && e->size >= 2) return exif_get_short(e->data, order);
  if (e->format == EXIF_FORMAT_LONG && e->size >= 4) {
    const ExifLong v = exif_get_long(e->data, order);
    return v > 0x7FFFFFFFu ? 0 : static_cast<int>(v);
  }
  return 0;
}

bool ParseExif(const QByteArray& payload, TExifInfo& info) {
  std::unique_ptr<ExifData, TExifDataUnref> ed(exif_data_new());
  if (!ed) return false;
  // Only read: never let libexif "repair" the data it was given.
  exif_data_unset_option(ed.get(), EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
  exif_data_load_data(ed.get(), reinterpret_cast<const unsigned char*>(payload.constData()),
                      static_cast<unsigned int>(payload.size()));
  const ExifByteOrder order = exif_data_get_byte_order(ed.get());
  info.orientation = EntryInt(ed->ifd[EXIF_IFD_0], EXIF_TAG_ORIENTATION, order);
  info.width = EntryInt(ed->ifd[EXIF_IFD_EXIF], EXIF_TAG_PIXEL_X_DIMENSION, order);
  info.height = EntryInt(ed->ifd[EXIF_IFD_EXIF], EXIF_TAG_PIXEL_Y_DIMENSION, order);
  if (ed->data && ed->size > 0) info.thumbnail = QByteArray(reinterpret_cast<const char*>(ed->data), ed->size);
  return true;
}

}  // namespace

int ExifOrientationQuarterTurns(int orientation) {
  switch (orientation) {
    case 5:  // mirrored along the main diagonal: the scene's top is on the left
    case 6:
      return 1;
    case 3:
    case 4:  // mirrored top to bottom
      return 2;
    case 7:  // mirrored along the other diagonal: the scene's top is on the right
    case 8:
      return 3;
    default:
      return 0;
  }
}

int LoadExifQuarterTurns(const QString& fileName) {
  QFile f;
  try {
    OpenImageFile(fileName, f);
  } catch (const EImageError&) {
    return 0;
  }
  TExifInfo info;
  return ReadExifInfo(f, info) ? ExifOrientationQuarterTurns(info.orientation) : 0;
}

bool ReadExifInfo(QIODevice& device, TExifInfo& info) {
  info = TExifInfo();
  QByteArray payload;
  if (!FindExifSegment(device, payload)) return false;
  return ParseExif(payload, info);
}

bool ExifThumbnailToBitmap(const TExifInfo& info, TBitmap32& bitmap) {
  bitmap.SetSize(0, 0);
  if (info.thumbnail.isEmpty() || info.width <= 0 || info.height <= 0) return false;
  TBitmap32 thumb;
  int storedW = 0, storedH = 0;
  if (!ReadJPEGSize(info.thumbnail, storedW, storedH) || int64_t(storedW) * storedH > kMaxThumbnailPixels) return false;
  try {
    DecodeJPEGStream(thumb, info.thumbnail);
  } catch (const EImageError& e) {
    qCDebug(lcImage, "EXIF thumbnail does not decode: %s", e.what());
    return false;
  }
  if (thumb.Empty()) return false;
  const int tw = thumb.Width(), th = thumb.Height();
  // The largest picture of the photo's proportions inside the thumbnail (the
  // camera may have added bands to fit its fixed thumbnail size).
  const double f = std::max(double(info.height) / th, double(info.width) / tw);
  const int w = Trunc(info.width / f), h = Trunc(info.height / f);
  if (w <= 0 || h <= 0) return false;
  TBitmap32 cut = thumb.Copy(QRect((tw - w) / 2, (th - h) / 2, w, h));
  if (cut.Empty()) return false;
  TurnQuarters(cut, ExifOrientationQuarterTurns(info.orientation));
  bitmap = std::move(cut);
  return true;
}

bool LoadExifThumbnail(const QString& fileName, TBitmap32& bitmap) {
  if (fileName.isEmpty()) {
    bitmap.SetSize(0, 0);
    return false;
  }
  QFile f;
  OpenImageFile(fileName, f);
  TExifInfo info;
  if (!ReadExifInfo(f, info)) {
    bitmap.SetSize(0, 0);
    return false;
  }
  return ExifThumbnailToBitmap(info, bitmap);
}

bool ExifThumbnailFromBytes(const QByteArray& fileBytes, TBitmap32& bitmap) {
  QBuffer buffer;
  buffer.setData(fileBytes);
  buffer.open(QIODevice::ReadOnly);
  TExifInfo info;
  if (!ReadExifInfo(buffer, info)) {
    bitmap.SetSize(0, 0);
    return false;
  }
  return ExifThumbnailToBitmap(info, bitmap);
}
