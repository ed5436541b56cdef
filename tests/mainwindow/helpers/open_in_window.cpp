// A copy of the program's main window opening one project, for the tests of
// the memory such an open takes:
//   albumora_open_in_window PROJECT
// The data folders are those of the environment the test set. The window is
// shown and its events run until the icons made in the background are all
// given. Prints the most memory the process held beyond what it held with
// the window up before the open, in megabytes, and the number of person
// nodes of the project tab's tree, one a line, then the messages shown.
// Exit status 0 when the project opened, 1 when not, 2 on a wrong call.

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTextStream>
#include <algorithm>

#include "core/base/uiservices.h"
#include "core/document/project.h"
#include "core/settings/appconsts.h"
#include "mainwindow/form_main.h"
#include "mainwindow/main_context.h"
#include "mainwindow/tabs/project_tab.h"
#include "tests/support/own_memory.h"

using albumora::test::StatusKb;

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() != 2) {
    QTextStream(stderr) << "usage: albumora_open_in_window PROJECT\n";
    return 2;
  }
  if (!InitAppConsts()) return 2;
  int persons = -1;
  QStringList messages;
  long peakMb = 0;
  {
    TScopedUiRecorder ui;
    TFormMainOptions options;
    options.InstallUiServices = false;
    options.InitFaceLibrary = false;
    TFormMain window(options);
    window.ExecModal = [](QDialog*) { return int(QDialog::Rejected); };
    window.show();
    QApplication::processEvents();
    const long before = StatusKb("VmRSS");
    window.OpenProject(args[1]);
    // The icons made in the background arrive through the event loop.
    QElapsedTimer waited;
    waited.start();
    do {
      QApplication::processEvents(QEventLoop::AllEvents, 50);
    } while (window.Context().Trees.IconsFilling() && waited.elapsed() < 60000);
    QApplication::processEvents();
    peakMb = std::max(0L, StatusKb("VmHWM") - before) / 1024;
    if (CurrentProject) {
      persons = 0;
      const TPersonTreeView* tv = window.Context().Project->tv1_Files;
      for (int r = 0; r < tv->topLevelItemCount(); ++r) persons += tv->topLevelItem(r)->childCount();
    }
    for (const TRecordingUiServices::TMessage& m : ui->messages) messages << m.text;
  }
  const bool opened = persons >= 0;
  delete CurrentProject;
  CurrentProject = nullptr;
  FinalizeAppConsts();
  QTextStream out(stdout);
  out << peakMb << '\n' << persons << '\n';
  for (const QString& m : messages) out << m << '\n';
  return opened ? 0 : 1;
}
