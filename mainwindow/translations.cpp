#include "mainwindow/translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

bool InstallRussianTranslations(QCoreApplication& app) {
  const QLocale russian(QLocale::Russian, QLocale::Russia);
  QLocale::setDefault(russian);
  // The translators live as long as the program; installing twice is harmless.
  static QTranslator qtbase;
  if (!qtbase.isEmpty()) return true;
  const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  if (!qtbase.load(russian, QStringLiteral("qtbase"), QStringLiteral("_"), folder)) return false;
  app.installTranslator(&qtbase);
  return true;
}
