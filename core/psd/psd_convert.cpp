#include "core/psd/psd_convert.h"

#include <QFile>
#include <QFileInfo>
#include <exception>
#include <vector>

#include "core/base/parallel.h"
#include "core/psd/layered_temp.h"

namespace {
constexpr int64_t kBatchPixels = int64_t(32) * 1024 * 1024;

QString Damaged(const QString& file, const QString& why) {
  return QStringLiteral("Файл слоёв \"%1\" повреждён: %2").arg(file, why);
}
}  // namespace

TPsdConvertStatus ConvertLayeredTempToPsd(const QString& layerFile, const QString& psdFile, QString& message,
                                          TPsdCompression compression) {
  message.clear();
  if (QFileInfo(layerFile).absoluteFilePath() == QFileInfo(psdFile).absoluteFilePath()) {
    message = QStringLiteral("Файл PSD не может заменить файл слоёв \"%1\"").arg(layerFile);
    return TPsdConvertStatus::BadArguments;
  }
  QFile file(layerFile);
  if (!file.open(QIODevice::ReadOnly)) {
    message = QStringLiteral("Невозможно открыть файл слоёв \"%1\": %2").arg(layerFile, file.errorString());
    return TPsdConvertStatus::BadLayerFile;
  }
  // Mapped rather than read, so a large file costs no copy; a file that cannot be
  // mapped (or is empty) is read instead.
  QByteArray bytes;
  const uchar* data = nullptr;
  int64_t length = file.size();
  if (length > 0) data = file.map(0, length);
  if (!data) {
    bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
      message = QStringLiteral("Невозможно прочитать файл слоёв \"%1\": %2").arg(layerFile, file.errorString());
      return TPsdConvertStatus::BadLayerFile;
    }
    data = reinterpret_cast<const uchar*>(bytes.constData());
    length = bytes.size();
  }

  try {
    TLayeredTempReader reader(data, length);
    TLayeredTempHeader header;
    if (!reader.ReadHeader(header)) {
      message = Damaged(layerFile, reader.ErrorString());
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
          message = Damaged(layerFile, reader.ErrorString());
          return TPsdConvertStatus::BadLayerFile;
        }
        if (step == TLayeredTempReader::TStep::End) {
          atEnd = true;
          break;
        }
        batchPixels += int64_t(record.PictureWidth) * record.PictureHeight;
        batch.push_back(std::move(record));
      }
      std::vector<TBitmap32> pictures(batch.size());
      std::vector<QString> errors(batch.size());
      ParallelFor(int(batch.size()), 1, [&](int begin, int end) {
        for (int i = begin; i < end; ++i) reader.DecodePicture(batch[size_t(i)], pictures[size_t(i)], errors[size_t(i)]);
      });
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
