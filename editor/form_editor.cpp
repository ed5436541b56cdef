/*
 * Builds the editor window and routes input to the edit session it owns. The constructor lays out
 * the tool column and the canvas, creates a TEditSession over the canvas's picture, and connects
 * the canvas's mouse signals to the stroke engine. It then creates the selection, image-menu and
 * tool-window helpers, which connect later and so hear each canvas event after the engine. An
 * application-wide event filter passes key presses, releases and wheel turns in this window and
 * its history window to FormKeyDown, FormKeyUp and MouseWheel. The first show loads the picture
 * and the saved settings; closing writes the settings back, clears the history and ends the
 * dialog.
 */
#include "editor/form_editor.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <exception>
#include <tuple>

#include "core/base/inifile.h"
#include "core/base/numeric.h"
#include "core/base/paths.h"
#include "core/base/textcodec.h"
#include "core/base/uiservices.h"
#include "core/base/wincolor.h"
#include "core/settings/appconsts.h"
#include "editor/category_panel.h"
#include "editor/core/brush_weights.h"
#include "editor/core/dab_kernels.h"
#include "editor/core/result_file.h"
#include "editor/core/tools.h"
#include "editor/core/zoom_steps.h"
#include "editor/editor_canvas.h"
#include "editor/editor_cursors.h"
#include "editor/editor_image_menu.h"
#include "editor/editor_selection.h"
#include "editor/editor_tool_windows.h"
#include "editor/gauge_bar.h"
#include "editor/histogram_window.h"
#include "editor/history_window.h"
#include "editor/tool_icons.h"

namespace {

// One tool button: its tool number, its object name and its tooltip text.
struct TToolDef {
  int tool;
  const char* name;  // the button's object name
  const char* hint;
};

// The buttons are placed in this order, four to a row. The sixteen entries fill four rows, and the
// hand button added after them starts a fifth.
const TToolDef kToolButtons[] = {
    {tlNone, "SBArrow", ""},
    {tlBlur, "SBBlur", "Размытие (R)"},
    {tlSharpen, "SBSharpen", "Резкость (R)"},
    {tlDodge, "SBDodge", "Высветление (O)"},
    {tlBurn, "SBBurn", "Затемнение (О)"},
    {tlSponge, "SBSponge", "Насыщенность -/+  (S)\r\nдля увеличения зажмите Shift"},
    {tlEraser, "SBEraser", "Стирание (E)"},
    {tlCloneStamp, "SBCloneStamp", "Клонирование (C)"},
    {tlPaint, "sbBrush", "Красящая кисть (B)"},
    {tlHistoryBrush, "sbHistoryBrush", "Кисть истории (H)\r\n(восстанавливает начальное изображение)"},
    {tlLiquify, "sbLiquify", "Пластика (L)"},
    {tlFill, "sbFill", "Заливка (F)"},
    {tlPicker, "sbPicker", "Выбор цвета (L)"},
    {tlSelRect, "sbSelRect", "выделение\r\nпрямоугольной области"},
    {tlSelOval, "sbSelOval", "выделение\r\nовальной области"},
    {tlSelPoly, "sbSelPoly", "выделение \r\nпроизвольной области"},
};

// One item of the "Инструменты" menu. An empty shortcut string gives the item no shortcut.
struct TToolMenuItem {
  int tool;
  const char* caption;
  const char* shortcut;
};

const TToolMenuItem kToolMenu[] = {
    {tlEraser, "Стирание", "E"},
    {tlDodge, "Осветление", "O"},
    {tlBurn, "Затемнение", "D"},
    {tlSponge, "Насыщенность (-/+)", "S"},
    {tlBlur, "Резкость -", "R"},
    {tlSharpen, "Резкость +", ""},
    {tlCloneStamp, "Клонирование", "C"},
    {tlPaint, "Красящая кисть", "B"},
    {tlLiquify, "Пластика", "L"},
    {tlFill, "Заливка", "F"},
    {tlHistoryBrush, "Кисть истории (восстановление)", "H"},
};

// Translates Qt's modifier flags into the stroke engine's bits, each independently.
int Modifiers(Qt::KeyboardModifiers m) {
  int out = 0;
  if (m & Qt::ShiftModifier) out |= smShift;
  if (m & Qt::AltModifier) out |= smAlt;
  if (m & Qt::ControlModifier) out |= smCtrl;
  return out;
}

// The keys "[" and "]" by their place on the keyboard, whatever the layout
// makes of them (the Russian layout types "х" and "ъ" there): the key code of
// the US layout, or the native scan code that X11 and Wayland give those two
// keys (evdev 26 and 27, plus 8). -1 for "[", +1 for "]", 0 for any other key.
int BracketKeyStep(const QKeyEvent& e) {
  constexpr quint32 kScanBracketLeft = 34, kScanBracketRight = 35;
  // The key codes are checked before the scan codes, so Shift+[ typing "{" still counts as -1.
  if (e.key() == Qt::Key_BracketLeft || e.key() == Qt::Key_BraceLeft) return -1;
  if (e.key() == Qt::Key_BracketRight || e.key() == Qt::Key_BraceRight) return 1;
  if (e.nativeScanCode() == kScanBracketLeft) return -1;
  if (e.nativeScanCode() == kScanBracketRight) return 1;
  return 0;
}

// Tools that show no brush outline.
bool HasNoOutline(int tool) {
  // The zoom and brush-outline code use this to skip the circle for tools that do not paint with a
  // brush.
  return tool == tlNone || tool == tlSelRect || tool == tlSelOval || tool == tlSelPoly || tool == tlFill ||
         tool == tlPicker || tool == tlMagicWand;
}

QSlider* MakeGauge(QWidget* parent, const char* name, int lo, int hi, int value) {
  auto* g = new QSlider(Qt::Horizontal, parent);
  g->setObjectName(QString::fromLatin1(name));
  g->setRange(lo, hi);
  g->setValue(value);
  // A gauge never takes keyboard focus, so the keys stay with the canvas and the window's filter.
  g->setFocusPolicy(Qt::NoFocus);
  return g;
}

QLabel* MakeValuePanel(QWidget* parent, const char* name) {
  auto* l = new QLabel(parent);
  l->setObjectName(QString::fromLatin1(name));
  l->setFixedSize(34, 18);
  l->setAlignment(Qt::AlignCenter);
  l->setFrameShape(QFrame::StyledPanel);
  l->setAutoFillBackground(true);
  QPalette pal = l->palette();
  pal.setColor(QPalette::Window, Qt::white);
  l->setPalette(pal);
  l->setToolTip(DisplayText(kValuePanelHint));
  return l;
}

QLabel* MakeSwatch(QWidget* parent, const char* name, const char* hint, TColor32 color) {
  auto* l = new QLabel(parent);
  l->setObjectName(QString::fromLatin1(name));
  l->setFixedSize(26, 26);
  l->setFrameShape(QFrame::Box);
  l->setAutoFillBackground(true);
  l->setToolTip(QString::fromUtf8(hint));
  QPalette pal = l->palette();
  // The alpha byte is forced to 0xFF, so the swatch shows the colour opaque.
  pal.setColor(QPalette::Window, QColor::fromRgb(color | 0xFF000000u));
  l->setPalette(pal);
  return l;
}

void SetSwatch(QLabel* swatch, TColor32 color) {
  QPalette pal = swatch->palette();
  pal.setColor(QPalette::Window, QColor::fromRgb(color | 0xFF000000u));
  swatch->setPalette(pal);
}

}  // namespace

// ---------------------------------------------------------------------------
// Creation
// ---------------------------------------------------------------------------

TFormEditor::TFormEditor(QWidget* owner) : QDialog(owner) {
  setObjectName(kEditorSection);
  setWindowTitle(kEditorCaption);
  setSizeGripEnabled(true);
  resize(673, 708);
  fClock.start();
  EnsureBrushToneTables();

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  auto* bar = new QMenuBar(this);
  outer->setMenuBar(bar);
  auto* row = new QHBoxLayout;
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  outer->addLayout(row);

  ImgEditor = new TEditorCanvas(this);
  ImgEditor->setObjectName(QStringLiteral("ImgEditor"));
  // The session edits the canvas's picture in place and is given a pointer to SrcImg. The first
  // show also sets the picture from SrcImg.
  fSession = std::make_unique<TEditSession>(ImgEditor->Picture(), &SrcImg);
  TStrokeEngine& engine = fSession->Engine();
  // These starting brush values match the gauges' initial values set in BuildColumn. The first
  // show replaces both from the settings.
  engine.Brush.size = 40;
  engine.Brush.exposure = 20;
  engine.Brush.hardness = 20;
  engine.Brush.toneRange = 0;
  engine.Brush.color = 0xFF000000u;
  engine.StampCoord = QPoint(-1, -1);
  engine.StampDelta = QPoint(0, 0);

  // The column is added before the canvas, so it sits on the left, and the canvas takes all the
  // stretch. BuildMenus comes next because later steps use its actions.
  row->addWidget(BuildColumn());
  row->addWidget(ImgEditor, 1);
  BuildMenus(bar);

  // The session reports picture and history changes through these callbacks. The destructor clears
  // them.
  fSession->OnPictureChanged = [this](const QRect& r) { OnPictureChanged(r); };
  fSession->OnHistoryChanged = [this] {
    UpdateHistoryWindow();
    emit HistoryChanged();
  };
  engine.OnColorPicked = [this](TColor32 c) { OnColorPicked(c); };
  ConnectCanvas();

  fHistoryWindow = new TFormEditor_History(this);
  connect(fHistoryWindow, &TFormEditor_History::LineClicked, this, &TFormEditor::lbHistoryClick);
  connect(fHistoryWindow, &TFormEditor_History::ClosedByUser, this, [this] {
    aEditorHistoryVisible = false;
    miHistory->setChecked(false);
  });
  // Fills the history window from the still-empty history, before any step exists.
  UpdateHistoryWindow();

  fTimer1 = new QTimer(this);
  // Every 300 ms Timer1Timer lets the engine go on with a held stroke while the mouse rests.
  fTimer1->setInterval(300);
  connect(fTimer1, &QTimer::timeout, this, &TFormEditor::Timer1Timer);
  fTimer1->start();

  // This runs before the helpers exist, so nothing is connected to ToolChanged yet and the
  // emission reaches no one.
  SelectTool(tlNone);
  // Called directly because SelectTool skips ShowToolOptions for tlNone.
  ShowToolOptions();
  // They listen to the canvas after the stroke engine has heard each event.
  fSelections = new TEditorSelections(*this);
  fImageMenu = new TEditorImageMenu(*this);
  fToolWindows = new TEditorToolWindows(*this);
  // Keys reach the window before its controls, and the wheel is read over the
  // gauges and the canvas.
  qApp->installEventFilter(this);
}

TFormEditor::~TFormEditor() {
  // Removing the application filter first stops events reaching a window that is being destroyed.
  qApp->removeEventFilter(this);
  // The session refers to the canvas's picture: let it go first.
  fSession->OnPictureChanged = nullptr;
  fSession->OnHistoryChanged = nullptr;
}

QWidget* TFormEditor::BuildColumn() {
  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("CategoryPanelGroup1"));
  // Fixed at 185 pixels with no horizontal scrolling. widgetResizable makes the column take the
  // scroll area's width.
  scroll->setFixedWidth(185);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* column = new QWidget(scroll);
  auto* lay = new QVBoxLayout(column);
  lay->setContentsMargins(2, 2, 2, 2);
  lay->setSpacing(4);

  // "Инструменты"
  cpnlMain = new TCategoryPanel(QStringLiteral("Инструменты"), column);
  cpnlMain->setObjectName(QStringLiteral("cpnlMain"));
  cpnlMain->Collapsible = false;
  BuildToolButtons(cpnlMain->Body());
  lay->addWidget(cpnlMain);

  // "Параметры кисти": page "Default" (the brushes) and page "Fill".
  cpnlBrush = new TCategoryPanel(QStringLiteral("Параметры кисти"), column);
  cpnlBrush->setObjectName(QStringLiteral("cpnlBrush"));
  {
    auto* bl = new QVBoxLayout(cpnlBrush->Body());
    bl->setContentsMargins(4, 4, 4, 4);
    // The page order matters: ShowToolOptions picks index 0 for the brushes and index 1 for the
    // fill page.
    nbkInstruments = new QStackedWidget(cpnlBrush->Body());
    nbkInstruments->setObjectName(QStringLiteral("nbkInstruments"));
    bl->addWidget(nbkInstruments);

    auto* pageDefault = new QWidget(nbkInstruments);
    pageDefault->setObjectName(QStringLiteral("Default"));
    auto* g = new QGridLayout(pageDefault);
    g->setContentsMargins(0, 0, 0, 0);
    g->setVerticalSpacing(2);
    gbBrushSize = MakeGauge(pageDefault, "gbBrushSize", kMinBrushSize, kMaxBrushSize, 40);
    gbExposure = MakeGauge(pageDefault, "gbExposure", kMinBrushLevel, kMaxBrushLevel, 20);
    gbHardness = MakeGauge(pageDefault, "gbHardness", kMinBrushLevel, kMaxBrushLevel, 20);
    pnlBrushSize = MakeValuePanel(pageDefault, "pnlBrushSize");
    pnlExposure = MakeValuePanel(pageDefault, "pnlExposure");
    pnlHardness = MakeValuePanel(pageDefault, "pnlHardness");
    int r = 0;
    // Each tuple adds two grid rows, a caption across both columns and then the gauge beside its
    // value panel. After three tuples r is 6.
    for (auto [caption, gauge, panel] : {std::tuple{"Размер", gbBrushSize, pnlBrushSize},
                                         std::tuple{"Нажим", gbExposure, pnlExposure},
                                         std::tuple{"Жесткость", gbHardness, pnlHardness}}) {
      g->addWidget(new QLabel(QString::fromUtf8(caption), pageDefault), r++, 0, 1, 2);
      g->addWidget(gauge, r, 0);
      g->addWidget(panel, r++, 1);
    }
    lblToneRange = new QLabel(QStringLiteral("Диапазон"), pageDefault);
    lblToneRange->setObjectName(QStringLiteral("lblToneRange"));
    cbToneRange = new QComboBox(pageDefault);
    cbToneRange->setObjectName(QStringLiteral("cbToneRange"));
    // The combo's index, 0 to 3, is the tone range the brush receives.
    cbToneRange->addItems({QStringLiteral("Весь"), QStringLiteral("Тени"), QStringLiteral("Полутона"),
                           QStringLiteral("Блики")});
    cbToneRange->setFocusPolicy(Qt::NoFocus);
    g->addWidget(lblToneRange, r++, 0, 1, 2);
    g->addWidget(cbToneRange, r++, 0, 1, 2);
    nbkInstruments->addWidget(pageDefault);

    auto* pageFill = new QWidget(nbkInstruments);
    pageFill->setObjectName(QStringLiteral("Fill"));
    auto* f = new QGridLayout(pageFill);
    f->setContentsMargins(0, 0, 0, 0);
    gbTolerance = MakeGauge(pageFill, "gbTolerance", 0, 99, 8);
    pnlTolerance = MakeValuePanel(pageFill, "pnlTolerance");
    f->addWidget(new QLabel(QStringLiteral("Порог"), pageFill), 0, 0, 1, 2);
    f->addWidget(gbTolerance, 1, 0);
    f->addWidget(pnlTolerance, 1, 1);
    cbAntiAliasing = new QCheckBox(QStringLiteral("Сглаживание"), pageFill);
    cbAntiAliasing->setObjectName(QStringLiteral("cbAntiAliasing"));
    cbAntiAliasing->setFocusPolicy(Qt::NoFocus);
    f->addWidget(cbAntiAliasing, 2, 0, 1, 2);
    f->setRowStretch(3, 1);
    nbkInstruments->addWidget(pageFill);
  }
  lay->addWidget(cpnlBrush);

  // These handlers run on every value change, including setValue from the settings, the keys and
  // the wheel. This keeps the brush and the value panels in step with the gauges.
  connect(gbBrushSize, &QSlider::valueChanged, this, &TFormEditor::gbBrushSizeUserChange);
  connect(gbExposure, &QSlider::valueChanged, this, &TFormEditor::gbExposureUserChange);
  connect(gbHardness, &QSlider::valueChanged, this, &TFormEditor::gbHardnessChange);
  connect(gbTolerance, &QSlider::valueChanged, this, &TFormEditor::gbToleranceChange);
  connect(cbToneRange, &QComboBox::currentIndexChanged, this, &TFormEditor::cbToneRangeChange);
  connect(cbAntiAliasing, &QCheckBox::toggled, this, [this](bool on) { fSession->Engine().Brush.antiAlias = on; });
  // The panels are filled here once because the gauges got their starting values before these
  // connections existed.
  pnlBrushSize->setText(QString::number(gbBrushSize->value()));
  pnlExposure->setText(QString::number(gbExposure->value()));
  pnlHardness->setText(QString::number(gbHardness->value()));
  pnlTolerance->setText(QString::number(gbTolerance->value()));

  // "Масштаб"
  cpnlZoom = new TCategoryPanel(QStringLiteral("Масштаб"), column);
  cpnlZoom->setObjectName(QStringLiteral("cpnlZoom"));
  {
    auto* zl = new QHBoxLayout(cpnlZoom->Body());
    zl->setContentsMargins(4, 4, 4, 4);
    cbScale = new QComboBox(cpnlZoom->Body());
    cbScale->setObjectName(QStringLiteral("cbScale"));
    // The list holds one item per zoom step, so its index is the zoom index throughout this file.
    for (int i = 0; i < kZoomSteps; ++i) cbScale->addItem(ZoomCaption(i));
    cbScale->setCurrentIndex(kZoomIndex100);
    cbScale->setFocusPolicy(Qt::NoFocus);
    auto* zoomOut = new QToolButton(cpnlZoom->Body());
    zoomOut->setObjectName(QStringLiteral("btnZoomOut"));
    zoomOut->setText(QStringLiteral("−"));
    auto* zoomIn = new QToolButton(cpnlZoom->Body());
    zoomIn->setObjectName(QStringLiteral("Button1"));
    zoomIn->setText(QStringLiteral("+"));
    auto* fit = new QToolButton(cpnlZoom->Body());
    fit->setObjectName(QStringLiteral("btnFitAll"));
    fit->setText(QStringLiteral("[ ]"));
    fit->setToolTip(QStringLiteral("Уместить на экран"));
    for (QToolButton* b : {zoomOut, zoomIn, fit}) b->setFocusPolicy(Qt::NoFocus);
    zl->addWidget(cbScale, 1);
    zl->addWidget(zoomOut);
    zl->addWidget(zoomIn);
    zl->addWidget(fit);
    // activated fires only on a choice by the user, not on setCurrentIndex, so the program's own
    // index changes never call cbScaleChange.
    connect(cbScale, &QComboBox::activated, this, &TFormEditor::cbScaleChange);
    connect(zoomOut, &QToolButton::clicked, this, &TFormEditor::btnZoomOutClick);
    connect(zoomIn, &QToolButton::clicked, this, &TFormEditor::Button1Click);
    connect(fit, &QToolButton::clicked, this, &TFormEditor::btnFitAllClick);
  }
  lay->addWidget(cpnlZoom);

  // "Выход"
  cpnlExit = new TCategoryPanel(QStringLiteral("Выход"), column);
  cpnlExit->setObjectName(QStringLiteral("cpnlExit"));
  cpnlExit->Collapsible = false;
  {
    auto* el = new QVBoxLayout(cpnlExit->Body());
    el->setContentsMargins(4, 4, 4, 4);
    bbSaveAndClose = new QPushButton(QStringLiteral("Сохранить и выйти"), cpnlExit->Body());
    bbSaveAndClose->setObjectName(QStringLiteral("bbSaveAndClose"));
    bbSaveAs = new QPushButton(QStringLiteral("Сохранить как ..."), cpnlExit->Body());
    bbSaveAs->setObjectName(QStringLiteral("bbSaveAs"));
    bbClose = new QPushButton(QStringLiteral("Выход "), cpnlExit->Body());
    bbClose->setObjectName(QStringLiteral("bbClose"));
    for (QPushButton* b : {bbSaveAndClose, bbSaveAs, bbClose}) {
      b->setAutoDefault(false);  // Enter belongs to the canvas's tools
      b->setFocusPolicy(Qt::NoFocus);
      el->addWidget(b);
    }
    connect(bbSaveAndClose, &QPushButton::clicked, this, &TFormEditor::bbSaveAndCloseClick);
    connect(bbSaveAs, &QPushButton::clicked, this, &TFormEditor::bbSaveAsClick);
    // Close goes through reject(), which asks about unsaved changes.
    connect(bbClose, &QPushButton::clicked, this, &TFormEditor::reject);
  }
  lay->addWidget(cpnlExit);
  lay->addStretch(1);
  scroll->setWidget(column);
  return scroll;
}

void TFormEditor::BuildToolButtons(QWidget* box) {
  auto* lay = new QVBoxLayout(box);
  lay->setContentsMargins(4, 4, 4, 4);
  auto* grid = new QGridLayout;
  grid->setSpacing(2);
  lay->addLayout(grid);
  fToolGroup = new QButtonGroup(this);
  // With an exclusive group, checking one button unchecks the others, including the hand button.
  fToolGroup->setExclusive(true);
  int i = 0;
  auto place = [&](QToolButton* b) {
    b->setCheckable(true);
    b->setAutoRaise(true);
    b->setIconSize(QSize(24, 24));
    b->setFocusPolicy(Qt::NoFocus);
    // Four per row: button 13 goes to row 3, column 1.
    grid->addWidget(b, i / 4, i % 4);
    ++i;
    fToolGroup->addButton(b);
  };
  for (const TToolDef& d : kToolButtons) {
    auto* b = new QToolButton(box);
    b->setObjectName(QString::fromLatin1(d.name));
    b->setIcon(ToolIcon(d.tool));
    b->setToolTip(DisplayText(QString::fromUtf8(d.hint)));
    place(b);
    // Fills the map ToolButton uses to find a tool's button.
    fToolButtons[d.tool] = b;
    const int tool = d.tool;
    connect(b, &QToolButton::clicked, this, [this, tool] { SelectTool(tool); });
  }
  sbMove = new QToolButton(box);
  sbMove->setObjectName(QStringLiteral("sbMove"));
  sbMove->setIcon(ToolIcon(kToolIconHand));
  sbMove->setToolTip(DisplayText(QStringLiteral("перемещение области\r\nпросмотра")));
  place(sbMove);
  // The hand button has no tool number and only turns hand scrolling on.
  connect(sbMove, &QToolButton::clicked, this, &TFormEditor::sbMoveClick);

  // The colour swatches and the undo and redo buttons.
  auto* below = new QHBoxLayout;
  pnlBrushColor = MakeSwatch(box, "pnlBrushColor", "Цвет кисти", 0xFF000000u);
  pnlGroundColor = MakeSwatch(box, "pnlGroundColor", "цвет фона", 0xFFFFFFFFu);
  auto* swatches = new QWidget(box);
  swatches->setFixedSize(44, 44);
  // The 44×44 holder overlaps the two 26-pixel swatches. The background swatch sits at (16, 16)
  // under the brush swatch at (2, 2), and raise() keeps the brush swatch on top.
  pnlGroundColor->setParent(swatches);
  pnlGroundColor->move(16, 16);
  pnlBrushColor->setParent(swatches);
  pnlBrushColor->move(2, 2);
  pnlBrushColor->raise();
  below->addWidget(swatches);
  below->addStretch(1);
  auto* undo = new QToolButton(box);
  undo->setObjectName(QStringLiteral("RxSpeedButton10"));
  undo->setText(QStringLiteral("↶"));
  undo->setToolTip(QStringLiteral("Отменить действие"));
  auto* redo = new QToolButton(box);
  redo->setObjectName(QStringLiteral("RxSpeedButton3"));
  redo->setText(QStringLiteral("↷"));
  redo->setToolTip(QStringLiteral("Вернуть действие"));
  for (QToolButton* b : {undo, redo}) {
    b->setFocusPolicy(Qt::NoFocus);
    below->addWidget(b);
  }
  connect(undo, &QToolButton::clicked, this, [this] { MakeUndo(1); });
  connect(redo, &QToolButton::clicked, this, [this] { MakeRedo(1); });
  lay->addLayout(below);
}

void TFormEditor::BuildMenus(QMenuBar* bar) {
  QMenu* file = bar->addMenu(QStringLiteral("Файл"));
  file->addAction(QStringLiteral("Сохранить как ..."), this, &TFormEditor::bbSaveAsClick);
  file->addAction(QStringLiteral("Сохранить и выйти"), this, &TFormEditor::bbSaveAndCloseClick);
  file->addSeparator();
  file->addAction(QStringLiteral("Выход"), this, &TFormEditor::reject);

  QMenu* tools = bar->addMenu(QStringLiteral("Инструменты"));
  for (const TToolMenuItem& m : kToolMenu) {
    QAction* a = tools->addAction(ToolIcon(m.tool), QString::fromUtf8(m.caption));
    if (*m.shortcut) a->setShortcut(QKeySequence(QString::fromLatin1(m.shortcut)));
    const int tool = m.tool;
    connect(a, &QAction::triggered, this, [this, tool] { SelectTool(tool); });
    // Kept by tool number, like the buttons.
    fToolActions[tool] = a;
  }
  tools->addSeparator();
  QAction* arrow = tools->addAction(ToolIcon(tlNone), QStringLiteral("Указатель (отмена инструмента)"));
  connect(arrow, &QAction::triggered, this, [this] { SelectTool(tlNone); });

  QMenu* edit = bar->addMenu(QStringLiteral("Редактирование"));
  miUndo = edit->addAction(QStringLiteral("Отменить последнее действие"));
  miUndo->setShortcut(QKeySequence(QStringLiteral("Ctrl+Z")));
  miRedo = edit->addAction(QStringLiteral("Вернуть последнее действие"));
  miRedo->setShortcut(QKeySequence(QStringLiteral("Ctrl+R")));
  edit->addSeparator();
  miRestoreSource = edit->addAction(QStringLiteral("Отменить все правки"));
  // Just before the edit menu opens, N6Click enables undo and redo from the history. FormKeyDown
  // also handles Ctrl+Z and Ctrl+R itself.
  connect(edit, &QMenu::aboutToShow, this, &TFormEditor::N6Click);
  connect(miUndo, &QAction::triggered, this, &TFormEditor::miUndoClick);
  connect(miRedo, &QAction::triggered, this, &TFormEditor::miRedoClick);
  connect(miRestoreSource, &QAction::triggered, this, &TFormEditor::miRestoreSourceClick);

  // The corrections and red-eye removal connect and enable their own items
  // (editor_image_menu.h).
  QMenu* image = bar->addMenu(QStringLiteral("Изображение"));
  miBrightContrast = image->addAction(QStringLiteral("Яркость/Контрастность"));
  miColorBalance = image->addAction(QStringLiteral("Цветовая коррекция "));
  image->addSeparator();
  miAutoContrast = image->addAction(QStringLiteral("Авто контрастность"));
  miAutoLevels = image->addAction(QStringLiteral("Авто уровни"));
  miAutoColor = image->addAction(QStringLiteral("Авто цвет"));
  image->addSeparator();
  miSharpen = image->addAction(QStringLiteral("Увеличить резкость"));
  miRedEye = image->addAction(QStringLiteral("Коррекция красных глаз"));
  // These items stay disabled until TEditorImageMenu enables them and connects their commands.
  for (QAction* a : {miBrightContrast, miColorBalance, miAutoContrast, miAutoLevels, miAutoColor, miSharpen, miRedEye})
    a->setEnabled(false);

  QMenu* windows = bar->addMenu(QStringLiteral("Окна"));
  miHistogram = windows->addAction(QStringLiteral("Гистограмма"));
  miHistogram->setCheckable(true);
  miHistogram->setEnabled(false);  // enabled by the tool windows (editor_tool_windows.h)
  miHistory = windows->addAction(QStringLiteral("История действий"));
  miHistory->setCheckable(true);
  connect(miHistory, &QAction::triggered, this, &TFormEditor::miHistoryClick);
}

void TFormEditor::miHistoryClick() {
  // The flag, the menu check and the window's visibility are switched together so they never
  // disagree.
  aEditorHistoryVisible = !aEditorHistoryVisible;
  miHistory->setChecked(aEditorHistoryVisible);
  fHistoryWindow->setVisible(aEditorHistoryVisible);
  if (aEditorHistoryVisible) fHistoryWindow->repaint();
}

void TFormEditor::ConnectCanvas() {
  // Press, move and release of the canvas serve every tool; the view gives
  // the picture pixel under the mouse.
  connect(ImgEditor, &TImgView32::mouseDown, this, &TFormEditor::ImgEditorMouseDown);
  connect(ImgEditor, &TImgView32::mouseMove, this, &TFormEditor::ImgEditorMouseMove);
  connect(ImgEditor, &TImgView32::mouseUp, this, &TFormEditor::ImgEditorMouseUp);
  connect(ImgEditor, &TImgView32::mouseEnter, this, &TFormEditor::ImgEditorMouseEnter);
  connect(ImgEditor, &TImgView32::mouseWheel, this, [this](TViewWheelEvent& e) { CanvasWheel(e); });
}

void TFormEditor::ImgEditorMouseDown(const TLayerMouseEvent& e) {
  if (e.Button != Qt::LeftButton) return;  // the brush pop-up belongs to the right button
  // The press pixel is the anchor that hand scrolling measures from.
  fScrollAnchor = e.BitmapPixel;
  Guarded([&] { fSession->Engine().Press(e.BitmapPixel, Modifiers(e.Modifiers), Now()); });
}

void TFormEditor::ImgEditorMouseMove(const TLayerMouseEvent& e) {
  TStrokeEngine& engine = fSession->Engine();
  if (engine.HandScrollActive && engine.ButtonHeld() && (e.Buttons & Qt::LeftButton)) {
    const double s = ImgEditor->ViewScale();
    // The view scrolls by the picture-pixel distance from the anchor times the zoom, truncated.
    // For example, an anchor at x 100, the mouse at x 96 and a scale of 2 scroll 8 control pixels
    // to the right, so the picture follows the mouse.
    ImgEditor->ScrollBy(Trunc((fScrollAnchor.x() - e.BitmapPixel.x()) * s),
                        Trunc((fScrollAnchor.y() - e.BitmapPixel.y()) * s));
    // The anchor is read again from the scrolled view, so the next move measures from the pixel
    // now under the mouse.
    fScrollAnchor = ImgEditor->PixelAt(e.ControlPos);
    return;
  }
  // Outside hand scrolling, every move goes to the engine together with whether the left button is
  // down.
  Guarded([&] { engine.Move(e.BitmapPixel, Modifiers(e.Modifiers), (e.Buttons & Qt::LeftButton) != 0, Now()); });
}

void TFormEditor::ImgEditorMouseEnter() { DrawBrushOutline(true); }

void TFormEditor::ImgEditorMouseUp(const TLayerMouseEvent& e) {
  // Every release reaches the engine, with whether it was the left button.
  Guarded([&] { fSession->Engine().Release(e.BitmapPixel, e.Button == Qt::LeftButton, Now()); });
}

void TFormEditor::Guarded(const std::function<void()>& handler) {
  // No exception leaves a mouse handler: it is shown, and the stroke goes on
  // as the engine left it.
  try {
    handler();
  } catch (const std::exception& e) {
    // The error is shown, and the handler returns normally.
    ShowError(QString::fromUtf8(e.what()), MsgError);
  }
}

// ---------------------------------------------------------------------------
// Showing, settings and closing
// ---------------------------------------------------------------------------

void TFormEditor::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // FirstShowSetup runs only on the first show. The flag is cleared after the fit below.
  if (fFirstShow) FirstShowSetup();
  // Every show fits the picture, whatever zoom was remembered.
  btnFitAllClick();
  fFirstShow = false;
}

void TFormEditor::FirstShowSetup() {
  // Save As appears only when there is a file name.
  bbSaveAs->setVisible(!FileName.isEmpty());
  ImgEditor->setFocus();
  ImgEditor->Picture() = SrcImg;
  // Nearest-neighbour resampling gives exact pixels when magnified.
  ImgEditor->Picture().Resampler = TResamplerKind::rkNearest;
  fSession->SetSource(&SrcImg);

  // Starts from the window's current values, so anything the settings file leaves out keeps them.
  TEditorSettings s = CurrentSettings();
  const QString iniName = MainIniFileName();
  if (!iniName.isEmpty()) {
    try {
      const TIniFile ini(iniName);
      ReadEditorSettings(ini, s);
    } catch (const std::exception&) {
      // Settings that cannot be read keep the values already set.
    }
  } else {
    // Without a settings file name, the window opens maximized.
    s.maximized = true;
  }
  ApplySettings(s);
  ImgEditor->Changed();
  fToolWindows->FirstShow();
}

TEditorSettings TFormEditor::CurrentSettings() const {
  TEditorSettings s;
  s.left = x();
  s.top = y();
  s.width = width();
  s.height = height();
  s.maximized = isMaximized();
  s.brushSize = gbBrushSize->value();
  s.exposure = gbExposure->value();
  // max(0, …) turns the -1 that QComboBox gives with no current item into 0.
  s.toneRange = std::max(0, cbToneRange->currentIndex());
  s.hardness = gbHardness->value();
  s.zoomIndex = std::max(0, cbScale->currentIndex());
  s.histogramWanted = aEditorHistogramVisible;
  s.historyWanted = aEditorHistoryVisible;
  s.brushPanelExpanded = !cpnlBrush->Collapsed();
  s.zoomPanelExpanded = !cpnlZoom->Collapsed();
  s.colors = ColorSet;
  return s;
}

void TFormEditor::ApplySettings(const TEditorSettings& s) {
  if (s.maximized) {
    setWindowState(windowState() | Qt::WindowMaximized);
  } else {
    std::vector<QRect> screens;
    for (QScreen* scr : QGuiApplication::screens()) screens.push_back(scr->availableGeometry());
    // The saved rectangle is checked against the available area of every screen before the window
    // moves there.
    const QRect r = KeepOnScreen(QRect(s.left, s.top, s.width, s.height), screens);
    move(r.topLeft());
    resize(r.size());
  }
  // The controls first, then their handlers, so the fields follow them.
  cbToneRange->setCurrentIndex(s.toneRange);
  cbScale->setCurrentIndex(s.zoomIndex);
  gbBrushSize->setValue(s.brushSize);
  gbExposure->setValue(s.exposure);
  gbHardness->setValue(s.hardness);
  // The brush fields are also set directly, because setValue with the value a gauge already has
  // emits no valueChanged. The default size of 40 is one such case.
  fSession->Engine().Brush.toneRange = s.toneRange;
  fSession->Engine().Brush.size = s.brushSize;
  fSession->Engine().Brush.exposure = s.exposure;
  fSession->Engine().Brush.hardness = s.hardness;
  cpnlBrush->SetCollapsed(!s.brushPanelExpanded);
  cpnlZoom->SetCollapsed(!s.zoomPanelExpanded);
  ColorSet = s.colors;
  aEditorHistogramVisible = s.histogramWanted;
  aEditorHistoryVisible = s.historyWanted;
  miHistogram->setChecked(aEditorHistogramVisible);
  miHistory->setChecked(aEditorHistoryVisible);
  // Only the history window is shown here. The histogram window waits for the tool windows'
  // FirstShow.
  fHistoryWindow->setVisible(aEditorHistoryVisible);
}

void TFormEditor::FormClose(int result) {
  // From here on, FormCloseQuery and the event filter ignore everything.
  fClosing = true;
  const QString iniName = MainIniFileName();
  if (!iniName.isEmpty()) {
    // Settings that cannot be written are skipped silently.
    try {
      TIniFile ini(iniName);
      WriteEditorSettings(ini, CurrentSettings());
      ini.UpdateFile();
    } catch (const std::exception&) {
    }
  }
  fTimer1->stop();
  // The history is cleared and both tool windows hidden before the dialog ends with the given
  // result.
  fSession->History().ClearHistory();
  fHistoryWindow->hide();
  fToolWindows->HistogramWindow()->hide();
  QDialog::done(result);
}

bool TFormEditor::SaveResult(const QString& fileName) {
  // The result is the picture alone: nothing the canvas draws over it.
  try {
    return SaveEditedPicture(*fSession, fileName, &fResult);
  } catch (const std::exception& e) {
    ShowError(QString::fromUtf8(e.what()), MsgError);
    return false;
  }
}

void TFormEditor::bbSaveAndCloseClick() {
  if (!SaveResult(FileName)) return;  // a failed save keeps the window and the changes
  // Marked unedited before closing, since the picture is now saved.
  fSession->Edited = false;
  FormClose(QDialog::Accepted);
}

void TFormEditor::bbSaveAsClick() {
  const QString offer = SaveAsOfferName(FileName);
  int type = 0;
  const QString chosen = Ui().GetSaveFileNameFiltered(QStringLiteral("Сохранить как ..."), ExtractFilePath(FileName),
                                                      kEditorSaveFilter, ExtractFileName(offer), type);
  // An empty name means the file dialog was cancelled.
  if (chosen.isEmpty()) return;
  // The name is checked against the extension of the filter type the user picked. A refused name
  // shows a warning and saves nothing.
  const TSaveAsName name = CheckSaveAsName(chosen, FilterExtension(kEditorSaveFilter, type));
  if (!name.accepted) {
    Ui().MessageBox(SaveAsRefusedText(name.extension), kCaptionSaveWarning, mbOK, TMsgIcon::Warning, mbOK);
    return;
  }
  // FileName takes the new name once it is accepted, and keeps it even if the save then fails.
  FileName = name.fileName;
  if (SaveResult(FileName)) fSession->Edited = false;
}

// Every close request through reject(), including the Close button, goes to FormCloseQuery.
void TFormEditor::reject() { FormCloseQuery(); }

void TFormEditor::FormCloseQuery() {
  if (fClosing) return;
  if (fSession->Engine().Painting()) return;  // a stroke is under way
  if (!fSession->Edited) {
    FormClose(QDialog::Rejected);
    return;
  }
  // The question defaults to Cancel. Cancel matches neither branch below, so the window stays
  // open.
  const int answer = Ui().MessageBox(kMsgEditorChanged, MsgAttention, mbYes | mbNo | mbCancel, TMsgIcon::Question,
                                     mbCancel);
  if (answer == mbYes) {
    if (!SaveResult(FileName)) return;  // not saved: the window stays, and so does the question
    fSession->Edited = false;
    FormClose(QDialog::Accepted);
  } else if (answer == mbNo) {
    FormClose(QDialog::Rejected);
  }
}

// ---------------------------------------------------------------------------
// Tools
// ---------------------------------------------------------------------------

int TFormEditor::CurrentTool() const { return fSession->Engine().Tool; }

QToolButton* TFormEditor::ToolButton(int tool) const {
  const auto it = fToolButtons.find(tool);
  // Gives null for a tool with no button, such as tlMagicWand.
  return it == fToolButtons.end() ? nullptr : it->second;
}

bool TFormEditor::HandScrollActive() const { return fSession->Engine().HandScrollActive; }

void TFormEditor::sbMoveClick() { SetHandScroll(true); }

void TFormEditor::SetHandScroll(bool on) {
  TStrokeEngine& engine = fSession->Engine();
  // Nothing happens when the state is unchanged, so a second call to turn it on cannot overwrite
  // fOldCursor with the hand.
  if (on == engine.HandScrollActive) return;
  engine.HandScrollActive = on;
  if (on) {
    fOldCursor = ImgEditor->CanvasCursor();
    ImgEditor->SetCanvasCursor(crArrowMove);
    sbMove->setChecked(true);
  } else {
    // A remembered cursor of 0 falls back to the cross. The current tool's button is checked
    // again, since the exclusive group had moved the check to the hand button.
    ImgEditor->SetCanvasCursor(fOldCursor ? fOldCursor : crCross);
    if (QToolButton* b = ToolButton(engine.Tool)) b->setChecked(true);
  }
  DrawBrushOutline();
}

void TFormEditor::SelectTool(int tool) {
  TStrokeEngine& engine = fSession->Engine();
  if (engine.ButtonHeld()) return;  // not in the middle of a stroke
  if (QToolButton* b = ToolButton(tool)) {
    // A disabled button refuses its tool. A tool with no button is never refused here.
    if (!b->isEnabled()) return;
    b->setChecked(true);
  }
  // Choosing a tool ends hand scrolling without restoring the old cursor, since the switch below
  // sets the cursor anew.
  engine.HandScrollActive = false;
  engine.Tool = tool;
  // Emitted before the cursor changes. The selections drop an open contour in response, and drop
  // the selection for liquify.
  emit ToolChanged(tool);
  switch (tool) {
    case tlNone:
    case tlSelRect:
    case tlSelOval:
    case tlSelPoly: ImgEditor->SetCanvasCursor(crArrow); break;
    case tlFill: ImgEditor->SetCanvasCursor(crFill); break;
    case tlPicker: ImgEditor->SetCanvasCursor(crPicker); break;
    default:
      // Liquify works on the whole picture: the selection goes.
      if (tool == tlLiquify) fSession->SetSelection(nullptr);
      ImgEditor->SetCanvasCursor(crCross);
      break;
  }
  DrawBrushOutline();
  // With tlNone, the options keep the page the previous tool left.
  if (tool != tlNone) ShowToolOptions();
}

void TFormEditor::ShowToolOptions() {
  const int tool = CurrentTool();
  // The picker hides the whole options area. Fill and the magic wand get the fill page, and the
  // other tools get the brush page. For example, the paint tool shows page 0 with neither the
  // anti-alias box nor the tone range.
  nbkInstruments->setVisible(tool != tlPicker);
  const bool fillPage = tool == tlFill || tool == tlMagicWand;
  nbkInstruments->setCurrentIndex(fillPage ? 1 : 0);
  cbAntiAliasing->setVisible(tool == tlFill);
  const bool tone = tool == tlDodge || tool == tlBurn;
  lblToneRange->setText(QStringLiteral("Диапазон"));
  lblToneRange->setVisible(tone);
  cbToneRange->setVisible(tone);
}

void TFormEditor::DrawBrushOutline(bool entering) {
  const int tool = CurrentTool();
  const TStrokeEngine& engine = fSession->Engine();
  // With Alt held, the clone stamp and the paint brush show no circle. The paint brush shows the
  // pipette cursor and the clone stamp shows Qt's cross.
  const bool altForm = fAltKeyHeld && (tool == tlCloneStamp || tool == tlPaint);
  if (altForm) {
    // The Alt form shows no circle, only the cursor of what Alt does.
    ImgEditor->setCursor(tool == tlPaint ? EditorCursor(crPicker) : QCursor(Qt::CrossCursor));
    ImgEditor->SetOutline(engine.Brush.size, false);
    return;
  }
  // The drawn cross is set again only while the canvas's cursor number is the cross. The pipette
  // and the bucket are left alone.
  if (!engine.HandScrollActive && ImgEditor->CanvasCursor() == crCross)
    ImgEditor->setCursor(EditorCursor(crCross));
  // Entering the canvas with Alt held shows no outline for any tool.
  const bool show = !HasNoOutline(tool) && !engine.HandScrollActive && ImgEditor->CanvasCursor() == crCross &&
                    !(entering && fAltKeyHeld);
  // The outline's diameter is the brush size in picture pixels. The canvas draws it at the current
  // zoom.
  ImgEditor->SetOutline(engine.Brush.size, show);
}

void TFormEditor::gbBrushSizeUserChange(int v) {
  pnlBrushSize->setText(QString::number(v));
  fSession->Engine().Brush.size = v;
  // With tlNone the outline is not touched.
  if (CurrentTool() != tlNone) DrawBrushOutline();
}

void TFormEditor::gbExposureUserChange(int v) {
  pnlExposure->setText(QString::number(v));
  fSession->Engine().Brush.exposure = v;
}

void TFormEditor::gbHardnessChange(int v) {
  pnlHardness->setText(QString::number(v));
  fSession->Engine().Brush.hardness = v;
}

void TFormEditor::gbToleranceChange(int v) {
  pnlTolerance->setText(QString::number(v));
  fSession->Engine().Brush.tolerance = v;
}

void TFormEditor::cbToneRangeChange(int index) {
  // A combo with no current item gives -1, which is turned into range 0.
  fSession->Engine().Brush.toneRange = std::max(0, index);
  ImgEditor->setFocus();
}

void TFormEditor::OnColorPicked(TColor32 c) { SetSwatch(pnlBrushColor, c); }

void TFormEditor::OnPictureChanged(const QRect& r) {
  ImgEditor->PictureChanged(r);
  // The canvas repaints before listeners outside the window hear of the change.
  emit PictureChanged(r);
}

void TFormEditor::changeEvent(QEvent* e) {
  // A window that loses the focus never hears Alt go up: forget it.
  if (e->type() == QEvent::ActivationChange && !isActiveWindow() && fAltKeyHeld) {
    fAltKeyHeld = false;
    fSession->Engine().AltKeyHeld = false;
    DrawBrushOutline();
  }
  QDialog::changeEvent(e);
}

void TFormEditor::Timer1Timer() {
  TStrokeEngine& engine = fSession->Engine();
  // Runs only while a button is held, since the engine then needs ticks while no mouse event
  // arrives.
  if (!engine.ButtonHeld()) return;
  // The mouse position and button state are read directly because a resting mouse sends no events.
  const QPoint p = ImgEditor->PixelAt(ImgEditor->mapFromGlobal(QCursor::pos()));
  const bool leftDown = (QGuiApplication::mouseButtons() & Qt::LeftButton) != 0;
  try {
    engine.Tick(p, leftDown, Now());
  } catch (const std::exception&) {
    // A failing dab is dropped; the timer goes on.
  }
}

// ---------------------------------------------------------------------------
// History
// ---------------------------------------------------------------------------

bool TFormEditor::AddHistoryStep(const QString& caption, const QRect& rect, const TBitmap32& before,
                                 QPoint beforeOrigin) {
  // beforeOrigin is where `before` sits in the picture. Callers that pass three arguments use its
  // default.
  return fSession->RecordStep(caption, rect, before, beforeOrigin);
}

void TFormEditor::miUndoClick() { MakeUndo(1); }

void TFormEditor::miRedoClick() { MakeRedo(1); }

void TFormEditor::MakeUndo(int steps) { fSession->MakeUndo(steps); }

void TFormEditor::MakeRedo(int steps) { fSession->MakeRedo(steps); }

void TFormEditor::miRestoreSourceClick() {
  if (fSession->Engine().Painting()) return;
  const int answer = Ui().MessageBox(kMsgUndoAll, MsgAttention, mbYes | mbNo | mbCancel, TMsgIcon::Question, mbCancel);
  // No and Cancel both leave the history as it is.
  if (answer != mbYes) return;
  fSession->RestoreSource();
  UpdateHistoryWindow();
}

void TFormEditor::UpdateHistoryWindow() {
  if (!fHistoryWindow) return;
  const TEditHistory& h = fSession->History();
  fHistoryWindow->Fill(h.Lines(), h.Current() + 1);
}

void TFormEditor::lbHistoryClick(int line) {
  const int cur = fSession->History().Current();
  if (line == 0)
    miRestoreSourceClick();
  else if (line > cur + 1)
    MakeRedo(line - cur - 1);
  else
    MakeUndo(cur - line + 1);
}

void TFormEditor::N6Click() {
  miUndo->setEnabled(fSession->History().CanUndo());
  miRedo->setEnabled(fSession->History().CanRedo());
}

// ---------------------------------------------------------------------------
// Zoom, keys and wheel
// ---------------------------------------------------------------------------

int TFormEditor::ZoomIndex() const { return cbScale->currentIndex(); }

void TFormEditor::SetZoomIndex(int index) {
  // An index outside the zoom list is ignored.
  if (index < 0 || index >= kZoomSteps) return;
  {
    // The list is updated without emitting signals. Only the view's scale follows it.
    const QSignalBlocker block(cbScale);
    cbScale->setCurrentIndex(index);
  }
  // Setting the scale zooms about the view's centre.
  ImgEditor->SetViewScale(ZoomFactor(index));
  if (!HasNoOutline(CurrentTool())) DrawBrushOutline();
  ImgEditor->setFocus();
}

void TFormEditor::cbScaleChange(int index) { SetZoomIndex(index); }

void TFormEditor::btnZoomOutClick() {
  if (ZoomIndex() > 0) SetZoomIndex(ZoomIndex() - 1);
}

void TFormEditor::Button1Click() {
  // The buttons reach the last zoom step, while the keys and the wheel stop at kZoomKeyboardMax.
  if (ZoomIndex() < kZoomSteps - 1) SetZoomIndex(ZoomIndex() + 1);
}

void TFormEditor::btnFitAllClick() {
  const TBitmap32& pic = ImgEditor->Picture();
  // An empty picture is shown at scale 1.
  if (pic.Empty()) {
    ImgEditor->SetViewScale(1.0);
    return;
  }
  // The scale that fits the whole picture into the canvas's current size.
  const double scale = FitScale(ImgEditor->size(), QSize(pic.Width(), pic.Height()));
  ImgEditor->SetViewScale(scale);
  // The list shows the nearest lower step; the view keeps the exact scale.
  const QSignalBlocker block(cbScale);
  cbScale->setCurrentIndex(ZoomIndexForScale(scale));
}

// setValue clamps to the gauge's range and emits valueChanged, so the brush and the value panel
// follow.
void TFormEditor::StepGauge(QSlider* gauge, int delta) { gauge->setValue(gauge->value() + delta); }

bool TFormEditor::eventFilter(QObject* watched, QEvent* e) {
  auto* w = qobject_cast<QWidget*>(watched);
  // Non-widget objects are ignored, and so is everything while the window is hidden or closing.
  if (!w || !isVisible() || fClosing) return false;
  // Only events of this window and its history window: message boxes, menus
  // and dialogs opened from here keep their own keys.
  if (w->window() != this && w->window() != fHistoryWindow) return false;
  switch (e->type()) {
    case QEvent::KeyPress: return FormKeyDown(static_cast<QKeyEvent*>(e));
    case QEvent::KeyRelease: return FormKeyUp(static_cast<QKeyEvent*>(e));
    // The wheel over the canvas returns false here and goes on to the view. The view's mouseWheel
    // signal then brings it to CanvasWheel.
    case QEvent::Wheel: return MouseWheel(watched, static_cast<QWheelEvent*>(e));
    default: return false;
  }
}

bool TFormEditor::FormKeyDown(QKeyEvent* e) {
  const int key = e->key();
  const Qt::KeyboardModifiers mods = e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
  const bool ctrl = mods & Qt::ControlModifier;
  // The selection keys (Enter, Esc, Delete, Ctrl+I with a selection) come first.
  if (fSelections->KeyDown(e)) return true;
  if (key == Qt::Key_Escape) return true;  // Esc does not close the editor
  if (key == Qt::Key_Space && mods == Qt::NoModifier) {
    // Auto-repeated Space presses are ignored. Hand scrolling stays on until Space is released.
    if (!e->isAutoRepeat() && !HandScrollActive()) SetHandScroll(true);
    return true;
  }
  if (key == Qt::Key_Alt) {
    fAltKeyHeld = true;
    fSession->Engine().AltKeyHeld = true;
    DrawBrushOutline();
    // Returning false lets the Alt press go on to its target after its state is recorded.
    return false;
  }
  // Ctrl with +, = or PageUp zooms in up to kZoomKeyboardMax. At that limit, Ctrl+PageUp falls
  // through to the sideways scroll below, as Ctrl+PageDown does at step 0.
  if (ctrl && (key == Qt::Key_Plus || key == Qt::Key_Equal || key == Qt::Key_PageUp) && ZoomIndex() < kZoomKeyboardMax) {
    SetZoomIndex(ZoomIndex() + 1);
    return true;
  }
  if (ctrl && (key == Qt::Key_Minus || key == Qt::Key_PageDown) && ZoomIndex() > 0) {
    SetZoomIndex(ZoomIndex() - 1);
    return true;
  }
  // A page is ten scroll increments.
  const int step = 10 * ImgEditor->ScrollIncrement();
  if (key == Qt::Key_PageUp && mods == Qt::NoModifier) {
    ImgEditor->ScrollBy(0, -step);
    return true;
  }
  if (key == Qt::Key_PageDown && mods == Qt::NoModifier) {
    ImgEditor->ScrollBy(0, step);
    return true;
  }
  if (key == Qt::Key_PageUp && mods == Qt::ControlModifier) {
    ImgEditor->ScrollBy(-step, 0);
    return true;
  }
  if (key == Qt::Key_PageDown && mods == Qt::ControlModifier) {
    ImgEditor->ScrollBy(step, 0);
    return true;
  }
  // Ctrl+Z and Ctrl+R still match with Shift or Alt also held.
  if (ctrl && key == Qt::Key_Z) {
    MakeUndo(1);
    return true;
  }
  if (ctrl && key == Qt::Key_R) {
    MakeRedo(1);
    return true;
  }
  const int bracket = BracketKeyStep(*e);
  if (bracket < 0) {
    // The size steps by 2 only while it stays within range: a size one above the minimum stays
    // put. The bracket key is claimed either way.
    if (gbBrushSize->value() >= gbBrushSize->minimum() + 2) StepGauge(gbBrushSize, -2);
    return true;
  }
  if (bracket > 0) {
    if (gbBrushSize->value() <= gbBrushSize->maximum() - 2) StepGauge(gbBrushSize, 2);
    return true;
  }
  return false;
}

bool TFormEditor::FormKeyUp(QKeyEvent* e) {
  if (e->key() == Qt::Key_Alt) {
    fAltKeyHeld = false;
    fSession->Engine().AltKeyHeld = false;
    // Returning false lets the Alt release go on after the state is cleared and the outline
    // redrawn.
    DrawBrushOutline();
    return false;
  }
  // Only a modifier-free release of Space ends hand scrolling. A release with Shift, Ctrl or Alt
  // held leaves it on.
  if (e->key() == Qt::Key_Space && !e->isAutoRepeat() &&
      (e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) == Qt::NoModifier) {
    SetHandScroll(false);
    return true;
  }
  return false;
}

bool TFormEditor::MouseWheel(QObject* over, QWheelEvent* e) {
  // Over the brush gauges and their value panels the wheel steps the value by one.
  const QPoint d = e->angleDelta();
  // The vertical delta wins, and the horizontal one is used only when the vertical is 0. Each
  // event counts as one notch, whatever its size.
  const int delta = d.y() != 0 ? d.y() : d.x();
  if (delta == 0) return false;
  const int notch = delta > 0 ? 1 : -1;
  // Over a gauge or its panel the value steps by one and the event is taken. Elsewhere false lets
  // the wheel go on.
  if (over == pnlBrushSize || over == gbBrushSize) {
    StepGauge(gbBrushSize, notch);
    return true;
  }
  if (over == pnlExposure || over == gbExposure) {
    StepGauge(gbExposure, notch);
    return true;
  }
  if (over == pnlHardness || over == gbHardness) {
    StepGauge(gbHardness, notch);
    return true;
  }
  return false;
}

void TFormEditor::CanvasWheel(TViewWheelEvent& e) {
  // Alt turns the wheel sideways on some systems: take whichever axis moved.
  const int delta = e.AngleDelta.y() != 0 ? e.AngleDelta.y() : e.AngleDelta.x();
  // The canvas event stays unhandled for a delta of 0, for modifier combinations not listed below,
  // and for zoom at a limit.
  if (delta == 0) return;
  const int notch = delta > 0 ? 1 : -1;
  const Qt::KeyboardModifiers mods = e.Modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
  const int inc = ImgEditor->ScrollIncrement();
  if (mods == Qt::ShiftModifier) {
    // Shift scrolls sideways: turning the wheel away (notch 1) scrolls left by one increment.
    ImgEditor->ScrollBy(-notch * inc, 0);
    e.Handled = true;
  } else if (mods == Qt::ControlModifier) {
    if (notch > 0 && ZoomIndex() < kZoomKeyboardMax) {
      SetZoomIndex(ZoomIndex() + 1);
      e.Handled = true;
    } else if (notch < 0 && ZoomIndex() > 0) {
      SetZoomIndex(ZoomIndex() - 1);
      e.Handled = true;
    }
  } else if (mods == Qt::AltModifier) {
    const int v = gbBrushSize->value(), lo = gbBrushSize->minimum(), hi = gbBrushSize->maximum();
    // Alt steps the size by 5 and clamps to the maximum. For example, three below the maximum goes
    // up to the maximum, while one below it stays and is not handled.
    if (notch > 0 && v < hi - 1) {
      gbBrushSize->setValue(std::min(v + 5, hi));
      e.Handled = true;
    } else if (notch < 0 && v > lo) {
      gbBrushSize->setValue(std::max(v - 5, lo));
      e.Handled = true;
    }
  } else if (mods == Qt::NoModifier) {
    // The plain wheel scrolls vertically, one increment per notch, with a turn away scrolling up.
    ImgEditor->ScrollBy(0, -notch * inc);
    e.Handled = true;
  }
}
