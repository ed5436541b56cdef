/*
 * Builds the print tab's page and its view-side logic: the resolution box, the one-for-all pupil
 * chooser, the command buttons, the image-properties table and the zoomable print view. Every
 * button and the resolution box reach their handlers through fCtx.Shell.RunCommand.
 * SetImageButtons ties saving and printing to the presence of a current print image and tells the
 * window through ButtonsChanged. The image's maker sets minPrnScale, which bounds the zoom steps
 * here. Hand scrolling is a press, move and release sequence sharing fMousePressed and
 * Print_ScrollStart.
 */
#include "mainwindow/tabs/print_tab.h"

#include <QDesktopServices>
#include <QFormLayout>
#include <QHeaderView>
#include <QLocale>
#include <QSplitter>

#include "core/base/numeric.h"
#include "core/document/project.h"
#include "core/page/page_person.h"
#include "core/settings/appconsts.h"
#include "mainwindow/main_context.h"
#include "mainwindow/tabs/print/converter_run.h"
#include "mainwindow/tabs/tab_page.h"
#include "widgets/app_art.h"

// The converter path and URL opener get their defaults before the controls are built; both are
// public, so a test can replace them after construction. The other methods assume BuildPage has
// created every control.
TPrintTab::TPrintTab(TMainContext& ctx, QWidget* window)
    : QObject(window), fCtx(ctx), fFrames(ctx.FrameCache, &ctx.Catalogue) {
  ConverterPath = DefaultPsdConverterPath();
  OpenUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
  BuildPage();
}

namespace {
// A command button with its icon and text aligned left, a 24 px icon and at least 34 px of height.
QPushButton* CommandButton(const QIcon& icon, const QString& text, QWidget* parent) {
  auto* b = new QPushButton(icon, text, parent);
  b->setIconSize(QSize(24, 24));
  b->setMinimumHeight(34);
  b->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding-left: 8px; }"));
  return b;
}

// A margin box in millimetres, 0 to 10000, starting at 10.
QSpinBox* MarginEdit(QWidget* parent) {
  auto* s = new QSpinBox(parent);
  s->setRange(0, 10000);
  s->setValue(10);
  return s;
}
}  // namespace

void TPrintTab::BuildPage() {
  QSplitter* split = nullptr;
  Page = SplitPage(QStringLiteral("TabSheet6"), split);

  QVBoxLayout* leftCol = nullptr;
  QWidget* left = Column(split, leftCol);
  left->setObjectName(QStringLiteral("Panel6Left"));
  leftCol->addWidget(MakeCaptionPanel(QStringLiteral("Печать и сохранение"), left));
  auto* body = new QVBoxLayout;
  body->setSpacing(8);

  auto* dpiBox = new QGroupBox(QStringLiteral(" DPI для печатного варианта "), left);
  auto* dpi = new QHBoxLayout(dpiBox);
  sePrnDPI = new QSpinBox(dpiBox);
  sePrnDPI->setObjectName(QStringLiteral("sePrnDPI"));
  // 50 to 1800 DPI in steps of 50, starting at 300 until ShowPrintDpi loads the project's value.
  sePrnDPI->setRange(50, 1800);
  sePrnDPI->setSingleStep(50);
  sePrnDPI->setValue(300);
  // The resolution is taken when the value is complete, not at each digit typed.
  sePrnDPI->setKeyboardTracking(false);
  dpi->addWidget(sePrnDPI);
  dpi->addStretch(1);
  body->addWidget(dpiBox);
  // ShowPrintDpi blocks this box's signals, so only the user's edits reach sePrnDPIChange.
  connect(sePrnDPI, &QSpinBox::valueChanged, this, [this] { fCtx.Shell.RunCommand([this] { sePrnDPIChange(); }); });

  // FillStudentsOnPrintTab enables this group only when the project has a one-for-all slot.
  gbO2APrintPars = new QGroupBox(QStringLiteral(" Параметры рамки \"Одна для всех\" "), left);
  gbO2APrintPars->setObjectName(QStringLiteral("gbO2APrintPars"));
  auto* o2a = new QVBoxLayout(gbO2APrintPars);
  lblStudents = new QLabel(QStringLiteral("Использовать фото ученика:"), gbO2APrintPars);
  cbStudents = new QComboBox(gbO2APrintPars);
  cbStudents->setObjectName(QStringLiteral("cbStudents"));
  cbStudents->setIconSize(QSize(IconSmallSize, IconSmallSize));
  cbStudents->setMinimumHeight(IconSmallSize + 6);
  o2a->addWidget(lblStudents);
  o2a->addWidget(cbStudents);
  body->addWidget(gbO2APrintPars);

  SBPreview = CommandButton(AppIcon(TAppIcon::MakePreprint), QStringLiteral("Подготовить образ для печати"), left);
  SBPreview->setObjectName(QStringLiteral("SBPreview"));
  SBPreview->setDefault(true);
  SBSavePicture = CommandButton(AppIcon(TAppIcon::SavePicture), QStringLiteral("Сохранить в графический  файл"), left);
  SBSavePicture->setObjectName(QStringLiteral("SBSavePicture"));
  SBPrint = CommandButton(AppIcon(TAppIcon::Print), QStringLiteral("Печать"), left);
  SBPrint->setObjectName(QStringLiteral("SBPrint"));
  sbBatchSave = CommandButton(QIcon(), QStringLiteral("Пакетное сохранение в графические файлы"), left);
  sbBatchSave->setObjectName(QStringLiteral("sbBatchSave"));
  btnExportToPSD = CommandButton(QIcon(), QStringLiteral("Экспорт в PSD формат"), left);
  btnExportToPSD->setObjectName(QStringLiteral("btnExportToPSD"));
  btnConvertToHTML = CommandButton(AppIcon(TAppIcon::WebSite), QStringLiteral("Подготовка HTML (www страничка)"), left);
  btnConvertToHTML->setObjectName(QStringLiteral("btnConvertToHTML"));
  for (QPushButton* b : {SBPreview, SBSavePicture, SBPrint, sbBatchSave, btnExportToPSD, btnConvertToHTML})
    body->addWidget(b);
  // No image exists yet; SetImageButtons(true) turns these on once a print image is made.
  SBSavePicture->setEnabled(false);
  SBPrint->setEnabled(false);
  // Turns a member handler into a slot that runs it inside RunCommand;
  // run(&TPrintTab::SBPrintClick) yields a lambda calling SBPrintClick there.
  auto run = [this](void (TPrintTab::*handler)()) {
    return [this, handler] { fCtx.Shell.RunCommand([this, handler] { (this->*handler)(); }); };
  };
  connect(SBPreview, &QPushButton::clicked, this, run(&TPrintTab::SBPreviewClick));
  connect(SBSavePicture, &QPushButton::clicked, this, run(&TPrintTab::SBSavePictureClick));
  connect(SBPrint, &QPushButton::clicked, this, run(&TPrintTab::SBPrintClick));
  connect(sbBatchSave, &QPushButton::clicked, this, run(&TPrintTab::sbBatchSaveClick));
  connect(btnExportToPSD, &QPushButton::clicked, this, run(&TPrintTab::btnExportToPSDClick));
  connect(btnConvertToHTML, &QPushButton::clicked, this, run(&TPrintTab::btnConvertToHTMLClick));

  body->addSpacing(6);
  body->addWidget(new QLabel(QStringLiteral("Информация о графическом файле"), left));
  // Four rows of name and value, filled by FillImageProps and emptied by ClearPrintImage.
  SG6ImageProps = new QTableWidget(4, 2, left);
  SG6ImageProps->setObjectName(QStringLiteral("SG6ImageProps"));
  SG6ImageProps->horizontalHeader()->setVisible(false);
  SG6ImageProps->verticalHeader()->setVisible(false);
  SG6ImageProps->setShowGrid(false);
  SG6ImageProps->setStyleSheet(QStringLiteral(
      "QTableWidget { background: palette(window); border: none; }"
      " QTableWidget::item { border-bottom: 1px solid palette(mid); padding-left: 2px; }"));
  SG6ImageProps->setEditTriggers(QAbstractItemView::NoEditTriggers);
  SG6ImageProps->setSelectionMode(QAbstractItemView::NoSelection);
  SG6ImageProps->setFocusPolicy(Qt::NoFocus);
  SG6ImageProps->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  SG6ImageProps->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  SG6ImageProps->verticalHeader()->setDefaultSectionSize(22);
  // Four 22 px rows plus 4 px: all rows show with both scroll bars off.
  SG6ImageProps->setFixedHeight(4 * 22 + 4);
  SG6ImageProps->setColumnWidth(0, 130);
  SG6ImageProps->horizontalHeader()->setStretchLastSection(true);
  body->addWidget(SG6ImageProps);

  gbMargins = new QGroupBox(QStringLiteral(" Поля (мм.) "), left);
  auto* margins = new QFormLayout(gbMargins);
  SETopMargin = MarginEdit(gbMargins);
  SEBottomMargin = MarginEdit(gbMargins);
  SELeftMargin = MarginEdit(gbMargins);
  SERightMargin = MarginEdit(gbMargins);
  margins->addRow(QStringLiteral("Верхнее"), SETopMargin);
  margins->addRow(QStringLiteral("Нижнее"), SEBottomMargin);
  margins->addRow(QStringLiteral("Левое"), SELeftMargin);
  margins->addRow(QStringLiteral("Правое"), SERightMargin);
  // Kept hidden and unused: the page is laid out to its edges and prints on
  // the whole sheet at its own size.
  gbMargins->setVisible(false);
  body->addWidget(gbMargins);
  body->addStretch(1);
  leftCol->addWidget(Padded(body, left), 1);

  QVBoxLayout* rightCol = nullptr;
  QWidget* right = Column(split, rightCol);
  rightCol->addWidget(MakeCaptionPanel(QStringLiteral("Лист для печати"), right));
  ImagePrn = ShrinkingView(QStringLiteral("ImagePrn"), QColor(0x9A, 0xA3, 0xAE), right);
  ImagePrn->setFocusPolicy(Qt::StrongFocus);
  rightCol->addWidget(ImagePrn, 1);
  connect(ImagePrn, &TImgView32::mouseDown, this, [this](const TLayerMouseEvent& e) { ImagePrnMouseDown(e); });
  connect(ImagePrn, &TImgView32::mouseMove, this, [this](const TLayerMouseEvent& e) { ImagePrnMouseMove(e); });
  connect(ImagePrn, &TImgView32::mouseUp, this, [this](const TLayerMouseEvent& e) { ImagePrnMouseUp(e); });
  // The left column keeps its width when the window resizes and the view takes all extra space;
  // they start at 330 and 900 px.
  split->setStretchFactor(0, 0);
  split->setStretchFactor(1, 1);
  split->setSizes({330, 900});
}

void TPrintTab::Refresh() {
  if (CurrentProject) FillStudentsOnPrintTab();
}

// The signal lets the window's print actions follow these two buttons.
void TPrintTab::SetImageButtons(bool on) {
  SBSavePicture->setEnabled(on);
  SBPrint->setEnabled(on);
  emit ButtonsChanged();
}

// Drops the bitmap and layers, resets the view to Shrink mode and repaints it, empties the table's
// values and disables saving and printing.
void TPrintTab::ClearPrintImage() {
  ImagePrn->Bitmap.Delete();
  ImagePrn->ClearLayers();
  ImagePrn->ScaleMode = TImgView32::TScaleMode::Shrink;
  ImagePrn->Changed();
  SG6ImageProps->clearContents();
  SetImageButtons(false);
}

void TPrintTab::ShowPrintDpi() {
  if (!CurrentProject) return;
  // The blocker keeps this programmatic change from reaching sePrnDPIChange.
  const QSignalBlocker b(sePrnDPI);
  sePrnDPI->setValue(CurrentProject->PrnDPI());
}

void TPrintTab::SetResamplerCode(int code) { ImagePrn->Bitmap.Resampler = ResamplerFromCode(code); }

// click() emits clicked, so the rebuild goes through RunCommand like a user's click; a disabled
// button means nothing is rebuilt.
void TPrintTab::RebuildIfPossible() {
  if (SBPreview->isEnabled()) SBPreview->click();
}

void TPrintTab::sePrnDPIChange() {
  // Nothing happens without a project or when the value already equals the project's.
  if (!CurrentProject || sePrnDPI->value() == CurrentProject->PrnDPI()) return;
  CurrentProject->SetPrnDPI(sePrnDPI->value());
  // The project and dpiPrint both take the new value.
  dpiPrint = sePrnDPI->value();
  // The image shown was made at the old resolution.
  SetImageButtons(false);
}

// Reloads the DPI, then refills the pupil list with its signals blocked. Each row's data is the
// person's index in FileList, not the row number: if only persons 1, 3 and 5 have level 1 and the
// slot is 3, the rows carry 1, 3 and 5 and row 1 is selected.
void TPrintTab::FillStudentsOnPrintTab() {
  TalbProject& prj = *CurrentProject;
  ShowPrintDpi();
  const QSignalBlocker block(cbStudents);
  cbStudents->clear();
  // A slot that names no pupil of the list is no slot.
  const int slot = OneForAllSlot(prj);
  const bool haveO2A = slot >= 0;
  gbO2APrintPars->setEnabled(haveO2A);
  lblStudents->setEnabled(haveO2A);
  cbStudents->setEnabled(haveO2A);
  sbBatchSave->setEnabled(haveO2A);
  // Without a slot the list stays empty and ChosenPupil returns -1.
  if (!haveO2A) return;
  for (int i = 0; i < prj.FileList().Count(); ++i) {
    TalbPerson* p = prj.FileList().Get(i);
    if (p->Level() != 1) continue;
    cbStudents->addItem(TPersonTrees::PersonIcon(p->IconSmall(), IconSmallSize), p->Caption(), i);
    if (i == slot) cbStudents->setCurrentIndex(cbStudents->count() - 1);
  }
}

// Returns the chosen row's stored FileList index, or -1 without a project or a chosen row.
int TPrintTab::ChosenPupil() const {
  if (!CurrentProject || cbStudents->currentIndex() < 0) return -1;
  return cbStudents->currentData().toInt();
}

// The DPI cell shows the spin box's value. The BMP size is width × height × 4 bytes over 1024: for
// 2480 × 3508 it is 33983.75 before Round64.
void TPrintTab::FillImageProps() {
  const TBitmap32& b = ImagePrn->Bitmap;
  const QStringList names = {QStringLiteral("DPI"), QStringLiteral("Размер изображения"),
                             QStringLiteral("Глубина цвета"), QStringLiteral("Размер BMP файла")};
  const QStringList values = {
      QString::number(sePrnDPI->value()), QStringLiteral("%1 x %2").arg(b.Width()).arg(b.Height()),
      QStringLiteral("32 bit"),
      QString::number(Round64(double(b.Width()) * double(b.Height()) * 4 / 1024)) + QStringLiteral(" Kb")};
  for (int r = 0; r < 4; ++r) {
    SG6ImageProps->setItem(r, 0, new QTableWidgetItem(names[r]));
    SG6ImageProps->setItem(r, 1, new QTableWidgetItem(values[r]));
  }
  // The names are read whole, however large the font.
  SG6ImageProps->resizeColumnToContents(0);
  // The name column stays at least 130 px wide, otherwise its content width plus 8 px.
  SG6ImageProps->setColumnWidth(0, std::max(130, SG6ImageProps->columnWidth(0) + 8));
}

// ---- Zoom and hand scrolling ----

void TPrintTab::PrintZoomInc() {
  if (!CurrentProject || ImagePrn->Bitmap.Empty()) return;
  const double s = ImagePrn->Scale();
  // Steps up by 1.25 while below 15 times the fit scale. With a fit of 0.1, steps stop once the
  // scale reaches 1.5, so the last step can overshoot, for example 1.4 to 1.75.
  if (s < 15 * minPrnScale) ImagePrn->SetScale(s * 1.25);
}

void TPrintTab::PrintZoomDec() {
  if (!CurrentProject || ImagePrn->Bitmap.Empty()) return;
  const double s = ImagePrn->Scale();
  // Steps down by 1.25 while above half the fit scale.
  if (s > minPrnScale / 2) ImagePrn->SetScale(s / 1.25);
}

void TPrintTab::SetPrintScrollMode(bool on) {
  // A repeated call with the same state would otherwise save the hand cursor as the one to
  // restore.
  if (on == Print_ScrollMode) return;
  Print_ScrollMode = on;
  if (on) {
    Print_OldCursor = ImagePrn->cursor().shape();
    ImagePrn->setCursor(Qt::OpenHandCursor);
  } else {
    ImagePrn->setCursor(Print_OldCursor);
  }
}

// Only the left button starts a drag; the point is kept in bitmap coordinates.
void TPrintTab::ImagePrnMouseDown(const TLayerMouseEvent& e) {
  if (e.Button != Qt::LeftButton) return;
  fMousePressed = true;
  Print_ScrollStart = e.BitmapPos;
  SetPrintScrollMode(true);
}

void TPrintTab::ImagePrnMouseMove(const TLayerMouseEvent& e) {
  if (!fMousePressed) return;
  // The picture follows the mouse: the point taken stays under it.
  const double s = ImagePrn->Scale();
  // The bitmap offset times the scale gives control pixels: a start x of 100 and a current x of 90
  // at scale 0.5 scroll by 5.
  ImagePrn->Scroll((Print_ScrollStart.x() - e.BitmapPos.x()) * s, (Print_ScrollStart.y() - e.BitmapPos.y()) * s);
  // The start is read again from the control position after scrolling, so the next move measures
  // from the point now under the cursor.
  Print_ScrollStart = ImagePrn->ControlToBitmap(e.ControlPos);
}

void TPrintTab::ImagePrnMouseUp(const TLayerMouseEvent&) {
  // Any button's release ends the drag and restores the saved cursor.
  fMousePressed = false;
  SetPrintScrollMode(false);
}
