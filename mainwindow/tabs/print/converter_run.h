#pragma once
// Runs the layered-file converter program on a layer file and waits for it
// with a modal progress window: the program's own process is watched (its end
// closes the window, no polling), the user cannot touch the main window
// meanwhile, and "Отмена" stops the converter. Every way it can go wrong is
// told apart: the program missing, not starting, ending with an error status
// (its own explanation from the standard error passed on) or leaving no file.

#include <QString>

class QWidget;

struct TConverterOutcome {
  bool Ok = false;
  bool Cancelled = false;
  QString Message;  // for the user when not Ok (empty when cancelled)
};

// The converter beside the running program.
QString DefaultPsdConverterPath();

// Starts `program` with (layerFile, psdFile) and waits until it has ended.
TConverterOutcome RunPsdConverter(QWidget* owner, const QString& program, const QString& layerFile,
                                  const QString& psdFile);

inline const QString MsgConverterMissing = QStringLiteral("Программа преобразования \"%1\" не найдена.");
inline const QString MsgConverterNotStarted = QStringLiteral("Невозможно запустить программу преобразования \"%1\".");
inline const QString MsgConverterFailed = QStringLiteral("Преобразование в PSD формат не выполнено (код %1).");
inline const QString MsgConverterNoResult = QStringLiteral("Файл \"%1\" не создан.");
