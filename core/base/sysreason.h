#pragma once
// The reason the system gives for a failed file operation, in Russian, to be
// shown after the program's own fixed text ("Невозможно записать файл ...:
// Нет места на диске"). One place maps the system's error numbers and Qt's
// file errors, so every save, export, series and print picture says the same
// thing for the same cause, and never "Unknown error".

#include <QFileDevice>
#include <QString>

// The Russian text of a system error number (errno). A number without a
// text of ours gives a general text with the number.
QString SystemReasonText(int systemError);

// Why `file` failed: the system's error number when the operation left one
// (`systemError`, errno right after the failing call), else Qt's error kind
// of the file.
QString FileFailureReason(const QFileDevice& file, int systemError);

// The error of the last failed system call (errno) in Russian.
QString LastSystemReason();

// Why a named pipe, a device or a socket is neither read nor written over:
// opening one may wait for ever, and replacing it takes it away from
// whatever uses it.
QString NotRegularFileReason();
