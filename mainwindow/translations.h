#pragma once
// The program speaks Russian whatever the system's language: Qt's own texts
// (standard dialogs, buttons, the context menu of text fields) come from Qt's
// Russian translations, and numbers are shown the Russian way.

class QCoreApplication;

// Installs Qt's Russian translations into `app` and makes Russian the default
// locale. False when the translation files are not installed (the program
// still runs, with Qt's own texts in English).
bool InstallRussianTranslations(QCoreApplication& app);
