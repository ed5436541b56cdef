#pragma once
// What the project targets share: messages (lookups of missing templates,
// refusals) are answered silently, decoding is capped so that a forged size
// cannot ask for a huge picture, and the files go to one temporary folder made
// on first use.
#include <QTemporaryDir>

#include "core/base/uiservices.h"
#include "core/image/image_error.h"

class TQuietUi : public IUiServices {
 public:
  int MessageBox(const QString&, const QString&, int, TMsgIcon, int defaultButton) override { return defaultButton; }
  QString GetOpenFileName(const QString&, const QString&, const QString&) override { return {}; }
  QString GetSaveFileName(const QString&, const QString&, const QString&, const QString&) override { return {}; }
  QString GetFolderName(const QString&, const QString&) override { return {}; }
};

// The folder; `prepare` fills it once, on the first call.
inline const QTemporaryDir& FuzzProjectDir(void (*prepare)(const QTemporaryDir&) = nullptr) {
  static TQuietUi ui;
  static QTemporaryDir dir;
  static const bool once = [&] {
    SetUi(&ui);
    SetDecodePixelLimit(4 * 1024 * 1024);
    if (prepare) prepare(dir);
    return true;
  }();
  (void)once;
  return dir;
}
