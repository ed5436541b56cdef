/*
 * A modal dialog that collects the folder, the file-name prefix and the name option for a page
 * series, one page per pupil, shows an example file name, and then runs the series while still
 * open. btnOkClick checks the folder or creates it, locks the inputs, shows the bar, calls OnRun
 * and waits for it, then accepts. During OnRun, Progress moves the bar and processes events. So a
 * press of "Отмена", Escape or the close box, all routed through btnCancelClick, only sets
 * fCancel, which Progress then returns. fRunning marks the run and stops a second start.
 */
#include "mainwindow/tabs/print/batch_save_dialog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <cerrno>

#include "core/base/paths.h"
#include "core/base/sysreason.h"
#include "core/base/uiservices.h"
#include "core/page/page_series.h"
#include "core/settings/appconsts.h"

TFormBatchSave::TFormBatchSave(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("FormBatchSave"));
  setWindowTitle(QStringLiteral("Пакетное сохранение фотографий"));
  // The title bar shows no system buttons.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  setModal(true);

  Label1 = new QLabel(QStringLiteral("В рамку \"Одна для всех\" будут по очереди подставлены фотографии каждого "
                                     "ученика. Каждое полученное изображение будет сохранено в отдельном файле. "),
                      this);
  Label1->setWordWrap(true);
  eFolderPath = new QLineEdit(this);
  eFolderPath->setObjectName(QStringLiteral("eFolderPath"));
  Button1 = new QPushButton(QStringLiteral("Обзор ..."), this);
  eFilePrefix = new QLineEdit(this);
  eFilePrefix->setObjectName(QStringLiteral("eFilePrefix"));
  lblExample = new QLabel(this);
  lblExample->setTextFormat(Qt::PlainText);
  QFont bold = lblExample->font();
  bold.setBold(true);
  lblExample->setFont(bold);
  cbxAddName = new QCheckBox(QStringLiteral("Включать фамилии в имя файла"), this);
  cbxAddName->setChecked(true);
  ProgressBar1 = new QProgressBar(this);
  ProgressBar1->setTextVisible(false);
  ProgressBar1->setVisible(false);
  btnOk = new QPushButton(QStringLiteral("Выполнить сохранение"), this);
  btnCancel = new QPushButton(QStringLiteral("Отмена"), this);
  btnOk->setDefault(true);

  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
  connect(eFilePrefix, &QLineEdit::textChanged, this, [this] { eFilePrefixChange(); });
  connect(cbxAddName, &QCheckBox::clicked, this, [this] { eFilePrefixChange(); });
  connect(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
  connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });

  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(16, 16, 16, 12);
  v->setSpacing(6);
  v->addWidget(Label1);
  v->addSpacing(6);
  v->addWidget(new QLabel(QStringLiteral("Папка в которой будут сохранены файлы:"), this));
  auto* folder = new QHBoxLayout;
  folder->addWidget(eFolderPath, 1);
  folder->addWidget(Button1);
  v->addLayout(folder);
  v->addWidget(new QLabel(QStringLiteral("Префикс имени файла:"), this));
  v->addWidget(eFilePrefix);
  v->addWidget(new QLabel(QStringLiteral("Пример готового имени файла:"), this));
  v->addWidget(lblExample);
  v->addWidget(cbxAddName);
  v->addWidget(ProgressBar1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btnOk);
  buttons->addWidget(btnCancel);
  v->addSpacing(6);
  v->addLayout(buttons);
  resize(480, sizeHint().height());
  // The example is filled at once, with an empty caption until SetExampleCaption is called.
  eFilePrefixChange();
}

void TFormBatchSave::SetExampleCaption(const QString& caption) {
  fExampleCaption = caption;
  eFilePrefixChange();
}

void TFormBatchSave::eFilePrefixChange() {
  // The example uses no folder, number 1, the current prefix and caption, and the state of the
  // check box.
  lblExample->setText(SeriesFileName(QString(), eFilePrefix->text(), 1, fExampleCaption, cbxAddName->isChecked()));
}

void TFormBatchSave::Button1Click() {
  const QString folder = Ui().GetFolderName(QStringLiteral("Папка для сохранения файлов"), eFolderPath->text());
  // An empty answer (the picker cancelled) leaves the field as it was.
  if (!folder.isEmpty()) eFolderPath->setText(QDir::toNativeSeparators(folder));
}

void TFormBatchSave::btnOkClick() {
  // Events processed inside Progress could deliver another click while the series runs; it does
  // nothing.
  if (fRunning) return;
  const QString folder = NormalizeSeparators(eFolderPath->text().trimmed());
  if (folder.isEmpty()) {
    Ui().MessageBox(QStringLiteral("Укажите папку, в которой будут сохранены файлы."), MsgAttention, mbOK,
                    TMsgIcon::Warning, mbOK);
    return;
  }
  if (!QFileInfo(folder).isDir()) {
    if (Ui().MessageBox(FormatMsg(QStringLiteral("Папка \"%s\" не существует.\rСоздать её?"), folder),
                        MsgAttention, mbYes | mbNo, TMsgIcon::Question, mbYes) != mbYes)
      return;
    // errno is cleared first, so the reason read after a failed mkpath belongs to this attempt.
    errno = 0;
    if (!QDir().mkpath(folder)) {
      const QString reason = LastSystemReason();
      ShowError(FormatMsg(QStringLiteral("Невозможно создать папку \"%s\"."), folder) + u'\r' + reason, MsgError);
      return;
    }
  }
  // The field now shows the folder that was checked, with native separators.
  eFolderPath->setText(QDir::toNativeSeparators(folder));
  fRunning = true;
  fCancel = false;
  // Every input and the start button are disabled for the run; "Отмена" stays enabled so the run
  // can be stopped.
  for (QWidget* w : std::initializer_list<QWidget*>{eFolderPath, Button1, eFilePrefix, cbxAddName, btnOk})
    w->setEnabled(false);
  ProgressBar1->setValue(0);
  ProgressBar1->setVisible(true);
  // The destructor clears fRunning when btnOkClick leaves, both after accept() and if OnRun
  // throws.
  struct TDone {
    TFormBatchSave* d;
    ~TDone() { d->fRunning = false; }
  } done{this};
  // Without OnRun the dialog simply closes as accepted.
  if (OnRun) OnRun();
  accept();
}

bool TFormBatchSave::Progress(int done, int total) {
  // A total of zero or less gets a range of 0 to 1, so the bar never turns into a busy indicator
  // with no end.
  ProgressBar1->setRange(0, total > 0 ? total : 1);
  ProgressBar1->setValue(done);
  // The dialog is modal: only it takes input meanwhile, so "Отмена" is the
  // one thing the user can do.
  QCoreApplication::processEvents();
  return !fCancel;
}

void TFormBatchSave::btnCancelClick() {
  // While the series runs, cancelling only raises the flag that Progress returns; otherwise it
  // closes the dialog.
  if (fRunning)
    fCancel = true;
  else
    QDialog::reject();
}

// Escape and the window's close request take the same path, so they cannot close the dialog in the
// middle of a run.
void TFormBatchSave::reject() { btnCancelClick(); }
