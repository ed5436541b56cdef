/*
 * Builds the modal question of which group the photos go to, with a caption, a fitted 260-pixel
 * preview, two group buttons and Cancel. Either group button, or the keys 1 and 2, stores the
 * group in Tag and accepts. Cancel and Escape reject and leave Tag unchanged.
 */
#include "mainwindow/add_photo_dialog.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QVBoxLayout>

TformAddPhoto::TformAddPhoto(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("formAddPhoto"));
  setWindowTitle(QStringLiteral("Добавить фотографию в проект"));
  setModal(true);
  Label1 = new QLabel(QStringLiteral("В какую группу добавить фотографию?"), this);
  imgPreview = new TImgView32(this);
  imgPreview->setObjectName(QStringLiteral("imgPreview"));
  imgPreview->ScaleMode = TImgView32::TScaleMode::Fit;
  imgPreview->setFixedSize(260, 260);
  btnLevel0 = new QPushButton(QStringLiteral("Педагоги  (&1)"), this);
  btnLevel1 = new QPushButton(QStringLiteral("Ученики  (&2)"), this);
  btnCancel = new QPushButton(QStringLiteral("Отменить"), this);
  // The pupils button is the default, so Enter stores 1 in Tag and accepts.
  btnLevel1->setDefault(true);
  connect(btnLevel0, &QPushButton::clicked, this, [this] { btnLevel0Click(); });
  connect(btnLevel1, &QPushButton::clicked, this, [this] { btnLevel1Click(); });
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(16, 14, 16, 12);
  v->setSpacing(10);
  v->addWidget(Label1);
  v->addWidget(imgPreview, 0, Qt::AlignHCenter);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(btnLevel0);
  buttons->addWidget(btnLevel1);
  buttons->addStretch(1);
  buttons->addWidget(btnCancel);
  v->addLayout(buttons);
  // The size is fixed to the layout's size hint, so the dialog cannot be resized.
  setFixedSize(sizeHint());
}

void TformAddPhoto::btnLevel0Click() {
  Tag = 0;
  accept();
}

void TformAddPhoto::btnLevel1Click() {
  Tag = 1;
  accept();
}

void TformAddPhoto::FormKeyPress(QKeyEvent* e) {
  // Keys pressed with Ctrl or Alt held go to QDialog's own handling, so only a bare 1 or 2 picks a
  // group.
  if (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) {
    QDialog::keyPressEvent(e);
    return;
  }
  switch (e->key()) {
    case Qt::Key_1:
      btnLevel0Click();
      return;
    case Qt::Key_2:
      btnLevel1Click();
      return;
    default:
      QDialog::keyPressEvent(e);  // Escape rejects
  }
}
