#pragma once
// JPEG through libjpeg (6.2 programming interface of libjpeg-turbo): photo files
// decoded at a reduced scale straight into the bitmap's rows, and the JPEG blocks
// that project, frame and template files embed.
//
// Scale index: 0, 1, 2, 3 ask for 1/1, 1/2, 1/4, 1/8 of the stored size (libjpeg's
// scaled decoding; each side is rounded up). Other values are clamped into 0..3.
//
// Every decoder throws EImageError (core/image/image_error.h) on failure and then
// leaves the bitmap as it was. libjpeg's own errors keep its text after ours:
// "Изображение JPEG не читается: " + the library's text. A file cut short inside its
// picture data still decodes by default: libjpeg is handed an end-of-image marker,
// logs a warning and fills the missing rows itself (grey). Callers that must not
// take such a picture for a whole one ask for TJpegCutShort::Refuse.

#include <QByteArray>
#include <QRect>
#include <QString>
#include <cstddef>
#include <cstdint>

#include "core/base/bitmap32.h"
#include "core/image/image_error.h"

constexpr int kJPEGMaxScaleIndex = 3;

// What a decode does when the picture data ends before the picture does
// (libjpeg's "premature end of data segment"): Fill keeps what libjpeg makes of
// it, the missing part grey; Refuse throws EJpegCutShort. Warnings that leave
// the picture whole (extraneous bytes before a marker, a missing end-of-image
// marker after complete data) decode in either case.
enum class TJpegCutShort { Fill, Refuse };

// The refusal of a picture whose data ends early; its message is for the user.
class EJpegCutShort : public EImageError {
 public:
  EJpegCutShort();
};
inline const QString kJpegCutShortText =
    QStringLiteral("Файл повреждён: данные снимка обрываются, часть изображения не сохранилась");

// Decodes a whole JPEG into `bitmap` (resized to the decoded size, alpha 255).
// Grey, YCbCr and RGB data come out directly; CMYK data (YCCK, and plain CMYK as
// Adobe programs store it inverted or as others store it) is converted to RGB.
void DecodeJPEGScaled(TBitmap32& bitmap, const uint8_t* data, size_t size, int scaleIndex = 0,
                      TJpegCutShort cutShort = TJpegCutShort::Fill);
void DecodeJPEGScaled(TBitmap32& bitmap, const QByteArray& bytes, int scaleIndex = 0,
                      TJpegCutShort cutShort = TJpegCutShort::Fill);

// Reads the file (throws EImageError when it cannot) and decodes it; what the
// decoder refuses is said of the file (ThrowForImageFile), except EJpegCutShort.
void LoadJPEGFile(TBitmap32& bitmap, const QString& fileName, int scaleIndex = 0,
                  TJpegCutShort cutShort = TJpegCutShort::Fill);

// The decoder for embedded JPEG blocks: the same decoder, the whole of `bytes`.
void DecodeJPEGStream(TBitmap32& bitmap, const QByteArray& bytes, int scaleIndex = 0);
// Decodes a picture that is only ever shown within `width` x `height` (a
// preview, a thumbnail) at the smallest scale that still covers that size
// (1/1 .. 1/8, libjpeg's scaled decoding), so a huge picture never takes its
// full size in memory. Throws EImageError when even that scale is more than
// `maxSide` on a side, or when decoding would need more work memory than
// such a picture does (a huge progressive file).
void DecodeJPEGToShow(TBitmap32& bitmap, const QByteArray& bytes, int width, int height, int maxSide);
// The first `rows` rows (at least one; all when the picture has fewer) of
// what DecodeJPEGStream decodes, pixel for pixel the same; the data below
// them is not decoded where the file allows (a single-scan file). Returns the
// height of the whole decoded picture.
int DecodeJPEGStreamRows(TBitmap32& bitmap, const QByteArray& bytes, int scaleIndex, int rows);
// Enough of what DecodeJPEGStream decodes to hold `region` (of the decoded
// picture): the rows down to the region's bottom (as DecodeJPEGStreamRows),
// of which only `exact` (holding the region) are the pixels of the whole
// decode, the rest zero. Where that is not exactly the same (progressive or
// chroma-subsampled files) all columns of the rows are decoded and `exact`
// is all of them. Returns the height of the whole decoded picture.
int DecodeJPEGStreamRegion(TBitmap32& bitmap, const QByteArray& bytes, int scaleIndex, const QRect& region,
                           QRect& exact);

// Replaces `out` by the baseline JFIF encoding of the colour channels of `bitmap`
// (alpha is dropped) at `quality` (1..100), with a density of `dpi` dots per inch.
// Callers use 100 for stored photos and 75 for the pictures of frame and template
// files. Throws EImageError(MsgNoImageToSave) for an empty bitmap.
void EncodeJPEGStream(const TBitmap32& bitmap, QByteArray& out, int quality, int dpi = 300);

// Decodes a whole JPEG at full size into `bitmap` and encodes it again into
// `encoded` as EncodeJPEGStream does, the same bytes, while it decodes: each
// band of rows goes to the encoder, on a thread of its own, as soon as it is
// decoded. Throws EImageError as the two would (EJpegCutShort for data that
// ends early when asked to refuse it); nothing changes then.
void DecodeAndEncodeJPEG(TBitmap32& bitmap, const QByteArray& bytes, QByteArray& encoded, int quality, int dpi,
                         TJpegCutShort cutShort = TJpegCutShort::Fill);

// The stored size from the header alone (cheap). False when the data is no JPEG.
bool ReadJPEGSize(const QByteArray& bytes, int& width, int& height);

// The size a decode at `scaleIndex` gives for a picture stored as width x height.
void JPEGScaledSize(int width, int height, int scaleIndex, int& scaledWidth, int& scaledHeight);

// The largest scale index whose decode of a width x height picture is still at least
// minWidth x minHeight (0 when even the full size is smaller), so callers decode only
// the resolution they need.
int JPEGScaleIndexFor(int width, int height, int minWidth, int minHeight);
