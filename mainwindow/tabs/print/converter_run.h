#pragma once
// Runs the layered-file converter program on a layer file and waits for it
// with a modal progress window: the program's own process is watched (its end
// closes the window, no polling), the user cannot touch the main window
// meanwhile, and "Отмена" stops the converter. Every way it can go wrong is
// told apart: the program missing, not starting, crashing, ending with an
// error status (its own explanation from the standard error passed on),
// leaving no file, or leaving an older file of that name untouched.

#include <QString>
#include <QStringList>

#include "core/base/exec_program.h"

class QWidget;

struct TConverterOutcome {
  bool Ok = false;
  bool Cancelled = false;
  QString Message;  // for the user when not Ok (empty when cancelled)
};

// The converter beside the running program.
QString DefaultPsdConverterPath();

// Why `program` cannot be started: MsgConverterMissing when it is not there,
// MsgConverterNotStarted with the system's reason on a line of its own when
// it is there but may not be run (no execute permission, a folder); empty
// when it can be started.
QString ConverterStartProblem(const QString& program);

// Starts `program` with (layerFile, psdFile) and waits until it has ended.
TConverterOutcome RunPsdConverter(QWidget* owner, const QString& program, const QString& layerFile,
                                  const QString& psdFile);

inline const QString MsgConverterMissing = QStringLiteral("Программа преобразования \"%1\" не найдена.");
inline const QString MsgConverterNotStarted = QStringLiteral("Невозможно запустить программу преобразования \"%1\".");
inline const QString MsgConverterFailed = QStringLiteral("Преобразование в PSD формат не выполнено (код %1).");
inline const QString MsgConverterNoResult = QStringLiteral("Файл \"%1\" не создан.");
inline const QString MsgConverterCrashed =
    QStringLiteral("Программа преобразования \"%1\" завершилась аварийно. Файл PSD не создан.");
inline const QString MsgConverterLeftOldFile =
    QStringLiteral("Программа преобразования не записала файл \"%1\": прежний файл остался без изменений.");
