#pragma once
// The one exception the picture readers and writers throw. Every decoder of this
// folder reports a broken, truncated, lying or too large picture with it (never a
// crash, an exit or an unbounded allocation); the message says what went wrong and
// is meant to be shown to the user as it is.

#include <QByteArray>
#include <QFile>
#include <QLoggingCategory>
#include <QString>
#include <cstdint>
#include <stdexcept>

class EImageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
  explicit EImageError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// What the readers of picture files say when the file itself fails them:
// %1 the file's name, %2 the system's reason (core/base/sysreason.h). What
// is wrong with the picture in a file that was read is the decoder's own
// text ("Изображение JPEG повреждено: ...").
inline const QString MsgImageNotOpened = QStringLiteral("Невозможно открыть файл \"%1\": %2");
inline const QString MsgImageNotRead = QStringLiteral("Невозможно прочитать файл \"%1\": %2");
// A file that was read but whose picture could not be decoded: this line
// names it, the decoder's own text follows on a line of its own.
inline const QString MsgImageNotDecoded = QStringLiteral("Невозможно прочитать изображение из файла \"%1\".");

// The decoders' words, the same for every format (`format` names it: "BMP").
// Data that is not a picture of the format at all:
QString NotThisFormatText(const char* format);
// no data:
QString NoImageDataText(const char* format);
// data of the format that is damaged, `detail` saying how (our own words):
QString DamagedImageText(const char* format, const QString& detail);
// a kind of picture of the format that this program does not read:
QString UnsupportedImageText(const char* format, const QString& detail);
// refused by the library that reads the format, with its own text, which
// is English and follows our words:
QString LibraryRefusedImageText(const char* format, const QString& libraryText);
// no memory for the decoded picture:
QString ImageMemoryText(const char* format);
// Throws what a decoder of the picture of `fileName` threw, said of the file
// (MsgImageNotDecoded): a photo of many added at once, or behind a person, is
// found by its name.
[[noreturn]] void ThrowForImageFile(const QString& fileName, const EImageError& e);
// An encoder given an empty picture.
inline const QString MsgNoImageToSave = QStringLiteral("Нет изображения для сохранения");

// Developer log of the codecs (library warnings, recovered damage).
Q_DECLARE_LOGGING_CATEGORY(lcImage)

// Size checks made before any pixel memory is allocated.

// Throws EImageError when width x height is empty, over the program's pixel cap
// (BitmapSizeAllowed, 64-bit) or over DecodePixelLimit(). `format` names the
// format in the message.
void CheckDecodeSize(const char* format, int64_t width, int64_t height);

// The most pixels a decoder allocates: kMaxBitmapPixels unless lowered. The fuzz
// targets lower it so that each input stays cheap; the program never does.
int64_t DecodePixelLimit();
void SetDecodePixelLimit(int64_t pixels);

// A picture of more than kPlausibleCheckPixels pixels must come with at least
// pixels / maxPixelsPerByte bytes of data: the formats checked this way cannot
// compress a picture further than that, so a shorter file has a lying header and
// would only make us allocate memory and burn time for nothing. Throws EImageError.
constexpr int64_t kPlausibleCheckPixels = int64_t(16) * 1024 * 1024;
void CheckDataPlausible(const char* format, int64_t width, int64_t height, int64_t dataBytes,
                        int64_t maxPixelsPerByte);

// The whole content of a picture file. Throws EImageError when the file cannot be
// read or is larger than any picture file we accept (2 GiB).
QByteArray ReadImageFileBytes(const QString& fileName);

// Opens a picture file into `file` for a reader that takes a QIODevice: only
// a regular file, and without waiting (a named pipe is refused at once).
// Throws EImageError with the reason when it cannot be opened.
void OpenImageFile(const QString& fileName, QFile& file);
