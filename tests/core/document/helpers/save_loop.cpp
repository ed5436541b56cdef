// A copy of the program saving one project over and over, for the test of
// saves from two processes at once:
//   albumora_save_loop PROJECT COUNT NAME [named]
// With "named" its temporary copies are named from their start, as on file
// systems that have no unnamed files. Each turn opens the project (as a user opening it does) and saves it under
// a new name. Prints the number of failed opens and saves, and the first
// reason (of an open, the message it showed); the exit status is 0 only when
// nothing failed.
#include <QGuiApplication>
#include <QTextStream>

#include "core/base/atomicfile.h"
#include "core/base/uiservices.h"
#include "core/document/project.h"
#include "core/settings/appconsts.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() != 4 && !(args.size() == 5 && args[4] == QStringLiteral("named"))) {
    QTextStream(stderr) << "usage: albumora_save_loop PROJECT COUNT NAME [named]\n";
    return 2;
  }
  if (args.size() == 5) UseUnnamedTempFiles(false);
  if (!InitAppConsts()) return 2;
  TScopedUiRecorder ui;
  const QString path = args[1];
  const int count = args[2].toInt();
  int failedOpens = 0, failedSaves = 0;
  QString firstReason;
  for (int i = 0; i < count; ++i) {
    auto p = TalbProject::CreateFromFile(path, nullptr);
    if (!p) {
      ++failedOpens;
      if (firstReason.isEmpty() && !ui->messages.empty()) firstReason = ui->messages.back().text;
      continue;
    }
    p->SetName(QStringLiteral("%1 %2").arg(args[3]).arg(i));
    if (!p->Save()) {
      ++failedSaves;
      if (firstReason.isEmpty()) firstReason = p->LastErrorText;
    }
  }
  QTextStream(stdout) << failedOpens << ' ' << failedSaves << ' ' << firstReason << '\n';
  return failedOpens == 0 && failedSaves == 0 ? 0 : 1;
}
