#include "editor/core/result_file.h"

#include <new>

#include "core/base/paths.h"
#include "core/base/uiservices.h"
#include "core/image/image_file.h"

QString SaveAsOfferName(const QString& fileName) {
  const QString ext = ExtractFileExt(fileName);
  return fileName.left(fileName.size() - ext.size()) + QStringLiteral("_copy") + ext;
}

TSaveAsName CheckSaveAsName(const QString& chosen) {
  TSaveAsName out;
  out.fileName = chosen;
  QString ext = ExtractFileExt(chosen).toUpper();
  if (ext.isEmpty() || ext == QStringLiteral(".")) {
    if (out.fileName.endsWith(QLatin1Char('.'))) out.fileName.chop(1);
    out.fileName += QStringLiteral(".jpg");
    ext = QStringLiteral(".JPG");
  }
  out.extension = ext;
  static const QStringList kAccepted = {QStringLiteral(".JPG"), QStringLiteral(".JPEG"), QStringLiteral(".JPE"),
                                        QStringLiteral(".BMP"), QStringLiteral(".PCX")};
  out.accepted = kAccepted.contains(ext);
  return out;
}

QString SaveAsRefusedText(const QString& extension) {
  return QStringLiteral("Сохранение файла в формате ") + extension + QStringLiteral(" не возможно.");
}

bool SaveEditedPicture(const QString& fileName, const TBitmap32& picture) {
  try {
    TBitmap32 out = picture;
    out.SetAlpha(255);
    return SaveImageFile(fileName, out);
  } catch (const std::bad_alloc&) {
    Ui().MessageBox(kMsgNoResources, kCaptionSaveError, mbOK | mbCancel, TMsgIcon::Error, mbOK);
    return false;
  }
}
