/*
 * Builds a frameless modal dialog sized exactly to the About picture, with the version text laid
 * over its bottom-right corner; a mouse press or key press anywhere accepts and closes it.
 */
#include "mainwindow/about_box.h"

#include <QKeyEvent>
#include <QMouseEvent>

#include "core/settings/appconsts.h"
#include "widgets/app_art.h"

TFormAbout::TFormAbout(QWidget* owner) : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint) {
  setObjectName(QStringLiteral("FormAbout"));
  setModal(true);
  const QPixmap picture = AboutPicture();
  setFixedSize(picture.size());
  Image1 = new QLabel(this);
  Image1->setPixmap(picture);
  Image1->setGeometry(0, 0, picture.width(), picture.height());
  // The labels let mouse events pass through, so a click on the picture or the version text
  // reaches the dialog's own mousePressEvent.
  Image1->setAttribute(Qt::WA_TransparentForMouseEvents);
  Label3 = new QLabel(QStringLiteral("Версия ") + AppVersion, this);
  Label3->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  Label3->setGeometry(width() - 12 - 200, height() - 28, 200, 20);
  Label3->setAttribute(Qt::WA_TransparentForMouseEvents);
  if (owner) move(owner->geometry().center() - rect().center());
}

void TFormAbout::mousePressEvent(QMouseEvent* e) {
  e->accept();
  accept();
}

void TFormAbout::keyPressEvent(QKeyEvent* e) {
  e->accept();
  accept();
}
