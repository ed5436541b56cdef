// The program's entry: the data folders and recent projects, the updater's
// settings and the editor's tables; then the main window (which shows the
// splash while it loads its settings, catalogue and last project), the popup
// slider and the progress box; then the message loop; at the end the updater
// and the settings write their files.
#include <QApplication>
#include <QScreen>
#include <cstdio>
#include <exception>

#include "app/process_start.h"
#include "core/base/uiservices.h"
#include "core/settings/appconsts.h"
#include "editor/core/tone_tables.h"
#include "mainwindow/dialog_ui_services.h"
#include "mainwindow/form_main.h"
#include "mainwindow/translations.h"
#include "widgets/form_track.h"
#include "widgets/progress_box.h"
#include "update/auto_update.h"

#ifndef ALBUMORA_BUILD_DATA_DIR
#define ALBUMORA_BUILD_DATA_DIR ""
#endif

namespace {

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

// The last line of defence: an exception that a command let through is shown
// and the program goes on, instead of unwinding through the event loop.
class TApplication : public QApplication {
 public:
  using QApplication::QApplication;
  bool notify(QObject* receiver, QEvent* e) override {
    try {
      return QApplication::notify(receiver, e);
    } catch (const std::exception& ex) {
      ShowError(QString::fromUtf8(ex.what()), MsgError);
    } catch (...) {
      ShowError(QStringLiteral("Неизвестная ошибка."), MsgError);
    }
    return false;
  }
};

}  // namespace

int main(int argc, char** argv) {
  IgnoreFileSizeSignal();
  TApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Lumenta"));
  InstallRussianTranslations(app);
  const bool nonInteractive = qEnvironmentVariable("ALBUMORA_NONINTERACTIVE") == QStringLiteral("1");
  TDialogUiServices boxes(nullptr);
  TStderrUiServices console;
  SetUi(nonInteractive ? static_cast<IUiServices*>(&console) : &boxes);

  // A data folder that cannot be made ends the program before any window exists.
  if (const int rc = StartAppConsts(QStringLiteral(ALBUMORA_BUILD_DATA_DIR))) {
    SetUi(nullptr);
    return rc;
  }
  InitAutoUpdate();
  InitEditorToneTables();

  int rc = 0;
  {
    TFormMainOptions options;
    options.InstallUiServices = !nonInteractive;  // scripted runs keep stderr
    TFormMain window(options);
    TFormTrack slider(&window);
    TFormMessage progressBox(&window);
    if (window.TerminateRequested()) {
      rc = window.ExitCode();
    } else {
      // Maximised; without a window manager to do it, the screen's size is taken.
      if (const QScreen* screen = window.screen()) window.setGeometry(screen->availableGeometry());
      window.showMaximized();
      rc = app.exec();
      if (window.TerminateRequested()) rc = window.ExitCode();
    }
  }
  FinalizeAutoUpdate();
  FinalizeAppConsts();
  SetUi(nullptr);
  return rc;
}
