/*
 * Builds the modal options dialog of the layered export. Four check boxes are stacked above a
 * right-aligned Cancel/Save row. Save is the default button and accepts the dialog, Cancel rejects
 * it, so the caller reads the boxes' states only after an accepted run.
 */
#include "mainwindow/tabs/print/psd_pars_dialog.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

TFormPSDPars::TFormPSDPars(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("FormPSDPars"));
  setWindowTitle(QStringLiteral("Параметры преобразования в PSD формат"));
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  setModal(true);
  cbxSignAsLayer = new QCheckBox(QStringLiteral("Сохранять подписи к фото отдельными слоями"), this);
  cbxEffectsOFF = new QCheckBox(QStringLiteral("Не сохранять эффекты текста (тень, свечение и др.)"), this);
  cbxLayerVisible = new QCheckBox(QStringLiteral("Сохранить все слои невидимыми"), this);
  cbxOpenFolder = new QCheckBox(QStringLiteral("Открыть папку содержащую файл после сохранения"), this);
  btnCancel = new QPushButton(QStringLiteral("Отмена"), this);
  btnOk = new QPushButton(QStringLiteral("Сохранить"), this);
  btnOk->setDefault(true);
  connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(16, 16, 16, 12);
  v->setSpacing(8);
  for (QCheckBox* c : {cbxSignAsLayer, cbxEffectsOFF, cbxLayerVisible, cbxOpenFolder}) v->addWidget(c);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btnCancel);
  buttons->addWidget(btnOk);
  v->addSpacing(8);
  v->addLayout(buttons);
  // The size is fixed to the layout's hint, taken once every widget and spacing is in place, so
  // the dialog cannot be resized.
  setFixedSize(sizeHint());
}
