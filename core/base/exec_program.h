#pragma once
// Starting another program and learning why it did not start. Qt tells a
// failed start only as English text; here the system's own error number of
// the failed exec comes back, for a reason in Russian (SystemReasonText).

#include <QString>
#include <QStringList>

class QProcess;

// Why the system would not run a program ExecProgram started: the error
// number of the failed exec itself (Qt tells it only as text).
class TExecRefusal {
 public:
  TExecRefusal() = default;
  ~TExecRefusal();
  TExecRefusal(const TExecRefusal&) = delete;
  TExecRefusal& operator=(const TExecRefusal&) = delete;
  // Once the process has ended: the error number, 0 when the program ran.
  int Error();

 private:
  friend bool ExecProgram(QProcess&, const QString&, const QString&, const QStringList&, TExecRefusal&);
  void CloseWriteEnd();
  int fRead = -1;
  int fWrite = -1;
};

// Starts `program` (by its absolute path, no shell) with `params` in
// `workDir` as a new process of `process`, without waiting for it. True when
// the process was started. A program the system will not run ends at once
// with status 127, and `refusal` tells why.
bool ExecProgram(QProcess& process, const QString& program, const QString& workDir, const QStringList& params,
                 TExecRefusal& refusal);
