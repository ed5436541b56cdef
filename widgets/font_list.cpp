/*
 * Fills and sets the font boxes with their signals blocked. Neither filling the box nor choosing
 * an entry reaches handlers as a user's choice.
 */
#include "widgets/font_list.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QSignalBlocker>

void FillFontFamilies(QComboBox* box) {
  QStringList families = QFontDatabase::families();
  families.sort(Qt::CaseInsensitive);
  const QSignalBlocker block(box);
  box->clear();
  box->addItems(families);
  box->setCurrentIndex(-1);
}

void ShowFontName(QComboBox* box, const QString& name) {
  const QSignalBlocker block(box);
  if (name.isEmpty()) {
    box->setCurrentIndex(-1);
    return;
  }
  // A family that differs only in case counts as missing and gets its own entry.
  int index = box->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
  if (index < 0) {
    box->insertItem(0, name);
    index = 0;
  }
  box->setCurrentIndex(index);
}
