#include "core/image/image_error.h"

#include <QFile>
#include <atomic>

#include "core/base/bitmap32.h"
#include "core/base/file_read.h"

// Library warnings are for developers: shown only when enabled (QT_LOGGING_RULES).
Q_LOGGING_CATEGORY(lcImage, "albumora.image", QtInfoMsg)

namespace {
std::atomic<int64_t> gDecodePixelLimit{kMaxBitmapPixels};
}

int64_t DecodePixelLimit() { return gDecodePixelLimit.load(); }
void SetDecodePixelLimit(int64_t pixels) { gDecodePixelLimit = pixels; }

void CheckDecodeSize(const char* format, int64_t width, int64_t height) {
  if (width <= 0 || height <= 0)
    throw EImageError(
        QStringLiteral("%1 picture has no size (%2 x %3)").arg(QLatin1String(format)).arg(width).arg(height));
  if (!BitmapSizeAllowed(width, height) || width * height > DecodePixelLimit())
    throw EImageError(QStringLiteral("%1 picture is too large: %2 x %3 pixels")
                          .arg(QLatin1String(format))
                          .arg(width)
                          .arg(height));
}

void CheckDataPlausible(const char* format, int64_t width, int64_t height, int64_t dataBytes,
                        int64_t maxPixelsPerByte) {
  if (width <= 0 || height <= 0 || maxPixelsPerByte <= 0) return;
  if (width > INT32_MAX || height > INT32_MAX)
    throw EImageError(QStringLiteral("%1 picture is too large").arg(QLatin1String(format)));
  const int64_t pixels = width * height;
  if (pixels > kPlausibleCheckPixels && pixels / maxPixelsPerByte > dataBytes)
    throw EImageError(QStringLiteral("%1 data is far too short for a picture of %2 x %3 pixels")
                          .arg(QLatin1String(format))
                          .arg(width)
                          .arg(height));
}

QByteArray ReadImageFileBytes(const QString& fileName) {
  constexpr qint64 kMaxFileBytes = qint64(2) * 1024 * 1024 * 1024;
  // Named pipes and devices could stream for ever, or wait for a writer: a
  // picture is a regular file.
  TReadFile f;
  if (!f.Open(fileName)) throw EImageError(QStringLiteral("Cannot open %1: %2").arg(fileName, f.ErrorString()));
  if (f.Size() > kMaxFileBytes) throw EImageError(QStringLiteral("%1 is too large for a picture file").arg(fileName));
  QByteArray bytes;
  if (!f.ReadAll(bytes)) throw EImageError(QStringLiteral("Cannot read %1: %2").arg(fileName, f.ErrorString()));
  return bytes;
}

void OpenImageFile(const QString& fileName, QFile& file) {
  TReadFile f;
  if (!f.Open(fileName)) throw EImageError(QStringLiteral("Cannot open %1: %2").arg(fileName, f.ErrorString()));
  if (!file.open(f.Handle(), QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
    throw EImageError(QStringLiteral("Cannot open %1: %2").arg(fileName, file.errorString()));
  f.Release();  // the QFile closes it now
}
