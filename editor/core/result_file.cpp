/*
 * Builds the save-as offer name, normalises and checks the chosen extension, and writes the
 * session's result, retrying the copy once after clearing history.
 */
#include "editor/core/result_file.h"

#include <new>

#include "core/base/paths.h"
#include "core/base/uiservices.h"
#include "core/image/image_file.h"
#include "editor/core/edit_session.h"

QString SaveAsOfferName(const QString& fileName) {
  const QString ext = ExtractFileExt(fileName);
  return fileName.left(fileName.size() - ext.size()) + QStringLiteral("_copy") + ext;
}

TSaveAsName CheckSaveAsName(const QString& chosen, const QString& chosenTypeExt) {
  TSaveAsName out;
  out.fileName = chosen;
  QString ext = ExtractFileExt(chosen).toUpper();
  // A trailing dot is dropped before ".jpg" is added, so "photo." becomes "photo.jpg".
  if (ext.isEmpty() || ext == QStringLiteral(".")) {
    if (out.fileName.endsWith(QLatin1Char('.'))) out.fileName.chop(1);
    out.fileName += QStringLiteral(".jpg");
    ext = QStringLiteral(".JPG");
  } else if (ext == QStringLiteral(".PCX")) {
    const QString typeExt = chosenTypeExt.isEmpty() ? QStringLiteral(".jpg") : chosenTypeExt;
    // The typed extension's length is cut off, so "a.pcx" with ".bmp" chosen becomes "a.bmp"; an
    // empty chosen type falls back to ".jpg".
    out.fileName.chop(ext.size());
    out.fileName += typeExt;
    ext = typeExt.toUpper();
  }
  out.extension = ext;
  static const QStringList kAccepted = {QStringLiteral(".JPG"), QStringLiteral(".JPEG"), QStringLiteral(".JPE"),
                                        QStringLiteral(".BMP")};
  out.accepted = kAccepted.contains(ext);
  return out;
}

QString SaveAsRefusedText(const QString& extension) {
  return QStringLiteral("Сохранение файла в формате ") + extension + QStringLiteral(" не возможно.");
}

bool SaveEditedPicture(TEditSession& session, const QString& fileName, TBitmap32* handBack) {
  TBitmap32 out;
  // The loop stops once a copy exists; after a first bad_alloc the history is cleared and its
  // listener told, and a second failure leaves out empty.
  for (int attempt = 0; attempt < 2 && out.Empty(); ++attempt) {
    try {
      out = session.Result();
    } catch (const std::bad_alloc&) {
      session.History().ClearHistory();  // the steps' pixels make room for the copy
      if (session.OnHistoryChanged) session.OnHistoryChanged();
    }
  }
  // An empty session picture gives an empty result legitimately, so only a non-empty picture
  // without a copy shows the message.
  if (out.Empty() && !session.Picture().Empty()) {
    Ui().MessageBox(kMsgNoResources, kCaptionSaveError, mbOK | mbCancel, TMsgIcon::Error, mbOK);
    return false;
  }
  if (fileName.isEmpty()) {
    if (!handBack) return false;
    *handBack = std::move(out);
    return true;
  }
  return SaveImageFile(fileName, out);
}
