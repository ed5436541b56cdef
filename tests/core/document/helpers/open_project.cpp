// A copy of the program opening one project, for the tests of the memory an
// open takes and of an open that runs out of memory:
//   albumora_open_project [--icons-later] PROJECT [MEMORY_MB]
// (with --icons-later the persons' icons are left to be made later, as the
// main window opens a project), or reading only its preview, as the welcome
// panel does:
//   albumora_open_project --preview PROJECT
// With MEMORY_MB the process may take at most that many megabytes more than
// it holds before the open (built with the address sanitizer, the test caps
// each allocation through ASAN_OPTIONS instead: the sanitizer's reserved
// shadow memory leaves no room for an address space limit). Prints the most
// megabytes it held at any moment beyond what it held right before the open,
// then what was read (the number of persons of the project opened, or the
// preview's width and height), then the messages shown, one a line. The exit
// status is 0 when the project (or its preview) was read, 1 when it was
// refused.
#include <sys/resource.h>

#include <QFile>
#include <QGuiApplication>
#include <QTextStream>
#include <algorithm>

#include "core/base/uiservices.h"
#include "core/document/project.h"
#include "core/settings/appconsts.h"
#include "tests/support/own_memory.h"

using albumora::test::StatusKb;

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  QStringList args = app.arguments();
  const bool previewOnly = args.size() == 3 && args[1] == QStringLiteral("--preview");
  const bool iconsLater = args.size() > 1 && args[1] == QStringLiteral("--icons-later");
  if (previewOnly || iconsLater) args.removeAt(1);
  if (args.size() != 2 && args.size() != 3) {
    QTextStream(stderr) << "usage: albumora_open_project [--icons-later] PROJECT [MEMORY_MB] | --preview PROJECT\n";
    return 2;
  }
  if (!InitAppConsts()) return 2;
  TScopedUiRecorder ui;
#if !defined(__SANITIZE_ADDRESS__)
  if (args.size() == 3) {
    const rlim_t limit = rlim_t(StatusKb("VmSize") + args[2].toLong() * 1024) * 1024;
    const rlimit r{limit, limit};
    if (::setrlimit(RLIMIT_AS, &r) != 0) return 2;
  }
#endif
  const long before = StatusKb("VmRSS");
  bool opened = false;
  QString read;
  if (previewOnly) {
    TBitmap32 preview;
    opened = ReadProjectPreview(args[1], preview);
    read = QStringLiteral("%1 %2").arg(preview.Width()).arg(preview.Height());
  } else {
    const std::unique_ptr<TalbProject> project = TalbProject::CreateFromFile(args[1], nullptr, iconsLater);
    opened = project != nullptr;
    read = QString::number(opened ? project->FileList().Count() : -1);
  }
  QTextStream out(stdout);
  out << std::max(0L, StatusKb("VmHWM") - before) / 1024 << '\n' << read << '\n';
  for (const TRecordingUiServices::TMessage& m : ui->messages) out << m.text << '\n';
  return opened ? 0 : 1;
}
