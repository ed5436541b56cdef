/*
 * Builds the modal auto-placement question. It has a bold caption, the wrapped question, and a
 * group box with two reset options that both start checked. Its two buttons accept or reject the
 * dialog.
 */
#include "mainwindow/auto_coords_dialog.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

TFormAutoCoords::TFormAutoCoords(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("FormAutoCoords"));
  setWindowTitle(QStringLiteral("Автоматическое размещение фотографий"));
  setModal(true);
  // No text is set on the caption here. Only its font is made bold, starting from the label's own
  // font so that the other font settings are kept.
  lblCaption = new QLabel(this);
  QFont f = lblCaption->font();
  f.setBold(true);
  lblCaption->setFont(f);
  lblQuestion =
      new QLabel(QStringLiteral("Произвести автоматическое размещение фотографий согласно макета?"), this);
  lblQuestion->setWordWrap(true);
  gbActions = new QGroupBox(QStringLiteral(" Выберите дополнительные действия "), this);
  cbxResetAngle = new QCheckBox(QStringLiteral("Сбросить углы поворота"), gbActions);
  cbxResetSize = new QCheckBox(QStringLiteral("Установить размеры рамок по умолчанию"), gbActions);
  auto* group = new QVBoxLayout(gbActions);
  group->addWidget(cbxResetAngle);
  group->addWidget(cbxResetSize);
  cbxResetAngle->setChecked(true);
  cbxResetSize->setChecked(true);
  btnOk = new QPushButton(QStringLiteral("Произвести размещение фотографий"), this);
  btnCancel = new QPushButton(QStringLiteral("Не размещать фотографии"), this);
  // Ok is the default button, so Enter accepts and the photos are placed.
  btnOk->setDefault(true);
  connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(16, 16, 16, 12);
  v->setSpacing(10);
  v->addWidget(lblCaption);
  v->addWidget(lblQuestion);
  v->addWidget(gbActions);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btnOk);
  buttons->addWidget(btnCancel);
  // The extra 6 pixels, added to the spacing of 10, set the button row apart from the group box.
  v->addSpacing(6);
  v->addLayout(buttons);
}
