// The converter the layered export starts once it has written its layer file:
//
//   albPSDConverter LAYER_FILE PSD_FILE
//
// It turns the layer file into the layered PSD file and removes the layer file.
// Exit status: 0 done; 1 the layer file is missing, unreadable or damaged (it is
// then left in place); 2 a wrong command line; 3 the PSD file could not be
// written. Every failure is explained on the standard error.
#include <QCoreApplication>
#include <QFile>
#include <QStringList>
#include <cstdio>
#include <exception>
#include <new>

#include "app/process_start.h"
#include "core/psd/psd_convert.h"

namespace {
void Report(const QString& message) {
  std::fprintf(stderr, "%s\n", message.toUtf8().constData());
  std::fflush(stderr);
}
}  // namespace

int main(int argc, char** argv) {
  // Started by the program or by hand: a file-size limit fails the write
  // (exit status 3 with the reason) instead of ending the converter.
  IgnoreFileSizeSignal();
  QCoreApplication app(argc, argv);
  const QStringList args = QCoreApplication::arguments();
  if (args.size() != 3) {
    Report(QStringLiteral("Использование: albPSDConverter ФАЙЛ_СЛОЁВ ФАЙЛ_PSD"));
    return static_cast<int>(TPsdConvertStatus::BadArguments);
  }
  const QString layerFile = args[1], psdFile = args[2];
  QString message;
  TPsdConvertStatus status;
  try {
    status = ConvertLayeredTempToPsd(layerFile, psdFile, message);
  } catch (const std::bad_alloc&) {
    message = QStringLiteral("Недостаточно памяти для создания файла \"%1\"").arg(psdFile);
    status = TPsdConvertStatus::WriteFailed;
  } catch (const std::exception& e) {
    message = QStringLiteral("Ошибка: %1").arg(QString::fromUtf8(e.what()));
    status = TPsdConvertStatus::WriteFailed;
  }
  if (status != TPsdConvertStatus::Ok) {
    Report(message);
    return static_cast<int>(status);
  }
  // The layer file has served its purpose; a leftover copy would only fill the folder.
  if (!QFile::remove(layerFile)) Report(QStringLiteral("Не удалось удалить файл слоёв \"%1\"").arg(layerFile));
  return 0;
}
