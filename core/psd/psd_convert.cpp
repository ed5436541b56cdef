#include "core/psd/psd_convert.h"

#include <QFile>
#include <QFileInfo>
#include <exception>

#include "core/psd/layered_temp.h"

namespace {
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
    for (;;) {
      TLayeredTempLayer layer;
      const auto step = reader.ReadLayer(layer);
      if (step == TLayeredTempReader::TStep::End) break;
      if (step == TLayeredTempReader::TStep::Error) {
        message = Damaged(layerFile, reader.ErrorString());
        return TPsdConvertStatus::BadLayerFile;
      }
      if (!writer.AddLayer(layer.Name, layer.Left, layer.Top, layer.Opacity, layer.Visible, layer.Pixels)) {
        message = QStringLiteral("Невозможно создать файл \"%1\": %2").arg(psdFile, writer.ErrorString());
        return TPsdConvertStatus::WriteFailed;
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
