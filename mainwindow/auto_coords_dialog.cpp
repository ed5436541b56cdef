#include "mainwindow/auto_coords_dialog.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

TFormAutoCoords::TFormAutoCoords(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("FormAutoCoords"));
  setWindowTitle(QStringLiteral("Автоматическое размещение фотографий"));
  setModal(true);
  lblCaption = new QLabel(this);
  QFont f = lblCaption->font();
  f.setBold(true);
  lblCaption->setFont(f);
  lblQuestion =
      new QLabel(QStringLiteral("Произвести автоматическое размещение фотографий согласно макета?"), this);
  lblQuestion->setWordWrap(true);
  cbxResetAngle = new QCheckBox(QStringLiteral("Сбросить углы поворота"), this);
  cbxResetSize = new QCheckBox(QStringLiteral("Установить размеры рамок по умолчанию"), this);
  cbxResetAngle->setChecked(true);
  cbxResetSize->setChecked(true);
  btnOk = new QPushButton(QStringLiteral("Произвести размещение фотографий"), this);
  btnCancel = new QPushButton(QStringLiteral("Не размещать фотографии"), this);
  btnOk->setDefault(true);
  connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(16, 16, 16, 12);
  v->setSpacing(10);
  v->addWidget(lblCaption);
  v->addWidget(lblQuestion);
  v->addWidget(cbxResetAngle);
  v->addWidget(cbxResetSize);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btnOk);
  buttons->addWidget(btnCancel);
  v->addSpacing(6);
  v->addLayout(buttons);
}
