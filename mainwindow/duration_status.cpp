/*
 * Formats a millisecond count as seconds for the status-bar duration text.
 */
#include "mainwindow/duration_status.h"

#include <QLocale>

QString DurationStatus(qint64 ms) {
  QLocale ru(QLocale::Russian);
  ru.setNumberOptions(QLocale::OmitGroupSeparator);
  // For example, 1500 ms gives "Duration: 1,5" with the Russian decimal comma.
  return QStringLiteral("Duration: ") + ru.toString(double(ms) / 1000.0, 'g', 12);
}
