/*
 * Builds and drives the caption panel of the framing tab: the caption text, its font and effect,
 * its position, angle and arc, the frame colour correction and copying settings to other
 * portraits. Fill methods copy the selected person's values into the controls while
 * fCtx.PanelFilling is set and the controls' signals are blocked, so no handler writes them
 * straight back. Handlers run through fCtx.Shell.RunCommand, read the controls back into the
 * TalbPerson that fTab selects, record the change with CaptionChanged and have fTab redraw or move
 * the caption layer. The clone command drives CloneSettings through hooks that detect heads,
 * measure photos and report progress.
 */
#include "mainwindow/duration_status.h"
#include "mainwindow/tabs/framing/caption_panel.h"

#include <QApplication>
#include <QColorDialog>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <algorithm>

#include "core/base/numeric.h"
#include "core/base/uiservices.h"
#include "core/document/project.h"
#include "core/frames/albo_frame.h"
#include "core/settings/appconsts.h"
#include "mainwindow/dialog_ui_services.h"
#include "face/head_area.h"
#include "mainwindow/guards.h"
#include "mainwindow/main_context.h"
#include "mainwindow/tabs/framing/clone_pars_dialog.h"
#include "mainwindow/tabs/framing/clone_settings.h"
#include "mainwindow/tabs/framing/frame_color_dialog.h"
#include "mainwindow/tabs/framing/framing_geometry.h"
#include "mainwindow/tabs/framing_tab.h"
#include "widgets/color_combo.h"
#include "widgets/font_list.h"
#include "widgets/form_track.h"
#include "widgets/progress_box.h"
#include "widgets/value_edit.h"

namespace {

// Checkable tool button used for the style toggles and the three alignment buttons.
QToolButton* ToggleButton(const QString& text, const QString& hint, QWidget* parent) {
  auto* b = new QToolButton(parent);
  b->setText(text);
  b->setToolTip(hint);
  b->setCheckable(true);
  b->setMinimumSize(28, 24);
  return b;
}

// Three, two or three lines of different lengths: left, centred or right aligned.
QIcon AlignIcon(int align) {
  // Four lines at y = 2, 6, 10, 14. For align 1 and the 9-pixel line, x = (16 - 9) / 2 = 3, so it
  // runs from 3 to 11; align 2 ends every line at x = 14.
  QPixmap pm(16, 16);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setPen(QPen(QColor(40, 40, 40), 2));
  const int lengths[] = {14, 9, 12, 8};
  for (int i = 0; i < 4; ++i) {
    const int w = lengths[i];
    const int x = align == 0 ? 1 : (align == 1 ? (16 - w) / 2 : 15 - w);
    p.drawLine(x, 2 + i * 4, x + w - 1, 2 + i * 4);
  }
  return QIcon(pm);
}

QToolButton* ArrowButton(Qt::ArrowType arrow, QWidget* parent) {
  auto* b = new QToolButton(parent);
  b->setArrowType(arrow);
  // Auto-repeat makes a held arrow keep moving the caption one step per repeat.
  b->setAutoRepeat(true);
  b->setMinimumSize(26, 24);
  return b;
}

}  // namespace

TCaptionPanel::TCaptionPanel(TMainContext& ctx, TFramingTab& tab, QWidget* parent)
    : QWidget(parent), fCtx(ctx), fTab(tab) {
  setObjectName(QStringLiteral("pnl3_Caption"));
  // Widgets must exist before Connect wires them and before the font list is filled.
  BuildPanel();
  Connect();
  FillFontList();
}

void TCaptionPanel::BuildPanel() {
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(6, 6, 6, 6);
  v->setSpacing(6);

  MemoScribe = new QPlainTextEdit(this);
  MemoScribe->setObjectName(QStringLiteral("MemoScribe"));
  MemoScribe->setToolTip(QStringLiteral("Подпись под виньеткой"));
  MemoScribe->setFixedHeight(64);
  v->addWidget(MemoScribe);

  FontCB3 = new QComboBox(this);
  FontCB3->setObjectName(QStringLiteral("FontCB3"));
  // Keeps a long font name from widening the panel; about 12 characters are shown.
  FontCB3->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  FontCB3->setMinimumContentsLength(12);
  v->addWidget(FontCB3);

  auto* sizeRow = new QHBoxLayout;
  SE3FontSize = new QSpinBox(this);
  SE3FontSize->setObjectName(QStringLiteral("SE3FontSize"));
  SE3FontSize->setRange(1, 100);
  SE3FontSize->setSuffix(QStringLiteral(" мм"));
  SE3FontSize->setToolTip(QStringLiteral("Размер текста в миллиметрах"));
  ColorCB3Font = new TColorComboBox(this);
  ColorCB3Font->setObjectName(QStringLiteral("ColorCB3Font"));
  SB3FontColor = new QToolButton(this);
  SB3FontColor->setObjectName(QStringLiteral("SB3FontColor"));
  SB3FontColor->setText(QStringLiteral("…"));
  SB3FontColor->setToolTip(QStringLiteral("Выбор нестандартного цвета"));
  sizeRow->addWidget(SE3FontSize);
  sizeRow->addWidget(ColorCB3Font, 1);
  sizeRow->addWidget(SB3FontColor);
  v->addLayout(sizeRow);

  auto* styleRow = new QHBoxLayout;
  styleRow->setSpacing(2);
  SB3FontBold = ToggleButton(QStringLiteral("Ж"), QStringLiteral("Жирный"), this);
  SB3FontBold->setObjectName(QStringLiteral("SB3FontBold"));
  QFont bold = SB3FontBold->font();
  bold.setBold(true);
  SB3FontBold->setFont(bold);
  SB3FontItalic = ToggleButton(QStringLiteral("К"), QStringLiteral("Курсив"), this);
  SB3FontItalic->setObjectName(QStringLiteral("SB3FontItalic"));
  QFont italic = SB3FontItalic->font();
  italic.setItalic(true);
  SB3FontItalic->setFont(italic);
  SB3FontUL = ToggleButton(QStringLiteral("Ч"), QStringLiteral("Подчёркнутый"), this);
  SB3FontUL->setObjectName(QStringLiteral("SB3FontUL"));
  QFont underline = SB3FontUL->font();
  underline.setUnderline(true);
  SB3FontUL->setFont(underline);
  SB3FontAA = ToggleButton(QStringLiteral("Сглаж"), QStringLiteral("Сглаживание"), this);
  SB3FontAA->setObjectName(QStringLiteral("SB3FontAA"));
  for (QToolButton* b : {SB3FontBold, SB3FontItalic, SB3FontUL, SB3FontAA}) styleRow->addWidget(b);
  styleRow->addStretch(1);
  // Button ids 0, 1, 2 are used as TTextAlign values: FillFontPanel_Tab3 looks a button up by
  // int(f.TextAlign) and FontCB3Change casts checkedId back.
  AlignGroup = new QButtonGroup(this);
  AlignGroup->setExclusive(true);
  sb3TextAlignLeft = ToggleButton(QString(), QStringLiteral("По левому краю"), this);
  sb3TextAlignCenter = ToggleButton(QString(), QStringLiteral("По центру"), this);
  sb3TextAlignRight = ToggleButton(QString(), QStringLiteral("По правому краю"), this);
  sb3TextAlignLeft->setObjectName(QStringLiteral("sb3TextAlignLeft"));
  sb3TextAlignCenter->setObjectName(QStringLiteral("sb3TextAlignCenter"));
  sb3TextAlignRight->setObjectName(QStringLiteral("sb3TextAlignRight"));
  int id = 0;
  for (QToolButton* b : {sb3TextAlignLeft, sb3TextAlignCenter, sb3TextAlignRight}) {
    b->setIcon(AlignIcon(id));
    AlignGroup->addButton(b, id++);
    styleRow->addWidget(b);
  }
  v->addLayout(styleRow);

  GB3Effects = new QGroupBox(QStringLiteral(" Эффект "), this);
  GB3Effects->setObjectName(QStringLiteral("GB3Effects"));
  auto* eg = new QGridLayout(GB3Effects);
  RG3FontEffects = new QButtonGroup(this);
  rb3EffectNone = new QRadioButton(QStringLiteral("Нет"), GB3Effects);
  rb3EffectShadow = new QRadioButton(QStringLiteral("Тень"), GB3Effects);
  rb3EffectGlow = new QRadioButton(QStringLiteral("Свечение"), GB3Effects);
  // Ids are the effect constants, so checkedId gives the effect directly.
  RG3FontEffects->addButton(rb3EffectNone, efNone);
  RG3FontEffects->addButton(rb3EffectShadow, efShadow);
  RG3FontEffects->addButton(rb3EffectGlow, efGlow);
  auto* radios = new QHBoxLayout;
  for (QRadioButton* r : {rb3EffectNone, rb3EffectShadow, rb3EffectGlow}) radios->addWidget(r);
  radios->addStretch(1);
  eg->addLayout(radios, 0, 0, 1, 4);
  ColorCB3Effect = new TColorComboBox(GB3Effects);
  ColorCB3Effect->setObjectName(QStringLiteral("ColorCB3Effect"));
  SB3ColorEffect = new QToolButton(GB3Effects);
  SB3ColorEffect->setObjectName(QStringLiteral("SB3ColorEffect"));
  SB3ColorEffect->setText(QStringLiteral("…"));
  SB3ColorEffect->setToolTip(QStringLiteral("Выбор нестандартного цвета"));
  eg->addWidget(ColorCB3Effect, 1, 0, 1, 3);
  eg->addWidget(SB3ColorEffect, 1, 3);
  lbl3DistEffect = new QLabel(QStringLiteral("Дистанция"), GB3Effects);
  SE3DistEffect = new QSpinBox(GB3Effects);
  SE3DistEffect->setObjectName(QStringLiteral("SE3DistEffect"));
  // The effect distance may be negative as well as positive.
  SE3DistEffect->setRange(-50, 50);
  SE3DistEffect->setValue(5);
  CB3BlurShadow = new QCheckBox(QStringLiteral("Размыть"), GB3Effects);
  CB3BlurShadow->setObjectName(QStringLiteral("CB3BlurShadow"));
  eg->addWidget(lbl3DistEffect, 2, 0);
  eg->addWidget(SE3DistEffect, 2, 1);
  eg->addWidget(CB3BlurShadow, 2, 2, 1, 2);
  eg->setColumnStretch(2, 1);
  v->addWidget(GB3Effects);

  GB3TextPlace = new QGroupBox(QStringLiteral(" Положение подписи "), this);
  GB3TextPlace->setObjectName(QStringLiteral("GB3TextPlace"));
  auto* pg = new QGridLayout(GB3TextPlace);
  SB3TextMoveLeft = ArrowButton(Qt::LeftArrow, GB3TextPlace);
  SB3TextMoveUp = ArrowButton(Qt::UpArrow, GB3TextPlace);
  SB3TextMoveDown = ArrowButton(Qt::DownArrow, GB3TextPlace);
  SB3TextMoveRight = ArrowButton(Qt::RightArrow, GB3TextPlace);
  SB3TextMoveLeft->setObjectName(QStringLiteral("SB3TextMoveLeft"));
  SB3TextMoveUp->setObjectName(QStringLiteral("SB3TextMoveUp"));
  SB3TextMoveDown->setObjectName(QStringLiteral("SB3TextMoveDown"));
  SB3TextMoveRight->setObjectName(QStringLiteral("SB3TextMoveRight"));
  auto* cross = new QGridLayout;
  cross->setSpacing(1);
  cross->addWidget(SB3TextMoveUp, 0, 1);
  cross->addWidget(SB3TextMoveLeft, 1, 0);
  cross->addWidget(SB3TextMoveRight, 1, 2);
  cross->addWidget(SB3TextMoveDown, 2, 1);
  pg->addLayout(cross, 0, 0, 3, 1);
  SE3TextMovingStep = new QSpinBox(GB3TextPlace);
  SE3TextMovingStep->setObjectName(QStringLiteral("SE3TextMovingStep"));
  SE3TextMovingStep->setRange(1, 50);
  SE3TextMovingStep->setValue(3);
  // Angle and arc are plain text fields; ApplyBoundedEdit parses and limits them on every change.
  E3TextAngle = new QLineEdit(QStringLiteral("0"), GB3TextPlace);
  E3TextAngle->setObjectName(QStringLiteral("E3TextAngle"));
  E3TextArc = new QLineEdit(QStringLiteral("0"), GB3TextPlace);
  E3TextArc->setObjectName(QStringLiteral("E3TextArc"));
  for (QLineEdit* e : {E3TextAngle, E3TextArc}) e->setMaximumWidth(56);
  CE3TextAngleButton = new QToolButton(GB3TextPlace);
  CE3TextAngleButton->setObjectName(QStringLiteral("CE3TextAngleButton"));
  CE3TextArcButton = new QToolButton(GB3TextPlace);
  CE3TextArcButton->setObjectName(QStringLiteral("CE3TextArcButton"));
  for (QToolButton* b : {CE3TextAngleButton, CE3TextArcButton}) {
    b->setArrowType(Qt::DownArrow);
    b->setMinimumSize(20, 22);
  }
  pg->addWidget(new QLabel(QStringLiteral("Шаг"), GB3TextPlace), 0, 1);
  pg->addWidget(SE3TextMovingStep, 0, 2, 1, 2);
  pg->addWidget(new QLabel(QStringLiteral("Угол"), GB3TextPlace), 1, 1);
  pg->addWidget(E3TextAngle, 1, 2);
  pg->addWidget(CE3TextAngleButton, 1, 3);
  pg->addWidget(new QLabel(QStringLiteral("Изгиб"), GB3TextPlace), 2, 1);
  pg->addWidget(E3TextArc, 2, 2);
  pg->addWidget(CE3TextArcButton, 2, 3);
  pg->setColumnStretch(4, 1);
  v->addWidget(GB3TextPlace);

  SB3ColorCorr = new QPushButton(QStringLiteral("Коррекция цвета рамки"), this);
  SB3ColorCorr->setObjectName(QStringLiteral("SB3ColorCorr"));
  v->addWidget(SB3ColorCorr);

  btn3_CloneFrame = new QToolButton(this);
  btn3_CloneFrame->setObjectName(QStringLiteral("btn3_CloneFrame"));
  btn3_CloneFrame->setText(DisplayText(QStringLiteral("Применить параметры \r\nк другим фотографиям")));
  btn3_CloneFrame->setToolButtonStyle(Qt::ToolButtonTextOnly);
  btn3_CloneFrame->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  btn3_CloneFrame->setMinimumHeight(40);
  v->addWidget(btn3_CloneFrame);
  v->addStretch(1);
}

void TCaptionPanel::Connect() {
  IMainShell& shell = fCtx.Shell;
  // Wraps a handler so the slot runs it through the shell's RunCommand instead of calling it
  // directly.
  auto run = [&shell](std::function<void()> f) { return [&shell, f] { shell.RunCommand(f); }; };
  connect(MemoScribe, &QPlainTextEdit::textChanged, this, run([this] { EPhotoNameChange(); }));
  // One handler serves every font and effect control because FontCB3Change rebuilds the whole
  // TEFont from all of them.
  auto fontChange = run([this] { FontCB3Change(); });
  // activated fires only on a user choice, so setting the combo from the person does not trigger a
  // change.
  connect(FontCB3, &QComboBox::activated, this, fontChange);
  connect(SE3FontSize, &QSpinBox::valueChanged, this, fontChange);
  connect(ColorCB3Font, &TColorComboBox::colorChosen, this, fontChange);
  connect(ColorCB3Effect, &TColorComboBox::colorChosen, this, fontChange);
  for (QToolButton* b : {SB3FontBold, SB3FontItalic, SB3FontUL, SB3FontAA}) connect(b, &QToolButton::clicked, this, fontChange);
  connect(AlignGroup, &QButtonGroup::idClicked, this, fontChange);
  connect(SE3DistEffect, &QSpinBox::valueChanged, this, fontChange);
  connect(CB3BlurShadow, &QCheckBox::clicked, this, fontChange);
  connect(SB3FontColor, &QToolButton::clicked, this, run([this] { SB3FontColorClick(); }));
  connect(SB3ColorEffect, &QToolButton::clicked, this, run([this] { SB3ColorEffectClick(); }));
  connect(RG3FontEffects, &QButtonGroup::idClicked, this, run([this] { RG3FontEffectsClick(); }));
  connect(SB3TextMoveLeft, &QToolButton::clicked, this, run([this] { SB3TextMoveLeftClick(-1, 0); }));
  connect(SB3TextMoveRight, &QToolButton::clicked, this, run([this] { SB3TextMoveLeftClick(1, 0); }));
  connect(SB3TextMoveUp, &QToolButton::clicked, this, run([this] { SB3TextMoveLeftClick(0, -1); }));
  connect(SB3TextMoveDown, &QToolButton::clicked, this, run([this] { SB3TextMoveLeftClick(0, 1); }));
  connect(E3TextAngle, &QLineEdit::textChanged, this, run([this] { CE3TextAngleChange(); }));
  connect(E3TextArc, &QLineEdit::textChanged, this, run([this] { CE3TextArcChange(); }));
  // The program's whole-number fields: key filter, Ctrl with the mouse.
  MakeValueEdit(E3TextAngle, run([this] { CE3TextAngleChange(); }));
  // The arc field gets the same key and mouse handling as the angle field.
  MakeValueEdit(E3TextArc, run([this] { CE3TextArcChange(); }));
  connect(CE3TextAngleButton, &QToolButton::clicked, this, run([this] { CE3TextAngleButtonClick(); }));
  connect(CE3TextArcButton, &QToolButton::clicked, this, run([this] { CE3TextArcButtonClick(); }));
  connect(SB3ColorCorr, &QPushButton::clicked, this, run([this] { SB3ColorCorrClick(); }));
  connect(btn3_CloneFrame, &QToolButton::clicked, this, run([this] { SB3CloneFrameCoord1Click(); }));
}

void TCaptionPanel::FillFontList() { FillFontFamilies(FontCB3); }

void TCaptionPanel::Clear() {
  // Without the blocker, clearing would fire EPhotoNameChange and store an empty caption into the
  // selected person.
  const QSignalBlocker block(MemoScribe);
  MemoScribe->clear();
}

// ---- Filling from the person ----

void TCaptionPanel::ShowCaption(const TalbPerson* p) {
  const QSignalBlocker block(MemoScribe);
  // Scribe's lines are joined with '\n'; EPhotoNameChange splits them back the same way.
  if (p)
    MemoScribe->setPlainText(p->Scribe.join(u'\n'));
  else
    MemoScribe->clear();
}

void TCaptionPanel::ShowEffect(int effect, bool loadValues, const TalbPerson& p) {
  // Shadow shows colour, distance and blur; glow shows only the colour; none hides all five
  // controls.
  const bool shadow = effect == efShadow, glow = effect == efGlow;
  ColorCB3Effect->setVisible(shadow || glow);
  SB3ColorEffect->setVisible(shadow || glow);
  SE3DistEffect->setVisible(shadow);
  CB3BlurShadow->setVisible(shadow);
  lbl3DistEffect->setVisible(shadow);
  // With loadValues false only visibility changes. For glow the distance and blur are still loaded
  // into the hidden controls, so FontCB3Change writes them back to GlowDist and GlowBlur
  // unchanged.
  if (!loadValues) return;
  const TEFont& f = p.EFont;
  if (shadow) {
    ColorCB3Effect->SetColor(f.ShadColor);
    SE3DistEffect->setValue(f.ShadDist);
    CB3BlurShadow->setChecked(f.ShadBlur);
  } else if (glow) {
    ColorCB3Effect->SetColor(f.GlowColor);
    SE3DistEffect->setValue(f.GlowDist);
    CB3BlurShadow->setChecked(f.GlowBlur);
  }
}

void TCaptionPanel::FillFontPanel_Tab3() {
  const TalbPerson* p = fTab.SelectedPerson();
  // Nothing to fill without a selected person; the controls keep their previous values.
  if (!p) return;
  // FontCB3Change, RG3FontEffectsClick and ApplyBoundedEdit return at once while PanelFilling is
  // set, and the blockers stop the setters below from emitting at all.
  TFlagGuard filling(fCtx.PanelFilling);
  const QSignalBlocker b1(FontCB3), b2(SE3FontSize), b3(ColorCB3Font), b4(SB3FontBold), b5(SB3FontItalic),
      b6(SB3FontUL), b7(SB3FontAA), b8(AlignGroup), b9(RG3FontEffects), b10(ColorCB3Effect), b11(SE3DistEffect),
      b12(CB3BlurShadow), b13(E3TextAngle), b14(E3TextArc);
  const TEFont& f = p->EFont;
  ShowFontName(FontCB3, f.Name);
  // The spin box holds whole millimetres only; FontCB3Change keeps a fractional size as long as
  // this rounded value is not changed.
  SE3FontSize->setValue(Round(f.Size));
  ColorCB3Font->SetColor(f.Color);
  SB3FontBold->setChecked(f.Bold);
  SB3FontItalic->setChecked(f.Italic);
  SB3FontUL->setChecked(f.UnderLine);
  SB3FontAA->setChecked(f.AntiAliasing);
  // A TextAlign with no matching button leaves the previously checked one checked.
  if (QAbstractButton* b = AlignGroup->button(int(f.TextAlign))) b->setChecked(true);
  E3TextAngle->setText(QString::number(p->TextAngle));
  E3TextArc->setText(QString::number(p->TextArc));
  // A font with both flags set is shown as shadow.
  const int effect = f.Shadow ? efShadow : (f.Glow ? efGlow : efNone);
  RG3FontEffects->button(effect)->setChecked(true);
  ShowEffect(effect, true, *p);
}

// ---- Handlers ----

void TCaptionPanel::CaptionChanged(int index) {
  // Records a caption change for person index in the project's change list and marks the project
  // changed.
  CurrentProject->ChangesList().AddEvent(index, ggPhoto, csSign);
  CurrentProject->SetChanged(true);
}

void TCaptionPanel::EPhotoNameChange() {
  // Text set while the framing view loads is not a user edit and must not be stored.
  if (fCtx.FramingViewLoading) return;
  TalbPerson* p = fTab.SelectedPerson();
  if (!p) return;
  const int i = fTab.SelectedPersonIndex();
  // Lines as a memo holds them: a final line break starts no line of its own.
  QString text = MemoScribe->toPlainText();
  // For "Ivanov\nIvan\n" the chop gives two lines, not a third empty one; an empty memo gives an
  // empty list instead of one empty line.
  if (text.endsWith(u'\n')) text.chop(1);
  p->Scribe = text.isEmpty() ? QStringList() : text.split(u'\n');
  // Both trees show the caption as the node's text, so both nodes are refreshed after Scribe
  // changes.
  for (TPersonTreeView* tv : {fCtx.Trees.tv3_Files, fCtx.Trees.tv1_Files})
    if (QTreeWidgetItem* node = fCtx.Trees.NodeOfPerson(tv, i)) node->setText(0, p->Caption());
  CaptionChanged(i);
  fTab.DrawCaptionLayer();
}

void TCaptionPanel::FontCB3Change() {
  if (fCtx.PanelFilling) return;
  TalbPerson* p = fTab.SelectedPerson();
  if (!p) return;
  // Works on a copy so the final comparison can tell whether anything changed; an unchanged font
  // records no change and does no redraw.
  TEFont f = p->EFont;
  const int align = AlignGroup->checkedId();
  // checkedId is -1 when no alignment button is checked; the stored alignment then stays.
  if (align >= 0 && align != int(f.TextAlign)) f.TextAlign = static_cast<TTextAlign>(align);
  // Without an entry (a font this system lacks) the name stays.
  if (FontCB3->currentIndex() >= 0 && FontCB3->currentText() != f.Name) f.Name = FontCB3->currentText();
  // The size shows whole millimetres; a stored 3.5 stays until the user sets another.
  if (SE3FontSize->value() != Round(f.Size)) f.Size = SE3FontSize->value();
  if (ColorCB3Font->Color() != f.Color) f.Color = ColorCB3Font->Color();
  f.Bold = SB3FontBold->isChecked();
  f.Italic = SB3FontItalic->isChecked();
  f.UnderLine = SB3FontUL->isChecked();
  f.AntiAliasing = SB3FontAA->isChecked();
  // The effect controls belong to whichever effect is on, so their values go into the shadow or
  // glow fields accordingly.
  if (f.Shadow) {
    f.ShadColor = ColorCB3Effect->Color();
    f.ShadDist = SE3DistEffect->value();
    f.ShadBlur = CB3BlurShadow->isChecked();
  }
  if (f.Glow) {
    f.GlowColor = ColorCB3Effect->Color();
    f.GlowDist = SE3DistEffect->value();
    f.GlowBlur = CB3BlurShadow->isChecked();
  }
  if (f == p->EFont) return;
  p->EFont = f;
  CaptionChanged(fTab.SelectedPersonIndex());
  fTab.DrawCaptionLayer();
}

bool TCaptionPanel::ChooseColor(TColor start, TColor& chosen) {
  // TColor is converted to a 32-bit colour for the dialog and back on return.
  QColorDialog dlg(QColor::fromRgb(WinColorToColor32(start)), fCtx.Shell.Window());
  dlg.setObjectName(QStringLiteral("ColorDialog1"));
  dlg.setOption(QColorDialog::DontUseNativeDialog);
  // On cancel the function returns false and leaves `chosen` untouched.
  if (fCtx.Shell.RunModal(&dlg) != QDialog::Accepted) return false;
  // Falls back to the dialog's current colour when no colour was selected.
  const QColor c = dlg.selectedColor().isValid() ? dlg.selectedColor() : dlg.currentColor();
  chosen = Color32ToWinColor(c.rgb());
  return true;
}

void TCaptionPanel::SB3FontColorClick() {
  TColor c = 0;
  if (!fTab.SelectedPerson() || !ChooseColor(ColorCB3Font->Color(), c)) return;
  // The chosen colour goes into the combo first because FontCB3Change reads the colour from there.
  ColorCB3Font->SetColor(c);
  FontCB3Change();
}

void TCaptionPanel::SB3ColorEffectClick() {
  TColor c = 0;
  if (!fTab.SelectedPerson() || !ChooseColor(ColorCB3Effect->Color(), c)) return;
  ColorCB3Effect->SetColor(c);
  FontCB3Change();
}

// Switching the effect stores the new flags, then loads the new effect's saved colour, distance
// and blur into the controls.
void TCaptionPanel::RG3FontEffectsClick() {
  if (fCtx.PanelFilling) return;
  TalbPerson* p = fTab.SelectedPerson();
  if (!p) return;
  {
    // The flag and blockers keep the loading of effect values from running FontCB3Change, which
    // would copy the old effect's controls into the new one.
    TFlagGuard filling(fCtx.PanelFilling);
    const QSignalBlocker b1(ColorCB3Effect), b2(SE3DistEffect), b3(CB3BlurShadow);
    const int effect = RG3FontEffects->checkedId();
    TEFont f = p->EFont;
    f.Shadow = effect == efShadow;
    f.Glow = effect == efGlow;
    p->EFont = f;
    ShowEffect(effect, effect != efNone, *p);
  }
  // The change is recorded each time this runs, whether or not the effect differs from before.
  CaptionChanged(fTab.SelectedPersonIndex());
  fTab.DrawCaptionLayer();
}

void TCaptionPanel::SB3TextMoveLeftClick(int dx, int dy) {
  TalbPerson* p = fTab.SelectedPerson();
  if (!p || !fTab.CaptionLayer()) return;
  // The step is in hundredths: a step of 3 moves the caption centre by 0.03 per click, so Left
  // subtracts 0.03 from TextCenterX.
  const double s = SE3TextMovingStep->value() / 100.0;
  p->TextCenterX += dx * s;
  p->TextCenterY += dy * s;
  // Only the position changes, so the layer is placed again rather than redrawn.
  fTab.PlaceCaptionLayer();
  CaptionChanged(fTab.SelectedPersonIndex());
}

void TCaptionPanel::ApplyBoundedEdit(QLineEdit* edit, int limit, bool angle) {
  if (fCtx.PanelFilling) return;
  TalbPerson* p = fTab.SelectedPerson();
  if (!p) return;
  // limit is 180 for the angle and 100 for the arc.
  const TBoundedValue v = ParseBoundedValue(edit->text(), limit);
  if (v.clamped) {
    // The corrected text is written back under a blocker so it does not re-enter this handler.
    const QSignalBlocker block(edit);
    edit->setText(QString::number(v.value));
  }
  int& field = angle ? p->TextAngle : p->TextArc;
  if (v.valid) field = v.value;  // other text keeps the present value
  // The change is recorded and the caption redrawn even when the text did not parse.
  CaptionChanged(fTab.SelectedPersonIndex());
  fTab.DrawCaptionLayer();
}

void TCaptionPanel::CE3TextAngleChange() { ApplyBoundedEdit(E3TextAngle, 180, true); }

void TCaptionPanel::CE3TextArcChange() { ApplyBoundedEdit(E3TextArc, 100, false); }

void TCaptionPanel::OpenSlider(QLineEdit* edit, int limit, const std::function<void()>& change) {
  // Does nothing without the shared slider window or without a selected person.
  if (!FormTrack || !fTab.SelectedPerson()) return;
  constexpr int kWidth = 140;
  // The slider spans -limit..limit, so the angle slider runs -180..180; it stays closed if
  // OpenForEdit declines.
  if (!FormTrack->OpenForEdit(edit, -limit, limit, 0, change, kWidth)) return;
  // Under the field, 70 pixels to its left, but not past the window's right edge.
  const QPoint below = edit->mapToGlobal(QPoint(0, edit->height()));
  const QWidget* window = fCtx.Shell.Window();
  const int right = window->mapToGlobal(QPoint(window->width(), 0)).x();
  // Example: field at global x 900, window right edge 1000, slider width 140: min(830, 860) = 830.
  // A field at 950 gives min(880, 860) = 860.
  FormTrack->move(std::min(below.x() - 70, right - FormTrack->width()), below.y());
}

void TCaptionPanel::CE3TextAngleButtonClick() {
  // Slider moves reach the same handler as typing, through RunCommand.
  OpenSlider(E3TextAngle, 180, [this] { fCtx.Shell.RunCommand([this] { CE3TextAngleChange(); }); });
}

void TCaptionPanel::CE3TextArcButtonClick() {
  OpenSlider(E3TextArc, 100, [this] { fCtx.Shell.RunCommand([this] { CE3TextArcChange(); }); });
}

// ---- The frame's colour ----

void TCaptionPanel::SB3ColorCorrClick() {
  TalbPerson* p = fTab.SelectedPerson();
  if (!p) return;
  const int i = fTab.SelectedPersonIndex();
  TFormFrmColor dlg(fCtx.Shell.Window());
  // The frame the person shows, read whole.
  TAlboFrame frame;
  // Reads the frame file the person shows; a missing path, an unreadable file or a frame the
  // dialog rejects ends the command with no message.
  const QString path = AdditionFilePath(fTab.ShownFrameName(*p));
  if (path.isEmpty() || !frame.ReadFromFile(path) || !dlg.SetFrame(frame)) return;
  dlg.SetCorrections(p->RCorr(), p->GCorr(), p->BCorr(), p->Bright());
  if (fCtx.Shell.RunModal(&dlg) != QDialog::Accepted) return;
  const int r = dlg.GaugeBarR->value(), g = dlg.GaugeBarG->value(), b = dlg.GaugeBarB->value();
  const int bright = dlg.GaugeBarBright->value();
  // Accepting with all four values unchanged records nothing.
  if (r == p->RCorr() && g == p->GCorr() && b == p->BCorr() && bright == p->Bright()) return;
  CurrentProject->SetChanged(true);
  // Recorded with csAll rather than csSign as the caption handlers do.
  CurrentProject->ChangesList().AddEvent(i, ggPhoto, csAll);
  p->SetRGBBright(r, g, b, bright);
  // Refreshes the framing view for the selected person so the corrected frame is shown.
  fTab.tv3_FilesClick();
}

// ---- Copying settings to the other portraits ----

void TCaptionPanel::SB3CloneFrameCoord1Click() {
  // The source of the copied settings is the current photo; no project or no current photo means
  // nothing to copy.
  if (!CurrentProject || fCtx.CurPhotoIndex < 0) return;
  TalbProject& prj = *CurrentProject;
  const int source = fCtx.CurPhotoIndex;
  if (!prj.FileList().Valid(source)) return;
  TFormClonePars dlg(fCtx.Shell.Window());
  // The choice dialog opens under the button that started it.
  dlg.PlaceUnder(btn3_CloneFrame);
  if (fCtx.Shell.RunModal(&dlg) != QDialog::Accepted) return;
  const TCloneChoice choice = dlg.Choice();

  QElapsedTimer timer;
  timer.start();
  // Shows the elapsed time in the status bar; called on each progress step and once at the end.
  auto status = [this, &timer] { fCtx.Shell.ShowStatus(DurationStatus(timer.elapsed())); };
  bool sourceHeadFound = false;
  {
    TProgressCloser closeProgress;
    ShowProgressForm(QStringLiteral("Пакетная обработка"), QStringLiteral("Копирование настроек"), false, 100, 1);
    fCtx.Shell.DrawGauge(0);
    {
      TBusyCursor busy;
      TCloneHooks hooks;
      hooks.AskDetect = [](const QString& q) {
        // Yes or No question with No as the default.
        return Ui().MessageBox(q, MsgAttention, mbYes | mbNo, TMsgIcon::Question, mbNo) == mbYes;
      };
      hooks.DetectHead = [this, source, &prj](int i, TFloatRect& head) {
        // The source's head is found on the bitmap already shown, so it is not loaded again.
        if (i == source) {
          // The photo the view shows.
          return DetectFace(fTab.ViewPhotoBitmap(), head, false, fCtx.LuxandInit);
        }
        TalbPerson* t = prj.FileList().Get(i);
        TBitmap32 photo;
        QSize size;
        const double longer = FramingPhotoSize(*t, size) ? std::max(size.width(), size.height()) : 0;
        // Loads the photo just large enough that its longer side is at least 2 × kHeadSearchSide
        // pixels; a photo already smaller than that, or with unknown size, loads at full scale.
        const double minScale = longer > 0 ? std::min(1.0, 2.0 * kHeadSearchSide / longer) : 1.0;
        double sx = 1, sy = 1;
        try {
          if (!t->GetBitmapAtLeast(photo, minScale, sx, sy)) return false;
        } catch (const std::exception&) {
          return false;
        }
        return DetectFace(photo, head, false, fCtx.LuxandInit);
      };
      hooks.PhotoSize = [&prj](int i, int& w, int& h) {
        TalbPerson* t = prj.FileList().Get(i);
        if (!t) return false;
        QSize size;
        // Stored dimensions are used as they stand; only unknown ones are looked up.
        if (t->BitmapWidth <= 0 || t->BitmapHeight <= 0) {
          if (FramingPhotoSize(*t, size)) {
            w = size.width();
            h = size.height();
            return true;
          }
          TBitmap32 photo;
          double sx = 1, sy = 1;
          try {
            // An eighth-size load; the dimensions are then read from BitmapWidth and BitmapHeight,
            // and the hook succeeds only if both are positive.
            t->GetBitmapAtLeast(photo, 0.125, sx, sy);
          } catch (const std::exception&) {
            return false;
          }
        }
        w = t->BitmapWidth;
        h = t->BitmapHeight;
        return w > 0 && h > 0;
      };
      hooks.Progress = [this, &status](int percent) {
        fCtx.Shell.DrawGauge(percent);
        status();
      };
      sourceHeadFound = CloneSettings(prj, source, choice, hooks).SourceHeadFound;
      status();
    }
    SetProgressText(QStringLiteral("Обработка завершена."));
    // A run shorter than a second pauses 600 ms on the finished message; events are processed
    // meanwhile, but user input is excluded.
    if (timer.elapsed() < 1000) {
      // Long enough for the message to be read.
      QElapsedTimer wait;
      wait.start();
      while (wait.elapsed() < 600) QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 50);
    }
    // Copying can change every person, so the state icons of the tree are set again and the tree
    // repainted.
    fCtx.Trees.SetTreeStateIcons();
    fCtx.Trees.tv3_Files->viewport()->update();
  }
  // Clears the gauge once the progress block has ended.
  fCtx.Shell.DrawGauge(0);
  // A source framed from its head shows the frame where its new head puts it.
  if (sourceHeadFound) fTab.tv3_FilesClick();
}
