// The program's entry: the settings start-up (data folders, recent projects),
// then the main window, and the settings' finalisation at the end.
#include <QApplication>
#include <QFileDialog>
#include <QMainWindow>
#include <QMessageBox>
#include <cstdio>

#include "core/base/uiservices.h"
#include "core/settings/appconsts.h"

#ifndef ALBUMORA_BUILD_DATA_DIR
#define ALBUMORA_BUILD_DATA_DIR ""
#endif

namespace {

QString DisplayText(QString text) {
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(u'\r', u'\n');
  return text;
}

// Message boxes and file dialogs before the main window installs its own services.
class TEarlyUiServices : public IUiServices {
 public:
  int MessageBox(const QString& text, const QString& caption, int buttons, TMsgIcon icon,
                 int defaultButton) override {
    QMessageBox::StandardButtons qb;
    if (buttons & mbOK) qb |= QMessageBox::Ok;
    if (buttons & mbCancel) qb |= QMessageBox::Cancel;
    if (buttons & mbYes) qb |= QMessageBox::Yes;
    if (buttons & mbNo) qb |= QMessageBox::No;
    const QMessageBox::Icon qi = icon == TMsgIcon::Error         ? QMessageBox::Critical
                                 : icon == TMsgIcon::Warning     ? QMessageBox::Warning
                                 : icon == TMsgIcon::Information ? QMessageBox::Information
                                 : icon == TMsgIcon::Question    ? QMessageBox::Question
                                                                 : QMessageBox::NoIcon;
    QMessageBox box(qi, caption, DisplayText(text), qb);
    switch (box.exec()) {
      case QMessageBox::Ok: return mbOK;
      case QMessageBox::Cancel: return mbCancel;
      case QMessageBox::Yes: return mbYes;
      case QMessageBox::No: return mbNo;
      default: return defaultButton;
    }
  }
  QString GetOpenFileName(const QString& title, const QString& folder, const QString& filter) override {
    return QFileDialog::getOpenFileName(nullptr, title, folder, filter);
  }
  QString GetSaveFileName(const QString& title, const QString& folder, const QString& filter,
                          const QString& defaultName) override {
    return QFileDialog::getSaveFileName(nullptr, title, defaultName.isEmpty() ? folder : folder + u'/' + defaultName,
                                        filter);
  }
  QString GetFolderName(const QString& title, const QString& folder) override {
    return QFileDialog::getExistingDirectory(nullptr, title, folder);
  }
};

// With ALBUMORA_NONINTERACTIVE=1 (scripted runs, tests) nothing may wait for a
// click: messages go to stderr and every question gets its default answer.
class TStderrUiServices : public IUiServices {
 public:
  int MessageBox(const QString& text, const QString& caption, int, TMsgIcon, int defaultButton) override {
    std::fprintf(stderr, "%s: %s\n", caption.toUtf8().constData(), DisplayText(text).toUtf8().constData());
    std::fflush(stderr);
    return defaultButton;
  }
  QString GetOpenFileName(const QString&, const QString&, const QString&) override { return {}; }
  QString GetSaveFileName(const QString&, const QString&, const QString&, const QString&) override { return {}; }
  QString GetFolderName(const QString&, const QString&) override { return {}; }
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  TEarlyUiServices boxes;
  TStderrUiServices console;
  SetUi(qEnvironmentVariable("ALBUMORA_NONINTERACTIVE") == QStringLiteral("1") ? static_cast<IUiServices*>(&console)
                                                                              : &boxes);

  // A data folder that cannot be made ends the program before any window exists.
  if (const int rc = StartAppConsts(QStringLiteral(ALBUMORA_BUILD_DATA_DIR))) {
    SetUi(nullptr);
    return rc;
  }

  int rc = 0;
  {
    QMainWindow w;
    w.setWindowTitle(AppTitle);
    w.resize(1024, 720);
    w.show();
    rc = app.exec();
  }
  FinalizeAppConsts();
  SetUi(nullptr);
  return rc;
}
