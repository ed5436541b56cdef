#pragma once
// Reading text files of unknown encoding: a byte-order mark decides (UTF-8,
// UTF-16LE, UTF-16BE); otherwise valid UTF-8 is taken as UTF-8 and anything else
// as Windows-1251 ("ANSI" text of the program's old files).

#include <QByteArray>
#include <QString>
#include <QStringList>

QString DecodeText(const QByteArray& bytes);

// Windows-1251 both ways; characters with no Windows-1251 code become '?'.
QString DecodeCp1251(const QByteArray& bytes);
QByteArray EncodeCp1251(const QString& text);

// True when the bytes are well-formed UTF-8 (no overlongs, no surrogates).
bool IsValidUtf8(const QByteArray& bytes);

// Splits at CRLF, LF or CR. A final line break does not add an empty line.
QStringList SplitLines(const QString& text);

// "\r" and "\r\n" in a stored message become real line breaks for display.
QString DisplayText(const QString& message);
