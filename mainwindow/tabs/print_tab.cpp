#include "mainwindow/tabs/print_tab.h"

#include <QFormLayout>
#include <QSplitter>

#include "core/document/project.h"
#include "core/settings/appconsts.h"
#include "mainwindow/main_context.h"
#include "mainwindow/tabs/tab_page.h"
#include "mainwindow/widgets/app_art.h"

TPrintTab::TPrintTab(TMainContext& ctx, QWidget* window) : QObject(window), fCtx(ctx) { BuildPage(); }

void TPrintTab::BuildPage() {
  QSplitter* split = nullptr;
  Page = SplitPage(QStringLiteral("TabSheet6"), split);

  QVBoxLayout* leftCol = nullptr;
  QWidget* left = Column(split, leftCol);
  leftCol->addWidget(MakeCaptionPanel(QStringLiteral("Печать и сохранение"), left));
  auto* body = new QVBoxLayout;
  body->setSpacing(10);
  auto* qualityBox = new QGroupBox(QStringLiteral(" Качество "), left);
  auto* quality = new QFormLayout(qualityBox);
  sePrnDPI = new QSpinBox(qualityBox);
  sePrnDPI->setObjectName(QStringLiteral("sePrnDPI"));
  sePrnDPI->setRange(50, 1800);
  sePrnDPI->setSuffix(QStringLiteral(" dpi"));
  sePrnDPI->setReadOnly(true);
  sePrnDPI->setButtonSymbols(QAbstractSpinBox::NoButtons);
  quality->addRow(QStringLiteral("Разрешение печати:"), sePrnDPI);
  body->addWidget(qualityBox);

  SBPreview = new QPushButton(AppIcon(TAppIcon::MakePreprint), QStringLiteral("Подготовить к печати"), left);
  SBSavePicture = new QPushButton(AppIcon(TAppIcon::SavePicture), QStringLiteral("Сохранить в файл"), left);
  SBPrint = new QPushButton(AppIcon(TAppIcon::Print), QStringLiteral("Печать"), left);
  for (QPushButton* b : {SBPreview, SBSavePicture, SBPrint}) {
    b->setIconSize(QSize(24, 24));
    b->setMinimumHeight(36);
    b->setEnabled(false);
    body->addWidget(b);
  }

  gbO2APrintPars = new QGroupBox(QStringLiteral(" Одна для всех "), left);
  auto* o2a = new QVBoxLayout(gbO2APrintPars);
  lblStudents = new QLabel(QStringLiteral("Ученик на странице:"), gbO2APrintPars);
  cbStudents = new QComboBox(gbO2APrintPars);
  cbStudents->setObjectName(QStringLiteral("cbStudents"));
  cbStudents->setIconSize(QSize(IconSmallSize + 2, IconSmallSize + 2));
  sbBatchSave = new QPushButton(QStringLiteral("Страницы для всех учеников..."), gbO2APrintPars);
  o2a->addWidget(lblStudents);
  o2a->addWidget(cbStudents);
  o2a->addWidget(sbBatchSave);
  body->addWidget(gbO2APrintPars);
  body->addStretch(1);
  leftCol->addWidget(Padded(body, left), 1);

  QVBoxLayout* rightCol = nullptr;
  QWidget* right = Column(split, rightCol);
  rightCol->addWidget(MakeCaptionPanel(QStringLiteral("Лист для печати"), right));
  ImagePrn = ShrinkingView(QStringLiteral("ImagePrn"), QColor(0x9A, 0xA3, 0xAE), right);
  ImagePrn->setFocusPolicy(Qt::StrongFocus);
  rightCol->addWidget(ImagePrn, 1);
  split->setStretchFactor(0, 0);
  split->setStretchFactor(1, 1);
  split->setSizes({300, 900});
}

void TPrintTab::Refresh() {
  if (CurrentProject) FillStudentsOnPrintTab();
}

void TPrintTab::ClearPrintImage() {
  ImagePrn->Bitmap.Delete();
  ImagePrn->ClearLayers();
  ImagePrn->Changed();
  SBSavePicture->setEnabled(false);
  SBPrint->setEnabled(false);
  emit ButtonsChanged();
}

void TPrintTab::ShowPrintDpi() {
  if (!CurrentProject) return;
  const QSignalBlocker b(sePrnDPI);
  sePrnDPI->setValue(CurrentProject->PrnDPI());
}

void TPrintTab::SetResamplerCode(int code) { ImagePrn->Bitmap.Resampler = ResamplerFromCode(code); }

void TPrintTab::RebuildIfPossible() {
  if (SBPreview->isEnabled()) SBPreview->click();
}

void TPrintTab::FillStudentsOnPrintTab() {
  TalbProject& prj = *CurrentProject;
  const QSignalBlocker block(cbStudents);
  cbStudents->clear();
  const bool haveO2A = prj.O2A_Index >= 0;
  gbO2APrintPars->setEnabled(haveO2A);
  lblStudents->setEnabled(haveO2A);
  cbStudents->setEnabled(haveO2A);
  // The batch save of the per-pupil pages comes with the print handlers; until
  // then its button stays off.
  sbBatchSave->setEnabled(false);
  if (!haveO2A) return;
  int added = 0;
  for (int i = 0; i < prj.FileList().Count(); ++i) {
    TalbPerson* p = prj.FileList().Get(i);
    if (p->Level() != 1) continue;
    cbStudents->addItem(TPersonTrees::PersonIcon(p->IconSmall, IconSmallSize + 2), p->Caption());
    ++added;
  }
  if (added > 0) cbStudents->setCurrentIndex(prj.O2A_Index - prj.CountInLevel(0));
}

void TPrintTab::PrintZoomInc() {
  // The print view's zoom comes with the print view.
}

void TPrintTab::PrintZoomDec() {}

void TPrintTab::SetPrintScrollMode(bool on) {
  Print_ScrollMode = on;
  ImagePrn->setCursor(on ? Qt::OpenHandCursor : Qt::ArrowCursor);
}
