/*
 * Turns a layer file into a layered PSD. The header is read through a TLayeredTempReader that
 * reads the open file in pieces, and it sizes a TPsdWriter. Records are then pulled in batches,
 * their PNG pictures are decoded in parallel, and the layers are added to the writer in file order
 * before a single Save. Threads share the reader only through DecodePicture, which changes nothing
 * in it. Each failure sets a Russian message and a status, and running out of memory anywhere in
 * the try block counts as WriteFailed.
 */
#include "core/psd/psd_convert.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <exception>
#include <new>
#include <vector>

#include "core/base/parallel.h"
#include "core/base/sysreason.h"
#include "core/psd/layered_temp.h"

namespace {
// Caps the summed pixels of one batch at 33,554,432. The test runs before each record is read, so
// the last picture added can carry a batch past it.
constexpr int64_t kBatchPixels = int64_t(32) * 1024 * 1024;

QString Damaged(const QString& file, const QString& why) {
  return QStringLiteral("Файл слоёв \"%1\" повреждён: %2").arg(file, why);
}

// ReadFailed separates a file that could not be read from one whose contents are bad, so the user
// gets a different message for each.
QString ReaderFailure(const QString& file, const TLayeredTempReader& reader) {
  if (reader.ReadFailed())
    return QStringLiteral("Невозможно прочитать файл слоёв \"%1\": %2").arg(file, reader.ErrorString());
  return Damaged(file, reader.ErrorString());
}
}  // namespace

TPsdConvertStatus ConvertLayeredTempToPsd(const QString& layerFile, const QString& psdFile, QString& message,
                                          TPsdCompression compression) {
  message.clear();
  // Absolute paths are compared, so the same file named through a relative path is also refused as
  // its own target.
  if (QFileInfo(layerFile).absoluteFilePath() == QFileInfo(psdFile).absoluteFilePath()) {
    message = QStringLiteral("Файл PSD не может заменить файл слоёв \"%1\"").arg(layerFile);
    return TPsdConvertStatus::BadArguments;
  }
  QFile file(layerFile);
  // Cleared so that a failed open leaves its own errno for FileFailureReason.
  errno = 0;
  if (!file.open(QIODevice::ReadOnly)) {
    const int err = errno;
    message = QStringLiteral("Невозможно открыть файл слоёв \"%1\": %2").arg(layerFile, FileFailureReason(file, err));
    return TPsdConvertStatus::BadLayerFile;
  }

  try {
    // Read piece by piece, never mapped: a layer file cut short while it is
    // read is told as such, and cannot bring the program down.
    TLayeredTempReader reader(file);
    TLayeredTempHeader header;
    if (!reader.ReadHeader(header)) {
      message = ReaderFailure(layerFile, reader);
      return TPsdConvertStatus::BadLayerFile;
    }
    TPsdWriter writer(header.Width, header.Height, header.Dpi, compression);
    if (!writer.IsValid()) {
      message = QStringLiteral("Невозможно создать файл \"%1\": %2").arg(psdFile, writer.ErrorString());
      return TPsdConvertStatus::WriteFailed;
    }
    // Pictures are decoded a batch at a time on all cores (PNG decoding is the
    // slow part of reading), and added to the PSD in their order. A batch stops
    // at one picture per core or at kBatchPixels, so memory stays bounded.
    const int threads = ParallelThreads();
    std::vector<TLayeredTempRecord> batch;
    bool atEnd = false;
    while (!atEnd) {
      batch.clear();
      int64_t batchPixels = 0;
      while (int(batch.size()) < threads && batchPixels < kBatchPixels) {
        TLayeredTempRecord record;
        const auto step = reader.ReadRecord(record);
        if (step == TLayeredTempReader::TStep::Error) {
          message = ReaderFailure(layerFile, reader);
          return TPsdConvertStatus::BadLayerFile;
        }
        if (step == TLayeredTempReader::TStep::End) {
          atEnd = true;
          break;
        }
        // Three 4000 x 3000 pictures sum to 36,000,000 pixels, so with at least three threads the
        // batch closes after the third.
        batchPixels += int64_t(record.PictureWidth) * record.PictureHeight;
        batch.push_back(std::move(record));
      }
      // Each index is written by one task only, so the slots need no locking.
      std::vector<TBitmap32> pictures(batch.size());
      std::vector<QString> errors(batch.size());
      ParallelFor(int(batch.size()), 1, [&](int begin, int end) {
        for (int i = begin; i < end; ++i) {
          reader.DecodePicture(batch[size_t(i)], pictures[size_t(i)], errors[size_t(i)]);
          batch[size_t(i)].Picture = QByteArray();  // its pixels are what is kept now
        }
      });
      // Checked in file order, so the first bad record is the one reported; nothing reaches disk
      // because Save is never called.
      for (size_t i = 0; i < batch.size(); ++i) {
        if (!errors[i].isEmpty()) {
          message = Damaged(layerFile, errors[i]);
          return TPsdConvertStatus::BadLayerFile;
        }
        const auto& r = batch[i];
        if (!writer.AddLayer(r.Name, r.Left, r.Top, r.Opacity, r.Visible, pictures[i])) {
          message = QStringLiteral("Невозможно создать файл \"%1\": %2").arg(psdFile, writer.ErrorString());
          return TPsdConvertStatus::WriteFailed;
        }
        // The writer has already packed these pixels into its channels, so they are released
        // before the next layer.
        pictures[i].Delete();
      }
    }
    if (!writer.Save(psdFile)) {
      message = QStringLiteral("Невозможно записать файл \"%1\": %2").arg(psdFile, writer.ErrorString());
      return TPsdConvertStatus::WriteFailed;
    }
  } catch (const std::bad_alloc&) {
    message = QStringLiteral("Недостаточно памяти для создания файла \"%1\"").arg(psdFile);
    return TPsdConvertStatus::WriteFailed;
  }
  return TPsdConvertStatus::Ok;
}
