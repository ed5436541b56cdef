// The pages of the wizard and their controls. Controls whose work belongs to
// the framing, compositor, canvas, layout-choice and print code are created
// here so that the window's shell can fill and read them; those without their
// handlers yet stay disabled, so that nothing offers an action it cannot do.
#include <QFileSystemModel>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/image/image_file.h"
#include "core/settings/appconsts.h"
#include "mainwindow/form_main.h"
#include "mainwindow/welcome_panel.h"
#include "mainwindow/widgets/app_art.h"

namespace {

// Builds a bare container whose vertical layout has no margins or spacing and hands that layout
// back through `layout`. A caption panel added first therefore sits flush against the top edge,
// and the body below touches the caption. Every column of every page is built this way.
QWidget* Column(QWidget* parent, QVBoxLayout*& layout) {
  auto* w = new QWidget(parent);
  layout = new QVBoxLayout(w);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  return w;
}

// Installs `inner` on a new widget after giving it equal margins on all four sides, and that
// widget then owns the layout. The pages use it to indent their form bodies under a flush caption:
// 8 pixels by default, 10 on the project page.
QWidget* Padded(QLayout* inner, QWidget* parent, int margin = 8) {
  auto* w = new QWidget(parent);
  inner->setContentsMargins(margin, margin, margin, margin);
  w->setLayout(inner);
  return w;
}

// Frame size box in millimetres, from 0 to 500 in half-millimetre steps with one decimal. A value
// given with more decimals is rounded to one by the spin box.
QDoubleSpinBox* FrameSizeEdit(double value, QWidget* parent) {
  auto* e = new QDoubleSpinBox(parent);
  e->setRange(0, 500);
  e->setSingleStep(0.5);
  e->setDecimals(1);
  e->setValue(value);
  e->setSuffix(QStringLiteral(" мм"));
  e->setMinimumWidth(90);
  return e;
}

// QFont is a value, so the label's font is copied, made bold and set back; changing the copy alone
// would change nothing on screen.
QLabel* Bold(const QString& text, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  QFont f = l->font();
  f.setBold(true);
  l->setFont(f);
  return l;
}

// A wizard page named `name`, filled by a horizontal splitter.
QWidget* SplitPage(const QString& name, QSplitter*& split) {
  // The page is created without a parent, so nothing owns it until the caller adds it to a
  // container. `split` is passed back so the caller can fill the splitter and keep it in a member
  // if it needs to.
  auto* page = new QWidget;
  page->setObjectName(name);
  auto* outer = new QHBoxLayout(page);
  outer->setContentsMargins(4, 4, 4, 4);
  split = new QSplitter(Qt::Horizontal, page);
  outer->addWidget(split);
  return page;
}

// A picture view that shrinks what it shows to fit, on the `ground` colour.
TImgView32* ShrinkingView(const QString& name, const QColor& ground, QWidget* parent) {
  // The light grey-blue ground is used for the template and crop views, the darker one for the
  // canvas and the print sheet.
  auto* v = new TImgView32(parent);
  v->setObjectName(name);
  v->ScaleMode = TImgView32::TScaleMode::Shrink;
  v->Ground = ground;
  return v;
}

}  // namespace

// The object name counts the panels made so far, starting at 1, because the new label is appended
// only after it is named. The project page's four captions become pnlcaption_1 to pnlcaption_4,
// and the layout-choice page goes on with pnlcaption_5. Reordering the Create*Tab calls renumbers
// them all. Plain text keeps a caption from being read as rich text. The gradient and white bold
// text are set once here, so no later step needs to colour these panels.
QLabel* TFormMain::MakeCaptionPanel(const QString& text, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(QStringLiteral("pnlcaption_%1").arg(CaptionPanels.size() + 1));
  l->setMinimumHeight(26);
  l->setTextFormat(Qt::PlainText);
  l->setStyleSheet(QStringLiteral(
      "QLabel { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #4a7bb4, stop:1 #2e5a8e);"
      " color: white; font-weight: bold; padding: 3px 8px; }"));
  // The size of CaptionPanels is what numbers the next panel, so a panel made here and not
  // appended would repeat a name.
  CaptionPanels.push_back(l);
  return l;
}

// Every list button starts disabled, and the icon arrives as an int that is cast to TAppIcon
// without a range check. A null `handler` leaves the button unconnected, as with the rotate and
// layer-order buttons, so it would do nothing even if enabled. Otherwise a click runs the member
// through RunCommand, like the menu and welcome-panel handlers.
QToolButton* TFormMain::MakeListButton(int icon, const QString& hint, void (TFormMain::*handler)(), QWidget* parent) {
  auto* b = new QToolButton(parent);
  b->setIcon(AppIcon(static_cast<TAppIcon>(icon)));
  b->setIconSize(QSize(22, 22));
  b->setAutoRaise(true);
  b->setToolTip(DisplayText(hint));
  b->setEnabled(false);
  if (handler)
    connect(b, &QToolButton::clicked, this, [this, handler] { RunCommand([this, handler] { (this->*handler)(); }); });
  return b;
}

// The welcome panel and the wizard share one vertical layout with equal stretch. Neither is hidden
// here, so which one shows is decided later.
void TFormMain::CreateCentralArea() {
  auto* central = new QWidget(this);
  auto* v = new QVBoxLayout(central);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(0);

  pnlWelcome = new TWelcomePanel(central);
  PCMainWizard = new TWizardTabs(central);
  PCMainWizard->setObjectName(QStringLiteral("PCMainWizard"));
  PCMainWizard->setIconSize(QSize(28, 28));
  PCMainWizard->setDocumentMode(false);

  // Pages are created and added in the same order: project, layout choice, framing, layout, print.
  // The tab index runs 0 to 4 while the sheet numbers go 1, 4, 3, 5, 6. This order also fixes the
  // caption panel numbering.
  TabSheet1 = CreateProjectTab();
  TabSheet4 = CreateLayoutChoiceTab();
  TabSheet3 = CreateFramingTab();
  TabSheet5 = CreateLayoutTab();
  TabSheet6 = CreatePrintTab();
  PCMainWizard->addTab(TabSheet1, AppIcon(TAppIcon::TabProject), QStringLiteral("Проект"));
  PCMainWizard->addTab(TabSheet4, AppIcon(TAppIcon::TabLayoutChoice), QStringLiteral("Выбор макета"));
  PCMainWizard->addTab(TabSheet3, AppIcon(TAppIcon::TabFraming), QStringLiteral("Рамки и Подписи"));
  PCMainWizard->addTab(TabSheet5, AppIcon(TAppIcon::TabLayout), QStringLiteral("Верстка"));
  PCMainWizard->addTab(TabSheet6, AppIcon(TAppIcon::TabPrint), QStringLiteral("Печать/Сохранение "));

  v->addWidget(pnlWelcome, 1);
  v->addWidget(PCMainWizard, 1);
  setCentralWidget(central);

  // The tab bar only reports the wanted index. Switching is left to RequestTab, run through
  // RunCommand like the other commands.
  connect(PCMainWizard, &TWizardTabs::changeRequested, this, [this](int i) { RunCommand([this, i] { RequestTab(i); }); });
  connect(pnlWelcome->btnOpenPrj, &QAbstractButton::clicked, this, [this] { RunCommand([this] { AOpenProjectExecute(); }); });
  connect(pnlWelcome->btnNewPrj, &QAbstractButton::clicked, this, [this] { RunCommand([this] { ANewProjectExecute(); }); });
  connect(pnlWelcome->btnHelp, &QAbstractButton::clicked, this, [this] { RunCommand([this] { aHelpExecute(); }); });
  // The welcome panel takes a callback rather than a signal. The chosen file is opened by
  // OpenProject inside RunCommand, with the path captured by value.
  pnlWelcome->OnOpenProject = [this](const QString& file) { RunCommand([this, file] { OpenProject(file); }); };
}

// The left column is its own vertical splitter holding the properties above the photo preview. The
// person tree fills the middle column and the file browser the right one.
QWidget* TFormMain::CreateProjectTab() {
  auto* page = SplitPage(QStringLiteral("TabSheet1"), spl1_Main);

  // Left column: project properties above the photo preview.
  spl1_Left = new QSplitter(Qt::Vertical, spl1_Main);
  QVBoxLayout* infoCol = nullptr;
  pnl1_Info = Column(spl1_Left, infoCol);
  pnl1_Info->setObjectName(QStringLiteral("pnl1_Info"));
  infoCol->addWidget(MakeCaptionPanel(QStringLiteral("Свойства проекта"), pnl1_Info));
  auto* form = new QFormLayout;
  form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
  form->setHorizontalSpacing(10);
  form->setVerticalSpacing(8);
  EProjectName = new QLineEdit(pnl1_Info);
  lblFileName = new TPathLabel(pnl1_Info);
  Label4 = new QLabel(pnl1_Info);
  form->addRow(QStringLiteral("Название:"), EProjectName);
  form->addRow(QStringLiteral("Имя файла:"), lblFileName);
  form->addRow(QString(), Label4);

  gbPrjFont = new QGroupBox(QStringLiteral(" Шрифт по умолчанию "), pnl1_Info);
  auto* fontGrid = new QGridLayout(gbPrjFont);
  fcbPrjFName = new QComboBox(gbPrjFont);
  SEPrjFSize = new QSpinBox(gbPrjFont);
  // Default font size in millimetres, from 1 to 200.
  SEPrjFSize->setRange(1, 200);
  SEPrjFSize->setSuffix(QStringLiteral(" мм"));
  CCBPrjFC = new QToolButton(gbPrjFont);
  CCBPrjFC->setToolTip(QStringLiteral("Цвет"));
  CCBPrjFC->setFixedSize(28, 24);
  // Each style button is checkable, 28 by 24 like the colour button, and shows its letter in the
  // style it stands for, so the bold letter is bold. The lambda captures this only to reach
  // gbPrjFont as parent.
  auto styleButton = [this](const QString& text, const QString& tip, bool bold, bool italic, bool underline) {
    auto* b = new QToolButton(gbPrjFont);
    b->setText(text);
    b->setToolTip(tip);
    b->setCheckable(true);
    b->setFixedSize(28, 24);
    QFont f = b->font();
    f.setBold(bold);
    f.setItalic(italic);
    f.setUnderline(underline);
    b->setFont(f);
    return b;
  };
  SBPrjFBold = styleButton(QStringLiteral("Ж"), QStringLiteral("Жирный"), true, false, false);
  SBPrjFItalic = styleButton(QStringLiteral("К"), QStringLiteral("Курсив"), false, true, false);
  SBPrjFUL = styleButton(QStringLiteral("Ч"), QStringLiteral("Подчёркнутый"), false, false, true);
  SBPrjFAntiAlias = styleButton(QStringLiteral("A"), QStringLiteral("Сглаживание"), false, false, false);
  // The anti-alias button is built like the others but never put into the grid. As a child of
  // gbPrjFont it would still appear at the box's top-left corner on top of the other controls, so
  // it is hidden.
  SBPrjFAntiAlias->hide();
  // The font name spans the six columns of the first row. The second row holds size, colour and
  // three style buttons, and the empty sixth column takes all spare width so they stay packed at
  // the left.
  fontGrid->addWidget(fcbPrjFName, 0, 0, 1, 6);
  fontGrid->addWidget(SEPrjFSize, 1, 0);
  fontGrid->addWidget(CCBPrjFC, 1, 1);
  fontGrid->addWidget(SBPrjFBold, 1, 2);
  fontGrid->addWidget(SBPrjFItalic, 1, 3);
  fontGrid->addWidget(SBPrjFUL, 1, 4);
  fontGrid->setColumnStretch(5, 1);

  auto* infoBody = new QVBoxLayout;
  infoBody->addLayout(form);
  infoBody->addSpacing(6);
  infoBody->addWidget(gbPrjFont);
  infoBody->addStretch(1);
  infoCol->addWidget(Padded(infoBody, pnl1_Info, 10), 1);

  QVBoxLayout* previewCol = nullptr;
  QWidget* previewPanel = Column(spl1_Left, previewCol);
  previewCol->addWidget(MakeCaptionPanel(QStringLiteral("Просмотр"), previewPanel));
  imgAddPhoto = new TImgView32(previewPanel);
  imgAddPhoto->setObjectName(QStringLiteral("imgAddPhoto"));
  imgAddPhoto->ScaleMode = TImgView32::TScaleMode::Shrink;
  previewCol->addWidget(imgAddPhoto, 1);
  // When the left splitter gets taller, only the preview grows; the properties panel keeps its
  // height.
  spl1_Left->setStretchFactor(0, 0);
  spl1_Left->setStretchFactor(1, 1);

  // Middle column: the person tree.
  QVBoxLayout* treeCol = nullptr;
  pnl1_ProjectFiles = Column(spl1_Main, treeCol);
  pnl1_ProjectFiles->setObjectName(QStringLiteral("pnl1_ProjectFiles"));
  treeCol->addWidget(MakeCaptionPanel(QStringLiteral("Фотографии проекта"), pnl1_ProjectFiles));
  tv1_Files = new TPersonTreeView(pnl1_ProjectFiles);
  tv1_Files->setObjectName(QStringLiteral("tv1_Files"));
  treeCol->addWidget(tv1_Files, 1);
  auto* buttons = new QHBoxLayout;
  buttons->setContentsMargins(4, 2, 4, 2);
  const QString hintCCW = QStringLiteral("Повернуть фотографию на 90 градусов \r\nпротив часовой стрелки");
  const QString hintCW = QStringLiteral("Повернуть фотографию на 90 градусов \r\nпо часовой стрелке");
  // Both rotate buttons get no handler and stay unconnected. In this row they sit at the two ends
  // with counter-clockwise first, while the framing page puts clockwise first.
  sb2RotateCCW = MakeListButton(int(TAppIcon::RotateCCW), hintCCW, nullptr, pnl1_ProjectFiles);
  sb2DeletePhoto = MakeListButton(int(TAppIcon::DeletePhoto), QStringLiteral("Удалить фотографию из проекта"),
                                  &TFormMain::sb2DeletePhotoClick, pnl1_ProjectFiles);
  sb2MoveUp = MakeListButton(int(TAppIcon::MoveUp), QStringLiteral("Переместить фотографию выше"),
                             &TFormMain::sb2MoveUpClick, pnl1_ProjectFiles);
  sb2MoveDown = MakeListButton(int(TAppIcon::MoveDown), QStringLiteral("Переместить фотографию ниже"),
                               &TFormMain::sb2MoveDownClick, pnl1_ProjectFiles);
  sb2RotateCW = MakeListButton(int(TAppIcon::RotateCW), hintCW, nullptr, pnl1_ProjectFiles);
  for (QToolButton* b : {sb2RotateCCW, sb2DeletePhoto, sb2MoveUp, sb2MoveDown, sb2RotateCW}) buttons->addWidget(b);
  buttons->addStretch(1);
  treeCol->addLayout(buttons);

  // Right column: the file browser.
  QVBoxLayout* filesCol = nullptr;
  pnl1_Files = Column(spl1_Main, filesCol);
  pnl1_Files->setObjectName(QStringLiteral("pnl1_Files"));
  filesCol->addWidget(MakeCaptionPanel(QStringLiteral("Мой компьютер"), pnl1_Files));
  spl1_Files = new QSplitter(Qt::Vertical, pnl1_Files);
  // Both models belong to the window, not to the views. The folder model lists folders, hidden
  // ones and drives, but no files. The file model lists files and folders without hidden entries,
  // and like the folder model it drops the . and .. entries.
  FoldersModel = new QFileSystemModel(this);
  FoldersModel->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::Drives);
  FilesModel = new QFileSystemModel(this);
  FilesModel->setFilter(QDir::AllDirs | QDir::Files | QDir::NoDotAndDotDot);
  // Each extension from PhotoExtensionsText is split off at semicolons, with empty pieces dropped,
  // then trimmed, lower-cased and prefixed with an asterisk. A text such as ".JPG; .png" gives the
  // masks "*.jpg" and "*.png".
  QStringList masks;
  for (QString ext : PhotoExtensionsText().split(u';', Qt::SkipEmptyParts))
    masks << QStringLiteral("*") + ext.trimmed().toLower();
  FilesModel->setNameFilters(masks);
  // With the default setting, files matching no mask would still be listed, only greyed out; false
  // removes them from the list.
  FilesModel->setNameFilterDisables(false);
  tvFolders = new QTreeView(spl1_Files);
  tvFolders->setObjectName(QStringLiteral("tvFolders"));
  tvFolders->setHeaderHidden(true);
  lvFiles = new QListView(spl1_Files);
  lvFiles->setObjectName(QStringLiteral("lvFiles"));
  // Several files can be selected and dragged out of the list at once. Uniform item sizes let the
  // view size every row from one item.
  lvFiles->setSelectionMode(QAbstractItemView::ExtendedSelection);
  lvFiles->setDragEnabled(true);
  lvFiles->setUniformItemSizes(true);
  spl1_Files->addWidget(tvFolders);
  spl1_Files->addWidget(lvFiles);
  // The folder tree gets one part and the file list two parts of any extra height.
  spl1_Files->setStretchFactor(0, 1);
  spl1_Files->setStretchFactor(1, 2);
  filesCol->addWidget(spl1_Files, 1);

  // The columns start at 330, 300 and 480 pixels; extra width is then shared 2:2:3, so the file
  // browser grows fastest.
  spl1_Main->setStretchFactor(0, 2);
  spl1_Main->setStretchFactor(1, 2);
  spl1_Main->setStretchFactor(2, 3);
  spl1_Main->setSizes({330, 300, 480});

  // The person tree's popup.
  pm_LVFiles = new QMenu(this);
  MI_ViewAsList = pm_LVFiles->addAction(QStringLiteral("Маленькие иконки"));
  MI_ViewAsList->setObjectName(QStringLiteral("MI_ViewAsList"));
  MI_ViewAsList->setCheckable(true);
  MI_ViewAsIcon = pm_LVFiles->addAction(QStringLiteral("Большие иконки"));
  MI_ViewAsIcon->setObjectName(QStringLiteral("MI_ViewAsIcon"));
  MI_ViewAsIcon->setCheckable(true);
  pm_LVFiles->addSeparator();
  mi_SaveSrcToFile = pm_LVFiles->addAction(QStringLiteral("Сохранить в файл"));
  mi_SaveSrcToFile->setObjectName(QStringLiteral("mi_SaveSrcToFile"));
  connect(MI_ViewAsList, &QAction::triggered, this, [this] { RunCommand([this] { MI_ViewAsListClick(); }); });
  connect(MI_ViewAsIcon, &QAction::triggered, this, [this] { RunCommand([this] { MI_ViewAsIconClick(); }); });
  connect(mi_SaveSrcToFile, &QAction::triggered, this, [this] { RunCommand([this] { mi_SaveSrcToFileClick(); }); });

  ConnectProjectFontControls();
  // textEdited fires only when the user types, not on setText, so filling the name from a loaded
  // project does not call EProjectNameChange.
  connect(EProjectName, &QLineEdit::textEdited, this, [this] { RunCommand([this] { EProjectNameChange(); }); });
  return page;
}

// A settings column on the left and the template preview on the right, starting at 340 and 800
// pixels; only the preview grows.
QWidget* TFormMain::CreateLayoutChoiceTab() {
  auto* page = SplitPage(QStringLiteral("TabSheet4"), spl2_Main);

  QVBoxLayout* leftCol = nullptr;
  pnl2_Left = Column(spl2_Main, leftCol);
  pnl2_Left->setObjectName(QStringLiteral("pnl2_Left"));
  leftCol->addWidget(MakeCaptionPanel(QStringLiteral("Параметры листа"), pnl2_Left));
  auto* body = new QVBoxLayout;
  body->setSpacing(10);

  auto* paperBox = new QGroupBox(QStringLiteral(" Формат бумаги "), pnl2_Left);
  auto* paperLay = new QVBoxLayout(paperBox);
  cbPaperSize = new QComboBox(paperBox);
  cbPaperSize->setObjectName(QStringLiteral("cbPaperSize"));
  paperLay->addWidget(cbPaperSize);
  body->addWidget(paperBox);

  RGOrientation = new QGroupBox(QStringLiteral(" Ориентация "), pnl2_Left);
  RGOrientation->setObjectName(QStringLiteral("RGOrientation"));
  // The button group belongs to the window and numbers the choices 0 for portrait and 1 for
  // landscape. Landscape is checked until something else sets it. A QButtonGroup is exclusive by
  // default, so only one radio stays checked.
  RGOrientationButtons = new QButtonGroup(this);
  auto* orientLay = new QHBoxLayout(RGOrientation);
  auto* portrait = new QRadioButton(QStringLiteral("Книжная"), RGOrientation);
  auto* landscape = new QRadioButton(QStringLiteral("Альбомная"), RGOrientation);
  RGOrientationButtons->addButton(portrait, 0);
  RGOrientationButtons->addButton(landscape, 1);
  landscape->setChecked(true);
  orientLay->addWidget(portrait);
  orientLay->addWidget(landscape);
  orientLay->addStretch(1);
  body->addWidget(RGOrientation);

  auto* sizesBox = new QGroupBox(QStringLiteral(" Размеры рамок "), pnl2_Left);
  auto* sizes = new QGridLayout(sizesBox);
  // Each row of widths and heights starts at 25 by 35 millimetres. The rows are teachers, students
  // and the one-for-all frame.
  seFW0 = FrameSizeEdit(25, sizesBox);
  seFH0 = FrameSizeEdit(35, sizesBox);
  seFW1 = FrameSizeEdit(25, sizesBox);
  seFH1 = FrameSizeEdit(35, sizesBox);
  seFWOneForAll = FrameSizeEdit(25, sizesBox);
  seFHOneForAll = FrameSizeEdit(35, sizesBox);
  sizes->addWidget(new QLabel(QStringLiteral("ширина"), sizesBox), 0, 1, Qt::AlignHCenter);
  sizes->addWidget(new QLabel(QStringLiteral("высота"), sizesBox), 0, 2, Qt::AlignHCenter);
  sizes->addWidget(new QLabel(QStringLiteral("Педагоги:"), sizesBox), 1, 0);
  sizes->addWidget(seFW0, 1, 1);
  sizes->addWidget(seFH0, 1, 2);
  sizes->addWidget(new QLabel(QStringLiteral("Ученики:"), sizesBox), 2, 0);
  sizes->addWidget(seFW1, 2, 1);
  sizes->addWidget(seFH1, 2, 2);
  sizes->addWidget(new QLabel(QStringLiteral("Одна для всех:"), sizesBox), 3, 0);
  sizes->addWidget(seFWOneForAll, 3, 1);
  sizes->addWidget(seFHOneForAll, 3, 2);
  body->addWidget(sizesBox);

  auto* framesBox = new QGroupBox(QStringLiteral(" Рамки по умолчанию "), pnl2_Left);
  auto* frames = new QFormLayout(framesBox);
  // The three default-frame combos show icons at FrameIconSize and are filled from the catalogue
  // by FillCatalogueControls. If any of them is still empty after the catalogue loads, FormCreate
  // shows an error and requests termination.
  auto frameCombo = [framesBox](const QString& name) {
    auto* c = new QComboBox(framesBox);
    c->setObjectName(name);
    c->setIconSize(QSize(FrameIconSize, FrameIconSize));
    c->setMinimumWidth(160);
    return c;
  };
  cbFrames0 = frameCombo(QStringLiteral("cbFrames0"));
  cbFrames1 = frameCombo(QStringLiteral("cbFrames1"));
  cbFramesOneForAll = frameCombo(QStringLiteral("cbFramesOneForAll"));
  frames->addRow(QStringLiteral("Педагоги:"), cbFrames0);
  frames->addRow(QStringLiteral("Ученики:"), cbFrames1);
  frames->addRow(QStringLiteral("Одна для всех:"), cbFramesOneForAll);
  body->addWidget(framesBox);

  auto* maketBox = new QGroupBox(QStringLiteral(" Макет "), pnl2_Left);
  auto* maket = new QVBoxLayout(maketBox);
  // The template's name label starts empty and bold, and its file path goes in the TPathLabel
  // below it.
  lblActiveMaketName = Bold(QString(), maketBox);
  lblActiveMaketName->setObjectName(QStringLiteral("lblActiveMaketName"));
  lblActiveMaketFile = new TPathLabel(maketBox);
  lblActiveMaketFile->setObjectName(QStringLiteral("lblActiveMaketFile"));
  btnChooseMaket = new QPushButton(QStringLiteral("Выбрать макет"), maketBox);
  btnChooseMaket->setIcon(AppIcon(TAppIcon::TabLayoutChoice));
  maket->addWidget(lblActiveMaketName);
  maket->addWidget(lblActiveMaketFile);
  maket->addWidget(btnChooseMaket);
  body->addWidget(maketBox);
  body->addStretch(1);
  leftCol->addWidget(Padded(body, pnl2_Left), 1);

  QVBoxLayout* rightCol = nullptr;
  pnl2_Right = Column(spl2_Main, rightCol);
  pnl2_Right->setObjectName(QStringLiteral("pnl2_Right"));
  pnlcaption_2 = MakeCaptionPanel(QStringLiteral("Вид макета"), pnl2_Right);
  rightCol->addWidget(pnlcaption_2);
  IPreMaket = ShrinkingView(QStringLiteral("IPreMaket"), QColor(0xE4, 0xE8, 0xED), pnl2_Right);
  rightCol->addWidget(IPreMaket, 1);
  spl2_Main->setStretchFactor(0, 0);
  spl2_Main->setStretchFactor(1, 1);
  spl2_Main->setSizes({340, 800});

  // The paper, orientation, frame sizes, default frames and the template are
  // changed by the layout-choice code; until it is wired the controls only show
  // the project's values.
  for (QWidget* w : std::initializer_list<QWidget*>{cbPaperSize, RGOrientation, sizesBox, framesBox, btnChooseMaket})
    w->setEnabled(false);
  // A disabled group box disables every control inside it. The orientation radios, the six size
  // boxes and the three frame combos are locked along with their boxes.
  return page;
}

// Three columns: the photo tree with its buttons above it, the crop view in the middle, and the
// frame list above the caption text. Only the middle grows, and they start at 280, 700 and 260
// pixels.
QWidget* TFormMain::CreateFramingTab() {
  auto* page = SplitPage(QStringLiteral("TabSheet3"), spl3_Main);

  QVBoxLayout* leftCol = nullptr;
  pnl3_Left = Column(spl3_Main, leftCol);
  pnl3_Left->setObjectName(QStringLiteral("pnl3_Left"));
  leftCol->addWidget(MakeCaptionPanel(QStringLiteral("Фотографии проекта"), pnl3_Left));
  auto* buttons = new QHBoxLayout;
  buttons->setContentsMargins(4, 2, 4, 2);
  const QString hintCCW = QStringLiteral("Повернуть фотографию на 90 градусов \r\nпротив часовой стрелки");
  const QString hintCW = QStringLiteral("Повернуть фотографию на 90 градусов \r\nпо часовой стрелке");
  // Here the clockwise button comes first, and the rotate buttons again have no handler. The
  // delete and move buttons call the sb3 handlers, separate from the project page's sb2 ones.
  sb3RotateCW = MakeListButton(int(TAppIcon::RotateCW), hintCW, nullptr, pnl3_Left);
  sb3RotateCCW = MakeListButton(int(TAppIcon::RotateCCW), hintCCW, nullptr, pnl3_Left);
  sb3DeletePhoto = MakeListButton(int(TAppIcon::DeletePhoto), QStringLiteral("Удалить фотографию из проекта"),
                                  &TFormMain::sb3DeletePhotoClick, pnl3_Left);
  sb3MoveUp = MakeListButton(int(TAppIcon::MoveUp), QStringLiteral("Переместить фотографию выше"),
                             &TFormMain::sb3MoveUpClick, pnl3_Left);
  sb3MoveDown = MakeListButton(int(TAppIcon::MoveDown), QStringLiteral("Переместить фотографию ниже"),
                               &TFormMain::sb3MoveDownClick, pnl3_Left);
  for (QToolButton* b : {sb3RotateCW, sb3RotateCCW, sb3DeletePhoto, sb3MoveUp, sb3MoveDown}) buttons->addWidget(b);
  buttons->addStretch(1);
  leftCol->addLayout(buttons);
  tv3_Files = new TPersonTreeView(pnl3_Left);
  tv3_Files->setObjectName(QStringLiteral("tv3_Files"));
  leftCol->addWidget(tv3_Files, 1);

  QVBoxLayout* midCol = nullptr;
  QWidget* mid = Column(spl3_Main, midCol);
  midCol->addWidget(MakeCaptionPanel(QStringLiteral("Кадрирование"), mid));
  ImageVinSize = ShrinkingView(QStringLiteral("ImageVinSize"), QColor(0xE4, 0xE8, 0xED), mid);
  midCol->addWidget(ImageVinSize, 1);

  QVBoxLayout* rightCol = nullptr;
  QWidget* right = Column(spl3_Main, rightCol);
  rightCol->addWidget(MakeCaptionPanel(QStringLiteral("Рамки"), right));
  // LV3Frames is filled along with the frame combos by FillCatalogueViews, at start-up and after
  // files are added to the catalogue. Adjust re-lays the icons whenever the list is resized, and
  // Static keeps the user from dragging them around. Word wrap lets long frame names break under
  // their icon.
  LV3Frames = new QListWidget(right);
  LV3Frames->setObjectName(QStringLiteral("LV3Frames"));
  LV3Frames->setViewMode(QListView::IconMode);
  LV3Frames->setIconSize(QSize(FrameIconSize, FrameIconSize));
  LV3Frames->setResizeMode(QListView::Adjust);
  LV3Frames->setMovement(QListView::Static);
  LV3Frames->setWordWrap(true);
  // The frame list gets two parts of extra height, the caption text one.
  rightCol->addWidget(LV3Frames, 2);
  rightCol->addWidget(MakeCaptionPanel(QStringLiteral("Подпись"), right));
  MemoScribe = new QPlainTextEdit(right);
  MemoScribe->setObjectName(QStringLiteral("MemoScribe"));
  MemoScribe->setReadOnly(true);  // the caption is edited by the framing code
  rightCol->addWidget(MemoScribe, 1);

  spl3_Main->setStretchFactor(0, 0);
  spl3_Main->setStretchFactor(1, 1);
  spl3_Main->setStretchFactor(2, 0);
  spl3_Main->setSizes({280, 700, 260});
  return page;
}

// The splitter stays local, so it cannot be reached later. The canvas starts at 900 pixels and
// takes all extra width, while the layer column keeps 260.
QWidget* TFormMain::CreateLayoutTab() {
  QSplitter* split = nullptr;
  auto* page = SplitPage(QStringLiteral("TabSheet5"), split);

  QVBoxLayout* canvasCol = nullptr;
  QWidget* canvasPanel = Column(split, canvasCol);
  auto* tools = new QHBoxLayout;
  tools->setContentsMargins(4, 2, 4, 2);
  auto toggle = [canvasPanel](const QString& text, const QString& tip) {
    auto* b = new QToolButton(canvasPanel);
    b->setText(text);
    b->setToolTip(tip);
    b->setCheckable(true);
    b->setMinimumWidth(70);
    return b;
  };
  // Three checkable toggles. The grid step button beside them shows 100 and starts hidden.
  sb5_DrawSight = toggle(QStringLiteral("Прицел"), QStringLiteral("Показывать прицел"));
  sb5_DrawSlices = toggle(QStringLiteral("Границы"), QStringLiteral("Показывать продолжения границ выбранного слоя"));
  sb5Grid = toggle(QStringLiteral("Сетка"), QStringLiteral("Привязка к сетке"));
  SBGridValue = new QToolButton(canvasPanel);
  SBGridValue->setText(QStringLiteral("100"));
  SBGridValue->setToolTip(QStringLiteral("Шаг сетки"));
  SBGridValue->setAutoRaise(true);
  SBGridValue->setVisible(false);
  for (QToolButton* b : {sb5_DrawSight, sb5_DrawSlices, sb5Grid, SBGridValue}) tools->addWidget(b);
  tools->addStretch(1);
  canvasCol->addLayout(tools);
  ivCanvas = ShrinkingView(QStringLiteral("ivCanvas"), QColor(0x9A, 0xA3, 0xAE), canvasPanel);
  // Strong focus lets the canvas take the keyboard by click or Tab. Key presses reach it after the
  // window's application-wide event filter has seen them.
  ivCanvas->setFocusPolicy(Qt::StrongFocus);
  canvasCol->addWidget(ivCanvas, 1);
  // These two write the globals DrawSight and DrawSlices directly, outside RunCommand. toggled
  // also fires when code calls setChecked and the state changes, so whatever sets the buttons from
  // the settings updates these globals too. The grid toggle has no connection here.
  connect(sb5_DrawSight, &QToolButton::toggled, this, [](bool on) { DrawSight = on; });
  connect(sb5_DrawSlices, &QToolButton::toggled, this, [](bool on) { DrawSlices = on; });

  QVBoxLayout* rightCol = nullptr;
  QWidget* right = Column(split, rightCol);
  rightCol->addWidget(MakeCaptionPanel(QStringLiteral("Слои"), right));
  lb5Files = new QListWidget(right);
  lb5Files->setObjectName(QStringLiteral("lb5Files"));
  lb5Files->setIconSize(QSize(IconSmallSize, IconSmallSize));
  rightCol->addWidget(lb5Files, 2);
  auto* layerButtons = new QHBoxLayout;
  layerButtons->setContentsMargins(4, 2, 4, 2);
  // The layer order buttons have no handler, so they stay disabled and unconnected.
  sb5MoveUp = MakeListButton(int(TAppIcon::MoveUp), QStringLiteral("Переместить слой выше"), nullptr, right);
  sb5MoveDown = MakeListButton(int(TAppIcon::MoveDown), QStringLiteral("Переместить слой ниже"), nullptr, right);
  layerButtons->addWidget(sb5MoveUp);
  layerButtons->addWidget(sb5MoveDown);
  layerButtons->addStretch(1);
  rightCol->addLayout(layerButtons);
  rightCol->addWidget(MakeCaptionPanel(QStringLiteral("Текст"), right));
  M5Scribe = new QPlainTextEdit(right);
  M5Scribe->setObjectName(QStringLiteral("M5Scribe"));
  M5Scribe->setEnabled(false);  // enabled for a chosen text layer by the layer list
  rightCol->addWidget(M5Scribe, 1);

  split->setStretchFactor(0, 1);
  split->setStretchFactor(1, 0);
  split->setSizes({900, 260});
  return page;
}

// Controls on the left and the print sheet on the right, starting at 300 and 900 pixels; only the
// sheet grows.
QWidget* TFormMain::CreatePrintTab() {
  QSplitter* split = nullptr;
  auto* page = SplitPage(QStringLiteral("TabSheet6"), split);

  QVBoxLayout* leftCol = nullptr;
  QWidget* left = Column(split, leftCol);
  leftCol->addWidget(MakeCaptionPanel(QStringLiteral("Печать и сохранение"), left));
  auto* body = new QVBoxLayout;
  body->setSpacing(10);
  auto* qualityBox = new QGroupBox(QStringLiteral(" Качество "), left);
  auto* quality = new QFormLayout(qualityBox);
  sePrnDPI = new QSpinBox(qualityBox);
  sePrnDPI->setObjectName(QStringLiteral("sePrnDPI"));
  // The resolution box only shows a value: it is read-only and has no arrow buttons. A value set
  // outside 50 to 1800 dpi is clamped to that range.
  sePrnDPI->setRange(50, 1800);
  sePrnDPI->setSuffix(QStringLiteral(" dpi"));
  sePrnDPI->setReadOnly(true);
  sePrnDPI->setButtonSymbols(QAbstractSpinBox::NoButtons);
  quality->addRow(QStringLiteral("Разрешение печати:"), sePrnDPI);
  body->addWidget(qualityBox);

  SBPreview = new QPushButton(AppIcon(TAppIcon::MakePreprint), QStringLiteral("Подготовить к печати"), left);
  SBSavePicture = new QPushButton(AppIcon(TAppIcon::SavePicture), QStringLiteral("Сохранить в файл"), left);
  SBPrint = new QPushButton(AppIcon(TAppIcon::Print), QStringLiteral("Печать"), left);
  // All three print buttons start disabled, with the same icon size and minimum height.
  for (QPushButton* b : {SBPreview, SBSavePicture, SBPrint}) {
    b->setIconSize(QSize(24, 24));
    b->setMinimumHeight(36);
    b->setEnabled(false);
    body->addWidget(b);
  }

  // This group holds the student combo and the batch-save button for one-for-all pages.
  gbO2APrintPars = new QGroupBox(QStringLiteral(" Одна для всех "), left);
  auto* o2a = new QVBoxLayout(gbO2APrintPars);
  lblStudents = new QLabel(QStringLiteral("Ученик на странице:"), gbO2APrintPars);
  cbStudents = new QComboBox(gbO2APrintPars);
  cbStudents->setObjectName(QStringLiteral("cbStudents"));
  cbStudents->setIconSize(QSize(IconSmallSize, IconSmallSize));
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
  // Strong focus here too, so the print sheet can take key presses.
  ImagePrn->setFocusPolicy(Qt::StrongFocus);
  rightCol->addWidget(ImagePrn, 1);
  split->setStretchFactor(0, 0);
  split->setStretchFactor(1, 1);
  split->setSizes({300, 900});
  return page;
}
