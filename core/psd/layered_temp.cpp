/*
 * Writes and reads a layered temp file: a header (the signature as a counted UTF-16 string, then
 * width, height, dpi and layer count as int32), then one record per layer (opacity, left, top, a
 * visibility byte, the name string and PNG bytes), then an int32 end marker. TLayeredTempWriter
 * goes Open, then WriteLayer or WriteEncodedLayer, then Finish, through a QSaveFile; any failure
 * cancels the file and keeps the message in fError. TLayeredTempReader reads the same layout from
 * memory or from a file handle. Once it fails, every later ReadRecord returns Error.
 * std::bad_alloc always passes through to the caller.
 */
#include "core/psd/layered_temp.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <new>

#include "core/base/binstream.h"
#include "core/base/file_read.h"
#include "core/base/sysreason.h"
#include "core/frames/frame_stream.h"
#include "core/image/image_error.h"
#include "core/image/png_codec.h"

namespace {
// The reader requires the signature's stored count to equal this, followed by exactly this many
// UTF-16 units.
constexpr int kSignatureUnits = 16;

// Takes int64 so the reader can pass the header's int32 fields unchanged; writer and reader share
// it, so their page limits agree.
bool PageSizeOk(int64_t width, int64_t height) { return width > 0 && height > 0 && BitmapSizeAllowed(width, height); }
}  // namespace

// The temp file lies in the destination's directory under the fixed name kLayeredTempFileName.
QString LayeredTempPath(const QString& destFileName) {
  return QFileInfo(destFileName).absoluteDir().filePath(kLayeredTempFileName);
}

// One background layer plus one per graphic and text, and one or two per person. Example: 3
// graphics, 2 texts, 4 persons with signAsLayer gives 3 + 2 + 1 + 8 = 14.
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
// Destroying a writer before Finish cancels the QSaveFile, so nothing is committed.
TLayeredTempWriter::~TLayeredTempWriter() { Cancel(); }

// Returns false so callers can `return Fail(...)`; after it fFile is null, and later writes fail
// with the stored message.
bool TLayeredTempWriter::Fail(const QString& why) {
  fError = why;
  Cancel();
  return false;
}

// Takes the reason from the file while one is open, otherwise from the system error alone.
bool TLayeredTempWriter::FileFail(const QString& what, int systemError) {
  fReason = fFile ? FileFailureReason(*fFile, systemError) : SystemReasonText(systemError);
  return Fail(QStringLiteral("%1: %2").arg(what, fReason));
}

// errno is cleared first so the value read after a short write belongs to this write; any short
// write counts as failure.
bool TLayeredTempWriter::Put(const QByteArray& bytes) {
  errno = 0;
  if (fFile->write(bytes) != bytes.size()) {
    const int err = errno;
    return FileFail(QStringLiteral("невозможно записать %1").arg(fFile->fileName()), err);
  }
  return true;
}

// Safe to repeat: with no file open it only resets the pointer.
void TLayeredTempWriter::Cancel() {
  if (fFile) fFile->cancelWriting();
  fFile.reset();
}

// Clears the state of any earlier file and checks the arguments before creating the file, so bad
// arguments never create one.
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
  // WriteEncodedLayer refuses any record beyond this count.
  fAnnounced = layerCount;
  TBinWriter out;
  WriteStreamString(out, kLayeredTempSignature);
  out.WriteInt32(width);
  out.WriteInt32(height);
  out.WriteInt32(dpi);
  out.WriteInt32(layerCount);
  return Put(out.Bytes());
}


// An empty bitmap gives an empty array, which WriteEncodedLayer skips rather than writes.
QByteArray TLayeredTempWriter::EncodePicture(const TBitmap32& pixels) {
  QByteArray png;
  // The file only passes to the converter: the quick PNG settings keep a
  // page-sized layer from taking seconds.
  if (!pixels.Empty()) EncodePNGStream(pixels, png, 0, TPngCompression::Fast);
  return png;
}

// An encoding exception cancels the whole file, and the layer's name goes into the message.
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

// An empty picture only bumps fSkipped and uses up none of the announced count. The file then
// holds fewer records than announced, which the reader accepts when it finds the end marker.
bool TLayeredTempWriter::WriteEncodedLayer(int opacity, int left, int top, bool visible, const QString& name,
                                           const QByteArray& picture) {
  if (!fFile) return Fail(fError.isEmpty() ? QStringLiteral("файл слоёв не открыт") : fError);
  if (picture.isEmpty()) {
    ++fSkipped;
    return true;
  }
  if (fWritten >= fAnnounced)
    return Fail(QStringLiteral("слоёв больше, чем объявлено (%1)").arg(fAnnounced));
  // The limit counts UTF-16 units, as the reader's check does.
  if (name.size() > kLayeredTempMaxNameUnits) return Fail(QStringLiteral("слишком длинное имя слоя"));
  TBinWriter out;
  // Clamped to 0..255, the only range the reader accepts; for example 300 is stored as 255.
  out.WriteInt32(opacity < 0 ? 0 : (opacity > 255 ? 255 : opacity));
  out.WriteInt32(left);
  out.WriteInt32(top);
  // The reader rejects any visibility byte other than 0 or 1.
  out.WriteUInt8(visible ? 1 : 0);
  WriteStreamString(out, name);
  out.WriteBytes(picture);
  if (!Put(out.Bytes())) return false;
  ++fWritten;
  return true;
}

// The marker stands where a record's opacity would; the reader tests for it before checking the
// opacity range.
bool TLayeredTempWriter::Finish() {
  if (!fFile) return Fail(fError.isEmpty() ? QStringLiteral("файл слоёв не открыт") : fError);
  TBinWriter out;
  out.WriteInt32(kLayeredTempEndMarker);
  if (!Put(out.Bytes())) return false;
  // The commit does not see its own last flush fail (a file size limit, a
  // disk that fills) and would keep a file cut short: flushed and checked first.
  errno = 0;
  bool ok = fFile->flush();
  int err = errno;
  // A failed flush cancels instead of committing, so a short file never replaces the destination.
  if (!ok) {
    fFile->cancelWriting();
  } else {
    errno = 0;
    ok = fFile->commit();
    err = errno;
  }
  if (!ok) {
    fReason = FileFailureReason(*fFile, err);
    fError = QStringLiteral("невозможно записать %1: %2").arg(fFile->fileName(), fReason);
  }
  // The writer is closed whether or not the commit succeeded; fError and fReason keep the cause.
  fFile.reset();
  return ok;
}

// ---------------------------------------------------------------- reader

namespace {
// The fields of a record before its name's units: opacity, left, top, the
// visibility flag and the name's count.
constexpr int64_t kRecordFixedBytes = 4 + 4 + 4 + 1 + 4;
// Signature count (4) + 16 UTF-16 units (32) + four int32 fields (16) = 52 bytes.
constexpr int64_t kHeaderBytes = 4 + 2 * kSignatureUnits + 4 * 4;
constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

// The file could not be read: it is not the file's content that is at fault.
class EReadFailed : public EStreamError {
 public:
  using EStreamError::EStreamError;
};

// PNG chunk lengths are stored big-endian.
uint32_t BigEndian32(const uint8_t* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}
}  // namespace

// A negative size is treated as empty; reads take the memory path whenever fFd is negative.
TLayeredTempReader::TLayeredTempReader(const void* data, int64_t size)
    : fData(static_cast<const uint8_t*>(data)), fSize(size < 0 ? 0 : size) {}

// The size is taken once here; a file that shrinks later is reported by ReadAt as EReadFailed.
TLayeredTempReader::TLayeredTempReader(const QFileDevice& file)
    : fFd(file.handle()), fSize(std::max<qint64>(0, file.size())) {}

// Writing the test as count > fSize - pos avoids the overflow pos + count could cause. Going past
// fSize is a content error; a failed or short system read is EReadFailed.
void TLayeredTempReader::ReadAt(int64_t pos, void* dst, int64_t count) const {
  if (pos < 0 || count < 0 || count > fSize - pos) throw EStreamError("unexpected end of file");
  if (fFd < 0) {
    if (count > 0) std::memcpy(dst, fData + pos, static_cast<size_t>(count));
    return;
  }
  const int64_t got = ReadFileAt(fFd, dst, count, pos);
  if (got < 0) throw EReadFailed(LastSystemReason().toStdString());
  if (got != count)
    throw EReadFailed(
        QStringLiteral("файл стал короче во время чтения (при открытии в нём было %1 байт)").arg(fSize).toStdString());
}

// From memory it reads the data in place; from a file the bytes go into `storage`, which must
// outlive the returned reader.
TBinReader TLayeredTempReader::Piece(int64_t pos, int64_t count, QByteArray& storage) const {
  if (pos < 0 || count < 0 || count > fSize - pos) throw EStreamError("unexpected end of file");
  if (fFd < 0) return TBinReader(fData + pos, count);
  storage = QByteArray(static_cast<qsizetype>(count), Qt::Uninitialized);
  ReadAt(pos, storage.data(), count);
  return TBinReader(storage.constData(), storage.size());
}

// The memory path returns fromRawData without copying, so the data must outlive the result.
QByteArray TLayeredTempReader::PictureAt(int64_t pos) const {
  if (fFd < 0) {
    const TPngInfo png = ScanPNG(TBinReader(fData + pos, fSize - pos));
    return QByteArray::fromRawData(reinterpret_cast<const char*>(fData + pos), static_cast<qsizetype>(png.length));
  }
  // The chunks' lengths give the image's end; the bytes are then read at
  // once and ScanPNG checks them whole.
  uint8_t head[8];
  if (fSize - pos < 8) throw EStreamError("bad PNG image: no signature");
  ReadAt(pos, head, 8);
  if (std::memcmp(head, kPngSignature, 8) != 0) throw EStreamError("bad PNG image: no signature");
  int64_t end = pos + 8;
  for (;;) {
    // Each chunk is 4 length bytes, 4 type bytes, the data and a 4-byte CRC: 12 + len. An IEND
    // chunk with len 0 moves end by 12.
    if (fSize - end < 12) throw EStreamError("bad PNG image: ends before IEND");
    ReadAt(end, head, 8);
    const uint32_t len = BigEndian32(head);
    // Rejects lengths over 2^31 - 1 and any chunk reaching past the file's end before it is added
    // to end.
    if (len > 0x7FFFFFFFu || int64_t(len) > fSize - end - 12) throw EStreamError("bad PNG image: chunk longer than the data");
    end += 12 + int64_t(len);
    if (std::memcmp(head + 4, "IEND", 4) == 0) break;
  }
  // Reads the image's bytes together in one call; ReadRecord's ScanPNG then validates them.
  QByteArray bytes(static_cast<qsizetype>(end - pos), Qt::Uninitialized);
  ReadAt(pos, bytes.data(), end - pos);
  return bytes;
}

// The exception's type decides fReadFailed, telling an I/O failure apart from bad content.
void TLayeredTempReader::Fail(const QString& where, const std::exception& e) {
  fFailed = true;
  fReadFailed = dynamic_cast<const EReadFailed*>(&e) != nullptr;
  fError = QStringLiteral("%1: %2").arg(where, QString::fromUtf8(e.what()));
}

bool TLayeredTempReader::ReadHeader(TLayeredTempHeader& header) {
  try {
    QByteArray storage;
    TBinReader in = Piece(0, std::min(fSize, kHeaderBytes), storage);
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
    // The state changes only after every check passes; it also clears an earlier failure, so the
    // reader can start over.
    header = h;
    fAnnounced = h.LayerCount;
    fPos = in.Position();
    fRecords = 0;
    fFailed = false;
    fReadFailed = false;
    fError.clear();
    return true;
  } catch (const std::bad_alloc&) {
    throw;  // not the file's fault: the caller tells the user memory ran out
  } catch (const std::exception& e) {
    Fail(QStringLiteral("заголовок"), e);
    return false;
  }
}

TLayeredTempReader::TStep TLayeredTempReader::ReadRecord(TLayeredTempRecord& record) {
  // A failure sticks: once failed, the reader reads nothing more.
  if (fFailed) return TStep::Error;
  if (fAnnounced < 0) {
    fFailed = true;
    fError = QStringLiteral("заголовок не прочитан");
    return TStep::Error;
  }
  const int64_t start = fPos;
  try {
    QByteArray storage;
    TBinReader in = Piece(fPos, std::min(fSize - fPos, kRecordFixedBytes), storage);
    const int32_t opacity = in.ReadInt32();
    // The end marker must be the file's last 4 bytes, and it is accepted even when fewer records
    // than announced came before it.
    if (opacity == kLayeredTempEndMarker) {
      const int64_t after = fSize - fPos - 4;
      if (after > 0) throw EStreamError(QStringLiteral("%1 байт после метки конца").arg(after).toStdString());
      fPos = fSize;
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
    const int32_t units = in.ReadInt32();
    if (units < 0 || units > kLayeredTempMaxNameUnits) throw EStreamError("bad string length");
    // The name follows the 17 fixed bytes. With a name of 5 units, the picture starts at fPos + 17
    // + 10.
    int64_t pos = fPos + kRecordFixedBytes;
    QByteArray nameStorage;
    TBinReader name = Piece(pos, std::min(fSize - pos, int64_t(units) * 2), nameStorage);
    r.Name = name.ReadUtf16(units);
    pos += int64_t(units) * 2;
    r.Picture = PictureAt(pos);
    // Gives the PNG's length and size for both memory and file reads.
    const TPngInfo png = ScanPNG(TBinReader(r.Picture));  // well-formed chunks, size within the cap
    r.PictureOffset = pos;
    r.PictureLength = png.length;
    r.PictureWidth = png.width;
    r.PictureHeight = png.height;
    // The layer's far edges must be page coordinates too.
    if (int64_t(r.Left) + png.width > INT32_MAX || int64_t(r.Top) + png.height > INT32_MAX)
      throw EStreamError("слой выходит за наибольшую координату");
    // fPos moves only after a whole record succeeds, so `start` in an error message is the failed
    // record's first byte.
    fPos = pos + png.length;
    ++fRecords;
    record = std::move(r);
    return TStep::Layer;
  } catch (const std::bad_alloc&) {
    throw;  // not the file's fault: the caller tells the user memory ran out
  } catch (const std::exception& e) {
    Fail(QStringLiteral("слой %1 (байт %2)").arg(fRecords + 1).arg(start), e);
    return TStep::Error;
  }
}

// Reports through `error` and leaves fFailed alone; ReadLayer decides whether the failure sticks.
bool TLayeredTempReader::DecodePicture(const TLayeredTempRecord& record, TBitmap32& pixels, QString& error) const {
  try {
    TBitmap32 decoded;
    DecodePNGStream(decoded, record.Picture);
    // The decoded size must match what ScanPNG read from the PNG header.
    if (decoded.Width() != record.PictureWidth || decoded.Height() != record.PictureHeight)
      throw EStreamError("bad PNG image: decoded size differs from its header");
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
  // A decoding failure becomes a sticky reader failure, with its text in fError.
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
  // The reader points into `bytes`, so they must stay alive and unchanged while it reads.
  TLayeredTempReader reader(bytes.constData(), bytes.size());
  return ReadLayeredTemp(reader, header, layers, error);
}

bool ReadLayeredTemp(TLayeredTempReader& reader, TLayeredTempHeader& header, std::vector<TLayeredTempLayer>& layers,
                     QString* error) {
  // Layers already read stay in `layers` when a later record fails.
  layers.clear();
  bool ok = reader.ReadHeader(header);
  while (ok) {
    TLayeredTempLayer layer;
    const auto step = reader.ReadLayer(layer);
    if (step == TLayeredTempReader::TStep::End) break;
    if (step == TLayeredTempReader::TStep::Error) ok = false;
    else layers.push_back(std::move(layer));
  }
  // The error text is optional: with a null pointer the caller gets only the result.
  if (!ok && error) *error = reader.ErrorString();
  return ok;
}
