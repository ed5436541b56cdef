/*
 * Builds a borderless drop-down dialog with five checkboxes in two groups, "Рамка" and "Подпись",
 * all checked at the start. Ok accepts the dialog and "Oтменить" rejects it. Choice reads the
 * boxes' current states into a TCloneChoice. PlaceUnder sizes the dialog and moves it under an
 * anchor widget, with the two right edges lined up.
 */
#include "mainwindow/tabs/framing/clone_pars_dialog.h"

#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

TFormClonePars::TFormClonePars(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("FormClonePars"));
  // With no title bar, the box-framed white panel below is the dialog's only visible border.
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* panel = new QFrame(this);
  panel->setObjectName(QStringLiteral("Panel1"));
  panel->setFrameShape(QFrame::Box);
  panel->setAutoFillBackground(true);
  // The background is auto-filled with the palette's Window colour set to white, so the panel
  // paints white whatever the style.
  QPalette pal = panel->palette();
  pal.setColor(QPalette::Window, Qt::white);
  panel->setPalette(pal);
  outer->addWidget(panel);

  auto* v = new QVBoxLayout(panel);
  v->setContentsMargins(10, 8, 10, 8);
  v->addWidget(new QLabel(QStringLiteral("Какие параметры изменять:"), panel));

  auto* frameGroup = new QGroupBox(QStringLiteral(" Рамка "), panel);
  auto* fg = new QVBoxLayout(frameGroup);
  CBFrameKind = new QCheckBox(QStringLiteral("Вид рамки"), frameGroup);
  CBFrameCoord = new QCheckBox(QStringLiteral("Положение рамки"), frameGroup);
  CBFrameColor = new QCheckBox(QStringLiteral("Цвет рамки"), frameGroup);
  for (QCheckBox* b : {CBFrameKind, CBFrameCoord, CBFrameColor}) fg->addWidget(b);
  v->addWidget(frameGroup);

  auto* signGroup = new QGroupBox(QStringLiteral(" Подпись "), panel);
  auto* sg = new QVBoxLayout(signGroup);
  CBSignCoord = new QCheckBox(QStringLiteral("Координаты подписи в рамке"), signGroup);
  CBSignFont = new QCheckBox(QStringLiteral("Шрифт подписи"), signGroup);
  for (QCheckBox* b : {CBSignCoord, CBSignFont}) sg->addWidget(b);
  v->addWidget(signGroup);

  CBFrameKind->setObjectName(QStringLiteral("CBFrameKind"));
  CBFrameCoord->setObjectName(QStringLiteral("CBFrameCoord"));
  CBFrameColor->setObjectName(QStringLiteral("CBFrameColor"));
  CBSignCoord->setObjectName(QStringLiteral("CBSignCoord"));
  CBSignFont->setObjectName(QStringLiteral("CBSignFont"));
  // Every box starts checked, so pressing Ok at once copies all five groups of settings.
  for (QCheckBox* b : {CBFrameKind, CBFrameCoord, CBFrameColor, CBSignCoord, CBSignFont}) b->setChecked(true);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  SpeedButton1 = new QPushButton(QStringLiteral("Ok"), panel);
  SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
  // As the default button, Ok is pressed by Enter.
  SpeedButton1->setDefault(true);
  SpeedButton2 = new QPushButton(QStringLiteral("Oтменить"), panel);
  SpeedButton2->setObjectName(QStringLiteral("SpeedButton2"));
  buttons->addWidget(SpeedButton1);
  buttons->addWidget(SpeedButton2);
  v->addLayout(buttons);

  connect(SpeedButton1, &QPushButton::clicked, this, [this] { SpeedButton1Click(); });
  connect(SpeedButton2, &QPushButton::clicked, this, [this] { SpeedButton2Click(); });
  // Shrinks the dialog to fit its layout before it is first shown.
  adjustSize();
}

TCloneChoice TFormClonePars::Choice() const {
  TCloneChoice c;
  c.FrameKind = CBFrameKind->isChecked();
  c.FrameCoord = CBFrameCoord->isChecked();
  c.FrameColor = CBFrameColor->isChecked();
  c.SignCoord = CBSignCoord->isChecked();
  c.SignFont = CBSignFont->isChecked();
  return c;
}

void TFormClonePars::PlaceUnder(const QWidget* anchor) {
  if (!anchor) return;
  // The size is recomputed first because move() uses width(). For example, with the anchor's
  // bottom-right at screen (500, 300) and a width of 200, the window goes to (300, 301).
  adjustSize();
  const QPoint bottomRight = anchor->mapToGlobal(QPoint(anchor->width(), anchor->height()));
  move(bottomRight.x() - width(), bottomRight.y() + 1);
}

void TFormClonePars::SpeedButton1Click() { accept(); }

void TFormClonePars::SpeedButton2Click() { reject(); }
