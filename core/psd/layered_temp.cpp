#include "core/psd/layered_temp.h"

#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <exception>
#include <new>

#include "core/base/binstream.h"
#include "core/base/sysreason.h"
#include "core/frames/frame_stream.h"
#include "core/image/image_error.h"
#include "core/image/png_codec.h"

namespace {
constexpr int kSignatureUnits = 16;

bool PageSizeOk(int64_t width, int64_t height) { return width > 0 && height > 0 && BitmapSizeAllowed(width, height); }
}  // namespace

QString LayeredTempPath(const QString& destFileName) {
  return QFileInfo(destFileName).absoluteDir().filePath(kLayeredTempFileName);
}

int LayeredTempLayerCount(int graphics, int texts, int persons, bool signAsLayer) {
  return graphics + texts + 1 + persons * (signAsLayer ? 2 : 1);
}

QString BackgroundLayerName() { return QStringLiteral("Background"); }
QString GraphicLayerName(int number) { return QStringLiteral("фото: ") + QString::number(number); }
QString TextLayerName(const QString& caption) { return QStringLiteral("Text: ") + caption; }
QString PersonLayerName(const QString& caption) { return caption; }
QString CaptionLayerName(const QString& caption) { return QStringLiteral("Подпись: ") + caption; }

// ---------------------------------------------------------------- writer

void WriteStreamString(TBinWriter& stream, const QString& s) { stream.WriteStr(s); }

TLayeredTempWriter::TLayeredTempWriter() = default;
TLayeredTempWriter::~TLayeredTempWriter() { Cancel(); }

bool TLayeredTempWriter::Fail(const QString& why) {
  fError = why;
  Cancel();
  return false;
}

bool TLayeredTempWriter::FileFail(const QString& what, int systemError) {
  fReason = fFile ? FileFailureReason(*fFile, systemError) : SystemReasonText(systemError);
  return Fail(QStringLiteral("%1: %2").arg(what, fReason));
}

bool TLayeredTempWriter::Put(const QByteArray& bytes) {
  errno = 0;
  if (fFile->write(bytes) != bytes.size()) {
    const int err = errno;
    return FileFail(QStringLiteral("невозможно записать %1").arg(fFile->fileName()), err);
  }
  return true;
}

void TLayeredTempWriter::Cancel() {
  if (fFile) fFile->cancelWriting();
  fFile.reset();
}

bool TLayeredTempWriter::Open(const QString& path, int width, int height, int dpi, int layerCount) {
  Cancel();
  fError.clear();
  fReason.clear();
  fWritten = fSkipped = 0;
  if (!PageSizeOk(width, height)) return Fail(QStringLiteral("недопустимый размер страницы %1 x %2").arg(width).arg(height));
  if (dpi < 1 || dpi > kLayeredTempMaxDpi) return Fail(QStringLiteral("недопустимое разрешение %1").arg(dpi));
  if (layerCount < 0 || layerCount > kLayeredTempMaxLayers)
    return Fail(QStringLiteral("недопустимое число слоёв %1").arg(layerCount));
  fFile = std::make_unique<QSaveFile>(path);
  errno = 0;
  if (!fFile->open(QIODevice::WriteOnly)) {
    const int err = errno;
    return FileFail(QStringLiteral("невозможно создать %1").arg(path), err);
  }
  fAnnounced = layerCount;
  TBinWriter out;
  WriteStreamString(out, kLayeredTempSignature);
  out.WriteInt32(width);
  out.WriteInt32(height);
  out.WriteInt32(dpi);
  out.WriteInt32(layerCount);
  return Put(out.Bytes());
}


QByteArray TLayeredTempWriter::EncodePicture(const TBitmap32& pixels) {
  QByteArray png;
  // The file only passes to the converter: the quick PNG settings keep a
  // page-sized layer from taking seconds.
  if (!pixels.Empty()) EncodePNGStream(pixels, png, 0, TPngCompression::Fast);
  return png;
}

bool TLayeredTempWriter::WriteLayer(int opacity, int left, int top, bool visible, const QString& name,
                                    const TBitmap32& pixels) {
  if (!fFile) return Fail(fError.isEmpty() ? QStringLiteral("файл слоёв не открыт") : fError);
  QByteArray png;
  try {
    png = EncodePicture(pixels);
  } catch (const std::exception& e) {
    return Fail(QStringLiteral("слой \"%1\": %2").arg(name, QString::fromUtf8(e.what())));
  }
  return WriteEncodedLayer(opacity, left, top, visible, name, png);
}

bool TLayeredTempWriter::WriteEncodedLayer(int opacity, int left, int top, bool visible, const QString& name,
                                           const QByteArray& picture) {
  if (!fFile) return Fail(fError.isEmpty() ? QStringLiteral("файл слоёв не открыт") : fError);
  if (picture.isEmpty()) {
    ++fSkipped;
    return true;
  }
  if (fWritten >= fAnnounced)
    return Fail(QStringLiteral("слоёв больше, чем объявлено (%1)").arg(fAnnounced));
  if (name.size() > kLayeredTempMaxNameUnits) return Fail(QStringLiteral("слишком длинное имя слоя"));
  TBinWriter out;
  out.WriteInt32(opacity < 0 ? 0 : (opacity > 255 ? 255 : opacity));
  out.WriteInt32(left);
  out.WriteInt32(top);
  out.WriteUInt8(visible ? 1 : 0);
  WriteStreamString(out, name);
  out.WriteBytes(picture);
  if (!Put(out.Bytes())) return false;
  ++fWritten;
  return true;
}

bool TLayeredTempWriter::Finish() {
  if (!fFile) return Fail(fError.isEmpty() ? QStringLiteral("файл слоёв не открыт") : fError);
  TBinWriter out;
  out.WriteInt32(kLayeredTempEndMarker);
  if (!Put(out.Bytes())) return false;
  errno = 0;
  const bool ok = fFile->commit();
  if (!ok) {
    const int err = errno;
    fReason = FileFailureReason(*fFile, err);
    fError = QStringLiteral("невозможно записать %1: %2").arg(fFile->fileName(), fReason);
  }
  fFile.reset();
  return ok;
}

// ---------------------------------------------------------------- reader

TLayeredTempReader::TLayeredTempReader(const void* data, int64_t size)
    : fData(static_cast<const uint8_t*>(data)), fSize(size < 0 ? 0 : size) {}

bool TLayeredTempReader::ReadHeader(TLayeredTempHeader& header) {
  TBinReader in(fData, fSize);
  try {
    const int32_t n = in.ReadInt32();
    if (n != kSignatureUnits || in.ReadUtf16(kSignatureUnits) != kLayeredTempSignature)
      throw EStreamError("не файл слоёв (неверная подпись)");
    TLayeredTempHeader h;
    h.Width = in.ReadInt32();
    h.Height = in.ReadInt32();
    h.Dpi = in.ReadInt32();
    h.LayerCount = in.ReadInt32();
    if (!PageSizeOk(h.Width, h.Height))
      throw EStreamError(QStringLiteral("недопустимый размер страницы %1 x %2").arg(h.Width).arg(h.Height).toStdString());
    if (h.Dpi < 1 || h.Dpi > kLayeredTempMaxDpi)
      throw EStreamError(QStringLiteral("недопустимое разрешение %1").arg(h.Dpi).toStdString());
    if (h.LayerCount < 0 || h.LayerCount > kLayeredTempMaxLayers)
      throw EStreamError(QStringLiteral("недопустимое число слоёв %1").arg(h.LayerCount).toStdString());
    header = h;
    fAnnounced = h.LayerCount;
    fPos = in.Position();
    fRecords = 0;
    fFailed = false;
    fError.clear();
    return true;
  } catch (const std::bad_alloc&) {
    throw;  // not the file's fault: the caller tells the user memory ran out
  } catch (const std::exception& e) {
    fFailed = true;
    fError = QStringLiteral("заголовок: %1").arg(QString::fromUtf8(e.what()));
    return false;
  }
}

TLayeredTempReader::TStep TLayeredTempReader::ReadRecord(TLayeredTempRecord& record) {
  if (fFailed) return TStep::Error;
  if (fAnnounced < 0) {
    fFailed = true;
    fError = QStringLiteral("заголовок не прочитан");
    return TStep::Error;
  }
  TBinReader in(fData, fSize);
  const int64_t start = fPos;
  try {
    in.Seek(fPos);
    const int32_t opacity = in.ReadInt32();
    if (opacity == kLayeredTempEndMarker) {
      if (!in.AtEnd()) throw EStreamError(QStringLiteral("%1 байт после метки конца").arg(in.Remaining()).toStdString());
      fPos = in.Position();
      return TStep::End;
    }
    if (opacity < 0 || opacity > 255)
      throw EStreamError(QStringLiteral("непрозрачность %1 вне диапазона").arg(opacity).toStdString());
    if (fRecords >= fAnnounced) throw EStreamError("слоёв больше, чем указано в заголовке, или нет метки конца");
    TLayeredTempRecord r;
    r.Index = fRecords + 1;
    r.Opacity = opacity;
    r.Left = in.ReadInt32();
    r.Top = in.ReadInt32();
    const uint8_t visible = in.ReadUInt8();
    if (visible > 1) throw EStreamError(QStringLiteral("признак видимости %1 не 0 и не 1").arg(visible).toStdString());
    r.Visible = visible == 1;
    r.Name = in.ReadStr(kLayeredTempMaxNameUnits);
    const TPngInfo png = ScanPNG(in);  // well-formed chunks inside the file, size within the cap
    r.PictureOffset = in.Position();
    r.PictureLength = png.length;
    r.PictureWidth = png.width;
    r.PictureHeight = png.height;
    // The layer's far edges must be page coordinates too.
    if (int64_t(r.Left) + png.width > INT32_MAX || int64_t(r.Top) + png.height > INT32_MAX)
      throw EStreamError("слой выходит за наибольшую координату");
    in.Skip(png.length);
    fPos = in.Position();
    ++fRecords;
    record = std::move(r);
    return TStep::Layer;
  } catch (const std::bad_alloc&) {
    throw;  // not the file's fault: the caller tells the user memory ran out
  } catch (const std::exception& e) {
    fFailed = true;
    fError = QStringLiteral("слой %1 (байт %2): %3").arg(fRecords + 1).arg(start).arg(QString::fromUtf8(e.what()));
    return TStep::Error;
  }
}

bool TLayeredTempReader::DecodePicture(const TLayeredTempRecord& record, TBitmap32& pixels, QString& error) const {
  try {
    TBinReader in(fData, fSize);
    in.Seek(record.PictureOffset);
    bool alphaUsed = false;
    TBitmap32 decoded;
    LoadPNGWithAlpha(decoded, in, alphaUsed);
    if (in.Position() != record.PictureOffset + record.PictureLength) throw EStreamError("picture moved");
    pixels = std::move(decoded);
    return true;
  } catch (const std::bad_alloc&) {
    // Not a fault of the file: the caller tells the user memory ran out.
    throw;
  } catch (const std::exception& e) {
    error = QStringLiteral("слой %1: %2").arg(record.Index).arg(QString::fromUtf8(e.what()));
    return false;
  }
}

TLayeredTempReader::TStep TLayeredTempReader::ReadLayer(TLayeredTempLayer& layer) {
  TLayeredTempRecord record;
  const TStep step = ReadRecord(record);
  if (step != TStep::Layer) return step;
  TLayeredTempLayer l;
  if (!DecodePicture(record, l.Pixels, fError)) {
    fFailed = true;
    return TStep::Error;
  }
  l.Opacity = record.Opacity;
  l.Left = record.Left;
  l.Top = record.Top;
  l.Visible = record.Visible;
  l.Name = std::move(record.Name);
  layer = std::move(l);
  return TStep::Layer;
}

bool ReadLayeredTemp(const QByteArray& bytes, TLayeredTempHeader& header, std::vector<TLayeredTempLayer>& layers,
                     QString* error) {
  TLayeredTempReader reader(bytes.constData(), bytes.size());
  layers.clear();
  bool ok = reader.ReadHeader(header);
  while (ok) {
    TLayeredTempLayer layer;
    const auto step = reader.ReadLayer(layer);
    if (step == TLayeredTempReader::TStep::End) break;
    if (step == TLayeredTempReader::TStep::Error) ok = false;
    else layers.push_back(std::move(layer));
  }
  if (!ok && error) *error = reader.ErrorString();
  return ok;
}
