#include "core/base/exec_program.h"

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <cerrno>
#include <vector>

TExecRefusal::~TExecRefusal() {
  CloseWriteEnd();
  if (fRead >= 0) ::close(fRead);
}

void TExecRefusal::CloseWriteEnd() {
  if (fWrite >= 0) ::close(fWrite);
  fWrite = -1;
}

int TExecRefusal::Error() {
  CloseWriteEnd();
  int error = 0;
  if (fRead < 0 || ::read(fRead, &error, sizeof error) != ssize_t(sizeof error)) return 0;
  return error;
}

bool ExecProgram(QProcess& process, const QString& program, const QString& workDir, const QStringList& params,
                 TExecRefusal& refusal) {
  const QString path = QFileInfo(program).absoluteFilePath();
  process.setProgram(path);
  process.setArguments(params);
  process.setWorkingDirectory(workDir);
  // The new process runs the program by an exec of ours, which Qt's own never
  // follows: a refusal comes back as the failed call's error number through a
  // pipe that closes by itself when the exec succeeds. Everything the new
  // process needs is made here, before it exists.
  std::vector<QByteArray> args{QFile::encodeName(path)};
  for (const QString& a : params) args.push_back(QFile::encodeName(a));
  std::vector<char*> argv;
  for (QByteArray& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
    refusal.fRead = fds[0];
    refusal.fWrite = fds[1];
    const int report = fds[1];
    process.setChildProcessModifier([&argv, report] {
      ::execve(argv[0], argv.data(), environ);
      const int error = errno;
      if (::write(report, &error, sizeof error) < 0) {
        // Nothing more can be told; the status below still says it failed.
      }
      ::_exit(127);
    });
  }
  process.start();
  process.setChildProcessModifier({});
  refusal.CloseWriteEnd();
  return process.state() != QProcess::NotRunning;
}
