/*
 * Builds a modal dialog with the screen width, the JPEG quality and an open-after check box.
 * "Сохранить" accepts and "Отмена" rejects; the caller reads the widgets afterwards. The title bar
 * has no context-help button, and the width is fixed to the layout's preferred width.
 */
#include "mainwindow/tabs/print/html_pars_dialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

TFormHTMLPars::TFormHTMLPars(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("FormHTMLPars"));
  setWindowTitle(QStringLiteral("Параметры преобразования в HTML"));
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  setModal(true);
  seScreenWidth = new QSpinBox(this);
  seScreenWidth->setObjectName(QStringLiteral("seScreenWidth"));
  seScreenWidth->setRange(400, 3000);
  // The arrows step the width by 100 pixels; any value in the range can still be typed.
  seScreenWidth->setSingleStep(100);
  seScreenWidth->setValue(1024);
  seQuality = new QSpinBox(this);
  seQuality->setObjectName(QStringLiteral("seQuality"));
  seQuality->setRange(1, 10);
  seQuality->setValue(8);
  auto* note = new QLabel(QStringLiteral("(влияет на объем конечного файла  и скорость загрузки web странички"), this);
  note->setWordWrap(true);
  QFont small = note->font();
  // The note is set at nine tenths of the normal font size.
  small.setPointSizeF(small.pointSizeF() * 0.9);
  note->setFont(small);
  cbxOpenResFile = new QCheckBox(QStringLiteral("Открыть подготовленный файл после преобразования"), this);
  btnOk = new QPushButton(QStringLiteral("Сохранить"), this);
  btnCancel = new QPushButton(QStringLiteral("Отмена"), this);
  btnOk->setDefault(true);
  connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(16, 16, 16, 12);
  v->setSpacing(8);
  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(10);
  grid->addWidget(new QLabel(QStringLiteral("Адаптировать под ширину экрана: "), this), 0, 0);
  grid->addWidget(seScreenWidth, 0, 1);
  grid->addWidget(new QLabel(QStringLiteral("Качество сохранения JPEG (1-10)"), this), 1, 0);
  grid->addWidget(seQuality, 1, 1);
  v->addLayout(grid);
  v->addWidget(note);
  v->addWidget(cbxOpenResFile);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btnOk);
  buttons->addWidget(btnCancel);
  v->addSpacing(8);
  v->addLayout(buttons);
  // Only the width is fixed; the height stays free.
  setFixedWidth(sizeHint().width());
}
