/*
 * Builds a modal question dialog whose title bar has no system buttons. Two radio buttons choose
 * between keeping the project's parameters and taking the template's, and two plain-text labels
 * under them are left empty for the caller to fill with each set. Ok is its only button; the
 * answer is read from the radio buttons after it closes.
 */
#include "mainwindow/tabs/maket_pars_dialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

TFormSetMaketPars::TFormSetMaketPars(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setObjectName(QStringLiteral("FormSetMaketPars"));
  setWindowTitle(QStringLiteral("Параметры макета"));
  setModal(true);
  lblQuestion = new QLabel(QStringLiteral("Изменить параметры согласно указанным в макете?"), this);
  QFont bold = lblQuestion->font();
  bold.setBold(true);
  lblQuestion->setFont(bold);
  rbDontChange = new QRadioButton(QStringLiteral("Не менять параметры"), this);
  rbDoChange = new QRadioButton(QStringLiteral("Использовать параметры макета "), this);
  // Both radio buttons have the same parent, so they exclude each other; keeping the parameters is
  // the default answer.
  rbDontChange->setChecked(true);
  lblOld = new QLabel(this);
  lblNew = new QLabel(this);
  for (QLabel* l : {lblOld, lblNew}) {
    l->setTextFormat(Qt::PlainText);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The 22-pixel left margin sets each label's text in from the column's edge.
    l->setContentsMargins(22, 0, 0, 0);
  }
  btnOk = new QPushButton(QStringLiteral("Ok"), this);
  btnOk->setDefault(true);
  btnOk->setMinimumWidth(90);
  connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);

  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(24);
  grid->setVerticalSpacing(6);
  grid->addWidget(rbDontChange, 0, 0);
  grid->addWidget(rbDoChange, 0, 1);
  grid->addWidget(lblOld, 1, 0);
  grid->addWidget(lblNew, 1, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btnOk);
  buttons->addStretch(1);
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(16, 16, 16, 12);
  v->setSpacing(12);
  v->addWidget(lblQuestion);
  v->addLayout(grid);
  v->addLayout(buttons);
}
