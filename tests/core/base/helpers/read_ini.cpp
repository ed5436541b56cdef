// A copy of the program reading one ini file, for the tests of the memory
// and time a read takes:
//   albumora_read_ini FILE
// Prints the most megabytes the process held at any moment beyond what it
// held right before the read, the milliseconds the read took, the number of
// sections read, then why the file could not be read (an empty line when it
// was).
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTextStream>
#include <algorithm>

#include "core/base/inifile.h"
#include "tests/support/own_memory.h"

using albumora::test::StatusKb;

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() != 2) {
    QTextStream(stderr) << "usage: albumora_read_ini FILE\n";
    return 2;
  }
  const long before = StatusKb("VmRSS");
  QElapsedTimer timer;
  timer.start();
  const TIniFile ini(args[1]);
  const qint64 ms = timer.elapsed();
  const long peakMb = std::max(0L, StatusKb("VmHWM") - before) / 1024;
  QTextStream out(stdout);
  out << peakMb << '\n' << ms << '\n' << ini.ReadSections().size() << '\n' << ini.ReadError() << '\n';
  return 0;
}
