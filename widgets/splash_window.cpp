/*
 * Builds the start-up splash: a frameless, always-on-top splash window sized to the program
 * picture, with two right-aligned status labels laid over the picture. ShowNow and both status
 * setters call repaint so the change appears at once, without waiting for the event loop.
 */
#include "widgets/splash_window.h"

#include <QGuiApplication>
#include <QScreen>

#include "widgets/app_art.h"

TFormStart::TFormStart(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  setObjectName(QStringLiteral("FormStart"));
  // Closing the window does not delete it.
  setAttribute(Qt::WA_DeleteOnClose, false);
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::white);
  pal.setColor(QPalette::WindowText, QColor(0x3A, 0x46, 0x55));
  setPalette(pal);

  const QPixmap picture = AboutPicture();
  setFixedSize(picture.size());  // the window takes its picture's size

  Image1 = new QLabel(this);
  Image1->setPixmap(picture);
  Image1->setGeometry(0, 0, picture.width(), picture.height());

  lblStatus1 = new QLabel(QStringLiteral("Загрузка рамок и макетов:"), this);
  lblStatus1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  lblStatus1->setAttribute(Qt::WA_TranslucentBackground);
  // Both labels are 320 pixels wide, 12 pixels from the right edge, at fixed heights of 340 and
  // 358 whatever the picture's height.
  lblStatus1->setGeometry(width() - 12 - 320, 340, 320, 18);

  LabelStatus = new TPathLabel(this);
  LabelStatus->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  LabelStatus->setAttribute(Qt::WA_TranslucentBackground);
  LabelStatus->setGeometry(width() - 12 - 320, 358, 320, 18);
  QFont small = LabelStatus->font();
  // The path line uses a font at 90% of the label's default size.
  small.setPointSizeF(small.pointSizeF() * 0.9);
  LabelStatus->setFont(small);
}

void TFormStart::ShowNow() {
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect avail = screen->availableGeometry();
    // The window is centred on the primary screen's available area; with no primary screen it
    // shows where it already is.
    move(avail.center() - rect().center());
  }
  show();
  repaint();
}

void TFormStart::SetStatus1(const QString& text) {
  lblStatus1->setText(text);
  lblStatus1->repaint();
}

void TFormStart::SetStatus(const QString& text) {
  LabelStatus->SetPath(text);
  LabelStatus->repaint();
}
