/*
 * Builds the user-facing texts and size checks that the picture decoders use, and opens or reads
 * picture files so that every failure becomes an EImageError naming the file. Each text helper
 * puts a format name such as "BMP" into a fixed sentence. CheckDecodeSize and CheckDataPlausible
 * run before any pixel memory is taken, against a pixel limit that can be changed at run time.
 * ThrowForImageFile wraps a decoder's message in a line that names the file.
 */
#include "core/image/image_error.h"

#include <QFile>
#include <atomic>
#include <cerrno>

#include "core/base/bitmap32.h"
#include "core/base/file_read.h"
#include "core/base/sysreason.h"

// Library warnings are for developers: shown only when enabled (QT_LOGGING_RULES).
Q_LOGGING_CATEGORY(lcImage, "albumora.image", QtInfoMsg)

namespace {
// Atomic so that decoders on other threads can read the limit while it is being set, without a
// data race.
std::atomic<int64_t> gDecodePixelLimit{kMaxBitmapPixels};
}

QString NotThisFormatText(const char* format) {
  return QStringLiteral("Данные не являются изображением %1").arg(QLatin1String(format));
}

QString NoImageDataText(const char* format) {
  return QStringLiteral("Нет данных изображения %1").arg(QLatin1String(format));
}

// The two-argument arg() fills %1 and %2 in one pass, so a '%' inside `detail` is never expanded
// again.
QString DamagedImageText(const char* format, const QString& detail) {
  return QStringLiteral("Изображение %1 повреждено: %2").arg(QLatin1String(format), detail);
}

QString UnsupportedImageText(const char* format, const QString& detail) {
  return QStringLiteral("Такое изображение %1 не поддерживается: %2").arg(QLatin1String(format), detail);
}

QString LibraryRefusedImageText(const char* format, const QString& libraryText) {
  return QStringLiteral("Изображение %1 не читается: %2").arg(QLatin1String(format), libraryText);
}

QString ImageMemoryText(const char* format) {
  return QStringLiteral("Недостаточно памяти для изображения %1").arg(QLatin1String(format));
}

int64_t DecodePixelLimit() { return gDecodePixelLimit.load(); }
void SetDecodePixelLimit(int64_t pixels) { gDecodePixelLimit = pixels; }

void CheckDecodeSize(const char* format, int64_t width, int64_t height) {
  if (width <= 0 || height <= 0)
    throw EImageError(
        QStringLiteral("Изображение %1 не имеет размера (%2 x %3)").arg(QLatin1String(format)).arg(width).arg(height));
  // Example: with the limit lowered to 1,000,000, a 1200 x 1000 header throws even though
  // BitmapSizeAllowed accepts it.
  if (!BitmapSizeAllowed(width, height) || width * height > DecodePixelLimit())
    throw EImageError(QStringLiteral("Изображение %1 слишком велико: %2 x %3 точек")
                          .arg(QLatin1String(format))
                          .arg(width)
                          .arg(height));
}

void CheckDataPlausible(const char* format, int64_t width, int64_t height, int64_t dataBytes,
                        int64_t maxPixelsPerByte) {
  // Empty sizes and a non-positive rate are left to CheckDecodeSize, so nothing is thrown here.
  if (width <= 0 || height <= 0 || maxPixelsPerByte <= 0) return;
  // Capping each side at INT32_MAX keeps width * height within int64_t.
  if (width > INT32_MAX || height > INT32_MAX)
    throw EImageError(QStringLiteral("Изображение %1 слишком велико").arg(QLatin1String(format)));
  const int64_t pixels = width * height;
  // Example: 8192 x 8192 is 67,108,864 pixels, which is over 16 Mi; at 8192 pixels a byte it needs
  // 8192 bytes, so 4000 bytes of data throws.
  if (pixels > kPlausibleCheckPixels && pixels / maxPixelsPerByte > dataBytes)
    throw EImageError(
        DamagedImageText(format, QStringLiteral("для %1 x %2 точек слишком мало данных").arg(width).arg(height)));
}

void ThrowForImageFile(const QString& fileName, const EImageError& e) {
  // e.what() holds UTF-8, because EImageError stores QString::toStdString(); '\r' puts the
  // decoder's text on a line of its own.
  throw EImageError(MsgImageNotDecoded.arg(fileName) + u'\r' + QString::fromUtf8(e.what()));
}

QByteArray ReadImageFileBytes(const QString& fileName) {
  constexpr qint64 kMaxFileBytes = qint64(2) * 1024 * 1024 * 1024;
  // Named pipes and devices could stream for ever, or wait for a writer: a
  // picture is a regular file.
  TReadFile f;
  if (!f.Open(fileName)) throw EImageError(MsgImageNotOpened.arg(fileName, f.ErrorString()));
  // The size is checked before reading, so a file over 2 GiB (2,147,483,648 bytes) fails with the
  // system's EFBIG text and no buffer is allocated.
  if (f.Size() > kMaxFileBytes) throw EImageError(MsgImageNotRead.arg(fileName, SystemReasonText(EFBIG)));
  QByteArray bytes;
  if (!f.ReadAll(bytes)) throw EImageError(MsgImageNotRead.arg(fileName, f.ErrorString()));
  return bytes;
}

void OpenImageFile(const QString& fileName, QFile& file) {
  TReadFile f;
  if (!f.Open(fileName)) throw EImageError(MsgImageNotOpened.arg(fileName, f.ErrorString()));
  if (!file.open(f.Handle(), QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
    throw EImageError(MsgImageNotOpened.arg(fileName, FileFailureReason(file, 0)));
  // Release comes only after the QFile has taken the handle, so the handle has exactly one closer.
  f.Release();  // the QFile closes it now
}
