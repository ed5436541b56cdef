#pragma once
// Running the built programs from the end-to-end tests: the main program's
// environment with its data folders in a temporary place, the data it needs to
// start, and a run to the program's end.

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include "tests/mainwindow/catalogue_fixtures.h"

namespace apptest {

// The environment of the main program with its data folders at the given
// places, no questions asked and no screen.
inline QProcessEnvironment ProgramEnv(const QString& common, const QString& user, const QString& projects) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("ALBUMORA_COMMON_DIR", common);
  env.insert("ALBUMORA_USER_DIR", user);
  env.insert("ALBUMORA_PROJECTS_DIR", projects);
  env.insert("ALBUMORA_NONINTERACTIVE", "1");
  env.insert("QT_QPA_PLATFORM", "offscreen");
  return env;
}
// The same with the folders "common", "user" and "projects" of `tmp`.
inline QProcessEnvironment ProgramEnv(const QTemporaryDir& tmp) {
  return ProgramEnv(tmp.filePath("common"), tmp.filePath("user"), tmp.filePath("projects"));
}

// A template and a frame in the common Additions folder of `tmp`: enough for
// the program to start.
inline void WriteStartingAdditions(const QTemporaryDir& tmp) {
  const QString additions = tmp.filePath("common/Additions");
  QDir().mkpath(additions);
  catfix::WriteMaket(additions, "default.alm", "Один ряд");
  catfix::WriteFrame(additions, "default.alf", "Простая");
}

// How a run ended.
struct TRun {
  bool started = false;
  bool finished = false;  // ended by itself in time
  bool normalExit = false;
  int exitCode = -1;      // -1 unless it ended normally
  QString err;            // the standard error; why it did not start or end
};

// Runs `program` with `args` in `env` and waits for it to end by itself: at
// most two minutes, then it is killed.
inline TRun RunToEnd(const QString& program, const QStringList& args,
                     const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
  QProcess p;
  p.setProcessEnvironment(env);
  p.start(program, args);
  TRun r;
  if (!p.waitForStarted(30000)) {
    r.err = p.errorString();
    return r;
  }
  r.started = true;
  if (!p.waitForFinished(120000)) {
    p.kill();
    p.waitForFinished();
    r.err = QStringLiteral("the program did not end in two minutes (a window or box may be waiting)");
    return r;
  }
  r.finished = true;
  r.normalExit = p.exitStatus() == QProcess::NormalExit;
  if (r.normalExit) r.exitCode = p.exitCode();
  r.err = QString::fromUtf8(p.readAllStandardError());
  return r;
}

// The main program run to its end in `env`.
inline TRun RunProgramToEnd(const QProcessEnvironment& env) {
  return RunToEnd(QStringLiteral(ALBUMORA_APP_PATH), {}, env);
}

}  // namespace apptest
