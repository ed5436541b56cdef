/*
 * Holds one table of picture formats, built once from this program's codecs plus the formats
 * QImageReader reads, and looks up entries by extension. The table also yields the photo
 * extensions and the open-dialog filter. LoadImageFile picks the decoder from the entry: JPEG goes
 * to LoadJPEGFile, Qt formats get an open QFile, and every other format gets the whole file as
 * bytes. Decoder errors are then restated for the file. WriteImageFile encodes to a byte array and
 * stores it with SaveFileAtomic; SaveImageFile adds a message box on top of it.
 */
#include "core/image/image_file.h"

#include <QFile>
#include <QImageReader>
#include <QStringList>
#include <new>

#include "core/base/atomicfile.h"
#include "core/base/numeric.h"
#include "core/base/uiservices.h"
#include "core/image/bmp_codec.h"
#include "core/image/jpeg_codec.h"
#include "core/image/pcx_codec.h"
#include "core/image/png_codec.h"
#include "core/image/tiff_codec.h"
#include "core/pixel/resample.h"

namespace {

// Used for every JPEG written by WriteImageFile.
constexpr int kSavedJpegQuality = 100;

// Entries that share a description (.jpg/.jpeg/.jpe, .png/.pcl, .tif/.tiff) must stay next to each
// other, because ImageOpenFilter groups only consecutive entries with equal descriptions.
std::vector<TImageFormat> BuildFormats() {
  const QString jpeg = QStringLiteral("JPEG Image File");
  const QString png = QStringLiteral("Изображение PNG");
  const QString tiff = QStringLiteral("Изображение TIFF");
  std::vector<TImageFormat> t = {
      {QStringLiteral(".jpg"), jpeg, TImageCodec::Jpeg, true, true},
      {QStringLiteral(".jpeg"), jpeg, TImageCodec::Jpeg, true, true},
      {QStringLiteral(".jpe"), jpeg, TImageCodec::Jpeg, true, true},
      {QStringLiteral(".bmp"), QStringLiteral("Bitmaps"), TImageCodec::Bmp, true, true},
      {QStringLiteral(".pcx"), QStringLiteral("Изображение PCX"), TImageCodec::Pcx, true, true},
      {QStringLiteral(".png"), png, TImageCodec::Png, true, true},
      {QStringLiteral(".pcl"), png, TImageCodec::Png, true, false},
      {QStringLiteral(".tif"), tiff, TImageCodec::Tiff, true, false},
      {QStringLiteral(".tiff"), tiff, TImageCodec::Tiff, true, false},
  };
  // Qt's names are compared only with our own entries, so a Qt "jpg" or "png" adds nothing; Qt's
  // "gif", for example, becomes ".gif" described as "Изображение GIF", neither photo nor saveable.
  const size_t own = t.size();
  for (const QByteArray& f : QImageReader::supportedImageFormats()) {
    const QString ext = QLatin1Char('.') + QString::fromLatin1(f).toLower();
    bool known = false;
    for (size_t i = 0; i < own; ++i) known = known || t[i].ext == ext;
    if (!known)
      t.push_back({ext, QStringLiteral("Изображение ") + QString::fromLatin1(f).toUpper(), TImageCodec::QtReader, false, false});
  }
  return t;
}

void ShowSaveFailure(const QString& text) {
  Ui().MessageBox(text, QStringLiteral("Ошибка!"), mbOK | mbCancel, TMsgIcon::Error, mbOK);
}

// The picture of an open file of a format Qt's readers take.
void DecodeWithQt(QFile& file, const TImageFormat& fmt, TBitmap32& bitmap) {
  // The reader is told the format from the lower-case extension without its dot; the upper-case
  // name is only for messages.
  QImageReader reader(&file, fmt.ext.mid(1).toLatin1());
  const QByteArray format = fmt.ext.mid(1).toUpper().toLatin1();
  const QSize size = reader.size();
  // A header size lets a huge picture be refused before read() allocates it; the size is checked
  // again after reading, because some readers report no size in advance.
  if (size.isValid()) CheckDecodeSize(format.constData(), size.width(), size.height());
  QImage image;
  if (!reader.read(&image)) throw EImageError(LibraryRefusedImageText(format.constData(), reader.errorString()));
  CheckDecodeSize(format.constData(), image.width(), image.height());
  TBitmap32 decoded = TBitmap32::FromQImage(image);
  if (decoded.Empty()) throw EImageError(ImageMemoryText(format.constData()));
  // `bitmap` is assigned only after every check has passed, so any throw leaves it as it was.
  bitmap = std::move(decoded);
}

}  // namespace

const std::vector<TImageFormat>& ImageFormats() {
  // A function-local static is initialised once, and thread-safely; the vector never changes
  // afterwards, so the pointers FindImageFormat returns stay valid.
  static const std::vector<TImageFormat> formats = BuildFormats();
  return formats;
}

void RegisterImageFormats() { ImageFormats(); }

QString ImageFileExt(const QString& fileName) {
  const qsizetype slash = fileName.lastIndexOf(QLatin1Char('/'));
  const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
  // Only '/' separates path components here. Examples: "dir.v2/photo" gives "", because the dot
  // comes before the slash; "a/b.JPG" gives ".JPG"; "photo." gives ".".
  if (dot < 0 || dot < slash) return QString();
  return fileName.mid(dot);
}

const TImageFormat* FindImageFormat(const QString& fileName) {
  const QString ext = ImageFileExt(fileName).toLower();
  if (ext.isEmpty()) return nullptr;
  for (const TImageFormat& f : ImageFormats())
    if (f.ext == ext) return &f;
  return nullptr;
}

QString PhotoExtensions() {
  QStringList parts;
  for (const TImageFormat& f : ImageFormats())
    if (f.photo) parts << f.ext.toUpper();
  return parts.join(QStringLiteral("; "));
}

bool IsPhotoFileName(const QString& fileName) {
  const QString ext = ImageFileExt(fileName).toUpper();
  if (ext.isEmpty()) return false;
  // Whole entries of the list only: a bare "." or a piece of an extension
  // (".JP", ".T") names no photo format.
  return PhotoExtensions().split(QStringLiteral("; ")).contains(ext);
}

QString ImageOpenFilter() {
  QStringList all, entries;
  const std::vector<TImageFormat>& formats = ImageFormats();
  // j always passes i, because formats[i] matches its own description, so every round moves on;
  // three JPEG entries give "JPEG Image File (*.jpg;*.jpeg;*.jpe)|*.jpg;*.jpeg;*.jpe".
  for (size_t i = 0; i < formats.size();) {
    QStringList masks;
    size_t j = i;
    for (; j < formats.size() && formats[j].description == formats[i].description; ++j)
      masks << QLatin1Char('*') + formats[j].ext;
    const QString m = masks.join(QLatin1Char(';'));
    entries << QStringLiteral("%1 (%2)|%2").arg(formats[i].description, m);
    all << masks;
    i = j;
  }
  const QString a = all.join(QLatin1Char(';'));
  return QStringLiteral("Все изображения (%1)|%1|").arg(a) + entries.join(QLatin1Char('|'));
}

bool LoadImageFile(const QString& fileName, TBitmap32& bitmap, int scaleIndex, TJpegCutShort cutShort) {
  // A name without extension has always gone to the JPEG decoder.
  if (ImageFileExt(fileName).isEmpty()) {
    // LoadJPEGFile reads the file and states its own errors for the file, so this path needs no
    // wrapping here.
    LoadJPEGFile(bitmap, fileName, scaleIndex, cutShort);
    return true;
  }
  const TImageFormat* fmt = FindImageFormat(fileName);
  if (!fmt)
    throw EImageError(QStringLiteral("Файл \"%1\" не читается: изображения с расширением %2 не поддерживаются")
                          .arg(fileName, ImageFileExt(fileName)));
  if (fmt->codec == TImageCodec::Jpeg) {
    LoadJPEGFile(bitmap, fileName, scaleIndex, cutShort);
    return true;
  }
  // The file is had first, its failures telling the file and the system's
  // reason; what its decoder refuses is then said of the file.
  QFile file;
  QByteArray bytes;
  // The opening or reading happens outside the try block, so its errors, which already name the
  // file and the system's reason, are not wrapped a second time.
  if (fmt->codec == TImageCodec::QtReader)
    OpenImageFile(fileName, file);
  else
    bytes = ReadImageFileBytes(fileName);
  try {
    switch (fmt->codec) {
      // Unreachable, since JPEG returned above; it keeps the switch complete.
      case TImageCodec::Jpeg:  // read above
        break;
      case TImageCodec::Png:
        DecodePNGStream(bitmap, bytes);
        break;
      case TImageCodec::Bmp:
        DecodeBMPStream(bitmap, bytes);
        break;
      case TImageCodec::Pcx:
        // Older versions saved BMP data under ".pcx" names.
        if (bytes.startsWith("BM"))
          DecodeBMPStream(bitmap, bytes);
        else
          DecodePCXStream(bitmap, bytes);
        break;
      case TImageCodec::Tiff:
        DecodeTIFFStream(bitmap, bytes);
        break;
      case TImageCodec::QtReader:
        DecodeWithQt(file, *fmt, bitmap);
        break;
    }
  } catch (const EImageError& e) {
    // Only EImageError is restated; any other exception, such as std::bad_alloc, passes up
    // unchanged.
    ThrowForImageFile(fileName, e);
  }
  return true;
}

bool WriteImageFile(const QString& fileName, const TBitmap32& bitmap, int dpi, QString* error) {
  // This text, with the picture's size, is the message for every failure except running out of
  // memory.
  const QString failed = QStringLiteral("Cохранение в %1 не выполнено!\rРазмер %2x%3")
                             .arg(fileName)
                             .arg(bitmap.Width())
                             .arg(bitmap.Height());
  const TImageFormat* fmt = FindImageFormat(fileName);
  // Every Tiff and QtReader entry has canSave false, so those formats stop here with nothing
  // written.
  if (!fmt || !fmt->canSave) {
    qCWarning(lcImage, "no writer for %s", qUtf8Printable(fileName));
    if (error) *error = failed;
    return false;
  }
  try {
    QByteArray bytes;
    switch (fmt->codec) {
      case TImageCodec::Jpeg:
        EncodeJPEGStream(bitmap, bytes, kSavedJpegQuality, dpi);
        break;
      case TImageCodec::Png:
        EncodePNGStream(bitmap, bytes, dpi);
        break;
      case TImageCodec::Bmp:
        EncodeBMPStream(bitmap, bytes, dpi);
        break;
      case TImageCodec::Pcx:
        EncodePCXStream(bitmap, bytes, dpi);
        break;
      case TImageCodec::Tiff:
      case TImageCodec::QtReader:
        // Only reached if the table is changed to mark such a format saveable.
        throw EImageError(QStringLiteral("Запись изображений этого формата не поддерживается"));
    }
    QString why;
    if (!SaveFileAtomic(fileName, bytes, &why)) {
      // The fixed text, then what the system said, so the user knows whether
      // the disk is full, the folder read-only or missing.
      if (error) *error = failed + u'\r' + why;
      return false;
    }
    return true;
  } catch (const std::bad_alloc&) {
    if (error) *error = QStringLiteral("Не достаточно ресурсов для выполнения сохранения!");
  } catch (const std::exception& e) {
    // Encoder errors, including EImageError, reach only the log with their own text; the user gets
    // the fixed text.
    qCWarning(lcImage, "saving %s failed: %s", qUtf8Printable(fileName), e.what());
    if (error) *error = failed;
  }
  return false;
}

bool SaveImageFile(const QString& fileName, const TBitmap32& bitmap, int dpi) {
  QString error;
  if (WriteImageFile(fileName, bitmap, dpi, &error)) return true;
  ShowSaveFailure(error);
  return false;
}

void DrawLetterboxed(TBitmap32& src, TBitmap32& dst) {
  const int W = dst.Width(), H = dst.Height();
  // An empty dst returns before src's resampler is changed; a failed SetSize also leaves dst as it
  // was.
  if (dst.Empty()) return;
  TBitmap32 work;
  if (!work.SetSize(W, H)) return;
  work.Clear(0xFFFFFFFFu);
  src.Resampler = TResamplerKind::rkLinear;
  if (!src.Empty()) {
    const int sw = src.Width(), sh = src.Height();
    int left = 0, top = 0, right = W, bottom = H;
    // Example: src 400 x 200 into a 100 x 100 dst: 40000 > 20000, h = 50, top = 25, bottom = 75,
    // so the picture fills rows 25..74 and white bands fill the rest; equal aspect ratios take the
    // else branch and fill dst exactly.
    if (int64_t(sw) * H > int64_t(W) * sh) {  // relatively wider: bands above and below
      const double h = double(W) * sh / sw;
      top = Round(H - h) / 2;
      bottom = Round(H + h) / 2;
    } else {
      const double w = double(H) * sw / sh;
      left = Round(W - w) / 2;
      right = Round(W + w) / 2;
    }
    StretchDraw(work, QRect(left, top, right - left, bottom - top), src);
  }
  // Done after drawing, so any transparency copied from src is replaced by full opacity.
  work.SetAlpha(255);
  dst = std::move(work);
}
