/*
 * Builds the three-tab page for the chosen layer's words and style and the photo caption's bend,
 * angle and position, and turns each edit into a change of that item. Every connected signal runs
 * its handler through the shell's RunCommand. Handlers find the item from the tab's chosen layer:
 * a text's index is the layer minus the graphic count, and a person's is the layer minus graphics
 * and texts. After writing, a handler queues an event in the project's ChangesList, marks the
 * project changed and calls the tab's MakeEditView, which draws only what was queued. FillFrom and
 * SetLines write the controls with their signals blocked, so filling never reaches the handlers.
 */
#include "mainwindow/tabs/layout/text_props_panel.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "core/base/numeric.h"
#include "core/document/project.h"
#include "mainwindow/guards.h"
#include "mainwindow/main_context.h"
#include "widgets/color_combo.h"
#include "widgets/font_list.h"
#include "mainwindow/tabs/layout/layer_list.h"
#include "mainwindow/tabs/layout/layer_props_panel.h"
#include "mainwindow/tabs/layout/layout_geometry.h"
#include "mainwindow/tabs/layout/layout_icons.h"
#include "mainwindow/tabs/layout_tab.h"
#include "widgets/form_track.h"
#include "widgets/value_edit.h"

namespace {
// The distance one arrow click moves the caption centre, in the units of TextCenterX/Y. Three
// clicks to the right add 0.09 to x.
constexpr double kCaptionStep = 0.03;

// A checkable 26×24 tool button with a text face and a tooltip. The alignment buttons replace
// their text with glyphs afterwards.
QToolButton* Toggle(QWidget* parent, const QString& text, const QString& hint) {
  auto* b = new QToolButton(parent);
  b->setText(text);
  b->setToolTip(hint);
  b->setCheckable(true);
  b->setFixedSize(26, 24);
  return b;
}
}  // namespace

// The tabs are built in order ("Текст ", "Параметры надписи", "Эффект"), and the handlers are
// connected only after every control exists, because the lambdas read several controls.
TTextPropsPanel::TTextPropsPanel(TMainContext& ctx, TLayoutTab& tab, QWidget* parent)
    : QObject(parent), fCtx(ctx), fTab(tab) {
  Page = new QWidget(parent);
  auto* outer = new QVBoxLayout(Page);
  outer->setContentsMargins(0, 0, 0, 0);
  Tabs = new QTabWidget(Page);
  outer->addWidget(Tabs);

  // "Текст ".
  auto* text = new QWidget(Tabs);
  auto* tv = new QVBoxLayout(text);
  tv->setContentsMargins(4, 4, 4, 4);
  M5Scribe = new QPlainTextEdit(text);
  M5Scribe->setObjectName(QStringLiteral("M5Scribe"));
  M5Scribe->setToolTip(QStringLiteral("Подпись под виньеткой"));
  M5Scribe->setLineWrapMode(QPlainTextEdit::NoWrap);
  M5Scribe->setEnabled(false);
  tv->addWidget(M5Scribe, 1);
  auto* row1 = new QHBoxLayout;
  sb5TextAlignLeft = Toggle(text, QStringLiteral("≡"), QStringLiteral("По левому краю"));
  sb5TextAlignCenter = Toggle(text, QStringLiteral("≡"), QStringLiteral("По центру"));
  sb5TextAlignRight = Toggle(text, QStringLiteral("≡"), QStringLiteral("По правому краю"));
  sb5TextAlignLeft->setText(QStringLiteral("◧"));
  sb5TextAlignCenter->setText(QStringLiteral("▣"));
  sb5TextAlignRight->setText(QStringLiteral("◨"));
  // The group's ids 0, 1 and 2 double as TTextAlign values. FontCBChange casts checkedId to
  // TTextAlign, and FillFrom clamps back into 0..2. The group is exclusive and one button is
  // checked at once, so exactly one alignment always shows.
  AlignGroup = new QButtonGroup(this);
  AlignGroup->setExclusive(true);
  AlignGroup->addButton(sb5TextAlignLeft, 0);
  AlignGroup->addButton(sb5TextAlignCenter, 1);
  AlignGroup->addButton(sb5TextAlignRight, 2);
  sb5TextAlignLeft->setChecked(true);
  SBFontBold = Toggle(text, QStringLiteral("Ж"), QStringLiteral("Жирный"));
  SBFontItalic = Toggle(text, QStringLiteral("К"), QStringLiteral("Курсив"));
  SBFontUL = Toggle(text, QStringLiteral("Ч"), QStringLiteral("Подчеркнутый"));
  SBFontAA = Toggle(text, QStringLiteral("Сглаж"), QStringLiteral("Сглаживание"));
  // The anti-aliasing toggle is hidden but still wired: FontCBChange reads it into AntiAliasing,
  // and FillFrom sets it.
  SBFontAA->setVisible(false);
  {
    // One QFont copy is changed step by step. Each attribute is reset before the next is set, so
    // the italic button is not also bold and the underline button is neither.
    QFont f = SBFontBold->font();
    f.setBold(true);
    SBFontBold->setFont(f);
    f.setBold(false);
    f.setItalic(true);
    SBFontItalic->setFont(f);
    f.setItalic(false);
    f.setUnderline(true);
    SBFontUL->setFont(f);
  }
  for (QToolButton* b : {sb5TextAlignLeft, sb5TextAlignCenter, sb5TextAlignRight}) row1->addWidget(b);
  row1->addSpacing(6);
  for (QToolButton* b : {SBFontBold, SBFontItalic, SBFontUL, SBFontAA}) row1->addWidget(b);
  row1->addStretch(1);
  tv->addLayout(row1);
  auto* row2 = new QHBoxLayout;
  FontCB = new QComboBox(text);
  FillFontFamilies(FontCB);
  FontCB->setMinimumContentsLength(12);
  SEFontSize = new QSpinBox(text);
  // Sizes are whole millimetres from 1 to 500. FillFrom rounds a fractional style size into this
  // field.
  SEFontSize->setRange(1, 500);
  SEFontSize->setToolTip(QStringLiteral("Размер текста в миллиметрах"));
  row2->addWidget(FontCB, 1);
  row2->addWidget(SEFontSize);
  tv->addLayout(row2);
  auto* row3 = new QHBoxLayout;
  ColorCBFont = new TColorComboBox(text);
  SBFontColor = new QToolButton(text);
  SBFontColor->setIcon(LayoutIcon(TLayoutIcon::PickColor));
  SBFontColor->setToolTip(QStringLiteral("Выбор нестандартного цвета"));
  SBFontColor->setAutoRaise(true);
  row3->addWidget(ColorCBFont, 1);
  row3->addWidget(SBFontColor);
  tv->addLayout(row3);
  Tabs->addTab(text, QStringLiteral("Текст "));

  // "Параметры надписи".
  auto* pars = new QWidget(Tabs);
  auto* pv = new QVBoxLayout(pars);
  pv->setContentsMargins(4, 4, 4, 4);
  auto* arcRow = new QHBoxLayout;
  edt5TextArc = new QLineEdit(pars);
  edt5TextArc->setFixedWidth(48);
  sb5TextArc = new QToolButton(pars);
  sb5TextArc->setIcon(LayoutIcon(TLayoutIcon::Slider));
  sb5TextArc->setAutoRaise(true);
  arcRow->addWidget(new QLabel(QStringLiteral("Изгиб:"), pars));
  arcRow->addWidget(edt5TextArc);
  arcRow->addWidget(sb5TextArc);
  arcRow->addStretch(1);
  pv->addLayout(arcRow);
  pnlTextProps = new QWidget(pars);
  auto* pp = new QGridLayout(pnlTextProps);
  pp->setContentsMargins(0, 4, 0, 0);
  // The arrows and the angle controls are parented to pnlTextProps, so showing or hiding that one
  // panel covers all the photo-only caption controls.
  auto arrow = [this](TLayoutIcon icon, const QString& hint) {
    auto* b = new QToolButton(pnlTextProps);
    b->setIcon(LayoutIcon(icon));
    b->setAutoRaise(true);
    b->setToolTip(hint);
    return b;
  };
  sbO2A_MoveLeft = arrow(TLayoutIcon::ArrowLeft, QStringLiteral("Сдвинуть подпись влево"));
  sbO2A_MoveDown = arrow(TLayoutIcon::ArrowDown, QStringLiteral("Сдвинуть подпись вниз"));
  sbO2A_MoveRight = arrow(TLayoutIcon::ArrowRight, QStringLiteral("Сдвинуть подпись вправо"));
  sbO2A_MoveUp = arrow(TLayoutIcon::ArrowUp, QStringLiteral("Сдвинуть подпись вверх"));
  // Grid rows: 0 is the label across four columns, 1 is the four arrows, 2 is the angle. Column 4
  // takes the spare width so the buttons stay packed left.
  pp->addWidget(new QLabel(QStringLiteral("Положение подписи:"), pnlTextProps), 0, 0, 1, 4);
  pp->addWidget(sbO2A_MoveLeft, 1, 0);
  pp->addWidget(sbO2A_MoveDown, 1, 1);
  pp->addWidget(sbO2A_MoveRight, 1, 2);
  pp->addWidget(sbO2A_MoveUp, 1, 3);
  edt5TextAngle = new QLineEdit(pnlTextProps);
  edt5TextAngle->setFixedWidth(48);
  btnTextAngle = new QToolButton(pnlTextProps);
  btnTextAngle->setIcon(LayoutIcon(TLayoutIcon::Slider));
  btnTextAngle->setAutoRaise(true);
  pp->addWidget(new QLabel(QStringLiteral("Поворот:"), pnlTextProps), 2, 0, 1, 2);
  pp->addWidget(edt5TextAngle, 2, 2);
  pp->addWidget(btnTextAngle, 2, 3);
  pp->setColumnStretch(4, 1);
  pv->addWidget(pnlTextProps);
  pv->addStretch(1);
  Tabs->addTab(pars, QStringLiteral("Параметры надписи"));

  // "Эффект".
  auto* effects = new QWidget(Tabs);
  auto* ev = new QVBoxLayout(effects);
  ev->setContentsMargins(4, 4, 4, 4);
  RGFontEffects = new QButtonGroup(this);
  // The radio ids 0, 1 and 2 are the effect codes that ShowEffectControls, FillFrom and
  // RGFontEffectsClick use.
  const QString names[] = {QStringLiteral("Нет"), QStringLiteral("Тень"), QStringLiteral("Свечение")};
  auto* radios = new QHBoxLayout;
  for (int i = 0; i < 3; ++i) {
    auto* r = new QRadioButton(names[i], effects);
    RGFontEffects->addButton(r, i);
    radios->addWidget(r);
  }
  radios->addStretch(1);
  ev->addLayout(radios);
  auto* effRow = new QHBoxLayout;
  ColorCBEffect = new TColorComboBox(effects);
  SBColorEffect = new QToolButton(effects);
  SBColorEffect->setIcon(LayoutIcon(TLayoutIcon::PickColor));
  SBColorEffect->setAutoRaise(true);
  effRow->addWidget(ColorCBEffect, 1);
  effRow->addWidget(SBColorEffect);
  ev->addLayout(effRow);
  auto* distRow = new QHBoxLayout;
  CBBlurShadow = new QCheckBox(QStringLiteral("Размыть"), effects);
  LblDistEffect = new QLabel(QStringLiteral("Смещение:"), effects);
  SEDistEffect = new QSpinBox(effects);
  SEDistEffect->setRange(0, 100);
  // The offset shown before any style has been filled.
  SEDistEffect->setValue(5);
  distRow->addWidget(CBBlurShadow);
  distRow->addStretch(1);
  distRow->addWidget(LblDistEffect);
  distRow->addWidget(SEDistEffect);
  ev->addLayout(distRow);
  ev->addStretch(1);
  Tabs->addTab(effects, QStringLiteral("Эффект"));
  // The panel starts on "no effect", with the effect colour and the offset controls hidden.
  RGFontEffects->button(0)->setChecked(true);
  ShowEffectControls(0);

  IMainShell& shell = fCtx.Shell;
  // Wraps a handler into a slot that runs it as a shell command. The shell is captured by
  // reference, so it must outlive these connections.
  auto run = [&shell](std::function<void()> f) { return [&shell, f] { shell.RunCommand(f); }; };
  // A single slot for every style control. FontCBChange reads all controls and commits only the
  // fields that differ, so it does not matter which control fired.
  const auto styleChange = run([this] { FontCBChange(); });
  connect(FontCB, &QComboBox::activated, this, styleChange);
  connect(SEFontSize, &QSpinBox::valueChanged, this, styleChange);
  connect(ColorCBFont, &TColorComboBox::colorChosen, this, styleChange);
  connect(ColorCBEffect, &TColorComboBox::colorChosen, this, styleChange);
  connect(SEDistEffect, &QSpinBox::valueChanged, this, styleChange);
  connect(CBBlurShadow, &QCheckBox::clicked, this, styleChange);
  // A click has already moved AlignGroup's checked button by the time styleChange reads checkedId.
  for (QToolButton* b :
       {sb5TextAlignLeft, sb5TextAlignCenter, sb5TextAlignRight, SBFontBold, SBFontItalic, SBFontUL, SBFontAA})
    connect(b, &QToolButton::clicked, this, styleChange);
  connect(RGFontEffects, &QButtonGroup::idClicked, this, run([this] { RGFontEffectsClick(); }));
  connect(SBFontColor, &QToolButton::clicked, this, run([this] { SBFontColorClick(); }));
  connect(SBColorEffect, &QToolButton::clicked, this, run([this] { SBColorEffectClick(); }));
  connect(M5Scribe, &QPlainTextEdit::textChanged, this, run([this] { M5ScribeChange(); }));
  // The handler runs on every text change and also through MakeValueEdit's own callback. Each run
  // clamps and normalises the field, and it commits only when the value differs from the item's.
  connect(edt5TextArc, &QLineEdit::textChanged, this, run([this] { edt5TextArcChange(); }));
  connect(edt5TextAngle, &QLineEdit::textChanged, this, run([this] { edt5TextAngleChange(); }));
  MakeValueEdit(edt5TextArc, run([this] { edt5TextArcChange(); }));
  MakeValueEdit(edt5TextAngle, run([this] { edt5TextAngleChange(); }));
  connect(sb5TextArc, &QToolButton::clicked, this, run([this] { sb5TextArcClick(); }));
  connect(btnTextAngle, &QToolButton::clicked, this, run([this] { btnTextAngleClick(); }));
  // One handler serves all four arrows. Each lambda passes its own button, and the handler picks
  // the direction from it.
  connect(sbO2A_MoveLeft, &QToolButton::clicked, this, run([this] { sbO2A_MoveLeftClick(sbO2A_MoveLeft); }));
  connect(sbO2A_MoveRight, &QToolButton::clicked, this, run([this] { sbO2A_MoveLeftClick(sbO2A_MoveRight); }));
  connect(sbO2A_MoveUp, &QToolButton::clicked, this, run([this] { sbO2A_MoveLeftClick(sbO2A_MoveUp); }));
  connect(sbO2A_MoveDown, &QToolButton::clicked, this, run([this] { sbO2A_MoveLeftClick(sbO2A_MoveDown); }));
}

// ---- Filling ----

void TTextPropsPanel::ShowEffectControls(int effect) {
  // Shadow (1) and glow (2) both show the effect colour. Only the shadow shows offset and blur,
  // yet FontCBChange still writes GlowDist and GlowBlur from those hidden controls for a glow.
  ColorCBEffect->setVisible(effect != 0);
  SBColorEffect->setVisible(effect != 0);
  SEDistEffect->setVisible(effect == 1);
  CBBlurShadow->setVisible(effect == 1);
  LblDistEffect->setVisible(effect == 1);
}

// The toggles and the radio group need no blocker: setChecked emits toggled, not clicked or
// idClicked, and only those two signals are connected.
void TTextPropsPanel::FillFrom(const TEFont& f) {
  const QSignalBlocker b1(FontCB), b2(SEFontSize), b3(ColorCBFont), b4(ColorCBEffect), b5(SEDistEffect),
      b6(CBBlurShadow);
  ShowFontName(FontCB, f.Name);
  SEFontSize->setValue(Round(f.Size));
  ColorCBFont->SetColor(f.Color);
  SBFontBold->setChecked(f.Bold);
  SBFontItalic->setChecked(f.Italic);
  SBFontUL->setChecked(f.UnderLine);
  SBFontAA->setChecked(f.AntiAliasing);
  // Clamped because an out-of-range value would give a null button from AlignGroup->button().
  const int align = std::clamp(static_cast<int>(f.TextAlign), 0, 2);
  AlignGroup->button(align)->setChecked(true);
  // A style with both flags set shows as a shadow. With neither flag, the effect controls keep
  // whatever values they last had.
  int effect = 0;
  if (f.Shadow) {
    effect = 1;
    ColorCBEffect->SetColor(f.ShadColor);
    SEDistEffect->setValue(f.ShadDist);
    CBBlurShadow->setChecked(f.ShadBlur);
  } else if (f.Glow) {
    effect = 2;
    ColorCBEffect->SetColor(f.GlowColor);
    SEDistEffect->setValue(f.GlowDist);
    CBBlurShadow->setChecked(f.GlowBlur);
  }
  RGFontEffects->button(effect)->setChecked(true);
  ShowEffectControls(effect);
}

void TTextPropsPanel::SetLines(const QStringList& lines) {
  // Blocked so that filling the memo does not run M5ScribeChange and write the lines back.
  const QSignalBlocker block(M5Scribe);
  M5Scribe->setPlainText(lines.join(u'\n'));
}

// Joins and splits on '\n'. For example, "a\nb\n" splits into ["a","b",""], and the empty last
// entry is dropped to give ["a","b"]. A lone "\n" gives [""]. An empty memo returns an empty list.
QStringList TTextPropsPanel::Lines() const {
  const QString text = M5Scribe->toPlainText();
  if (text.isEmpty()) return {};
  QStringList lines = text.split(u'\n');
  if (lines.size() > 1 && lines.last().isEmpty()) lines.removeLast();
  return lines;
}

// ---- The item ----

TEFont* TTextPropsPanel::EditedFont(int& layer, bool& photo, int& index) {
  // layer is always set. photo and index are set only when a style is returned. For example, with
  // G=2 and T=3, layer 6 is person 1. A person that isO2A edits the project's shared O2A_EFont
  // instead of its own.
  TalbProject* prj = CurrentProject;
  layer = fTab.ChosenLayer();
  if (!prj || layer < 0) return nullptr;
  const int G = prj->GraphList().Count(), T = prj->TextList().Count();
  if (prj->isTextLayer(layer)) {
    photo = false;
    index = layer - G;
    return &prj->TextList().GetPhText(index)->EFont;
  }
  if (prj->isPhotoLayer(layer)) {
    photo = true;
    index = layer - G - T;
    return prj->isO2A(index) ? &prj->O2A_EFont : &prj->FileList().GetPhFile(index)->EFont;
  }
  return nullptr;
}

// A photo is queued with csSign, so only its caption is drawn again. A text is queued with csAll.
// The redraw is a full repaint.
void TTextPropsPanel::Commit(const TEFont& f, TEFont& target, bool photo, int index) {
  TalbProject& prj = *CurrentProject;
  target = f;
  prj.ChangesList().AddEvent(index, photo ? ggPhoto : ggText, photo ? csSign : csAll);
  prj.SetChanged(true);
  fTab.MakeEditView(true, false);
}

// ---- Style ----

void TTextPropsPanel::FontCBChange() {
  // Works on a copy and takes a control's value only when it differs. If nothing changed, nothing
  // is queued and the project is not marked changed, so repeated signals cost nothing.
  if (!CurrentProject || fCtx.PanelFilling) return;
  int layer = -1, index = -1;
  bool photo = false;
  TEFont* target = EditedFont(layer, photo, index);
  if (!target) return;
  TEFont f = *target;
  bool changed = false;
  auto take = [&changed](auto& field, auto value) {
    if (field != value) {
      field = value;
      changed = true;
    }
  };
  const int align = AlignGroup->checkedId();
  // checkedId is -1 when no button is checked, and then the alignment is left alone.
  if (align >= 0) take(f.TextAlign, static_cast<TTextAlign>(align));
  // A font that is not installed leaves the list without a choice: the style
  // keeps its name.
  if (FontCB->currentIndex() >= 0) take(f.Name, FontCB->currentText());
  // The field shows whole millimetres: a size is taken only when the user
  // changed the number shown.
  if (SEFontSize->value() != Round(f.Size)) take(f.Size, double(SEFontSize->value()));
  take(f.Color, ColorCBFont->Color());
  take(f.Bold, SBFontBold->isChecked());
  take(f.Italic, SBFontItalic->isChecked());
  take(f.UnderLine, SBFontUL->isChecked());
  take(f.AntiAliasing, SBFontAA->isChecked());
  // The effect values go to whichever effect the style has now. Switching the effect itself is
  // done in RGFontEffectsClick.
  if (f.Shadow) {
    take(f.ShadColor, ColorCBEffect->Color());
    take(f.ShadDist, SEDistEffect->value());
    take(f.ShadBlur, CBBlurShadow->isChecked());
  } else if (f.Glow) {
    take(f.GlowColor, ColorCBEffect->Color());
    take(f.GlowDist, SEDistEffect->value());
    take(f.GlowBlur, CBBlurShadow->isChecked());
  }
  if (changed) Commit(f, *target, photo, index);
}

// Switching the effect loads that effect's stored colour, offset and blur into the controls, so
// the values of the other effect are kept. Choosing "Нет" clears both flags and leaves the stored
// values. PanelFilling stays set through Commit, so any handler reached meanwhile returns at its
// PanelFilling check.
void TTextPropsPanel::RGFontEffectsClick() {
  if (!CurrentProject || fCtx.PanelFilling) return;
  int layer = -1, index = -1;
  bool photo = false;
  TEFont* target = EditedFont(layer, photo, index);
  if (!target) return;
  TFlagGuard filling(fCtx.PanelFilling);
  TEFont f = *target;
  const int effect = RGFontEffects->checkedId();
  const QSignalBlocker b1(ColorCBEffect), b2(SEDistEffect), b3(CBBlurShadow);
  if (effect == 1) {
    f.Glow = false;
    f.Shadow = true;
    ColorCBEffect->SetColor(f.ShadColor);
    SEDistEffect->setValue(f.ShadDist);
    CBBlurShadow->setChecked(f.ShadBlur);
  } else if (effect == 2) {
    f.Shadow = false;
    f.Glow = true;
    ColorCBEffect->SetColor(f.GlowColor);
    SEDistEffect->setValue(f.GlowDist);
    CBBlurShadow->setChecked(f.GlowBlur);
  } else {
    f.Shadow = false;
    f.Glow = false;
  }
  // max guards against -1 when no radio is checked, which falls back to showing no effect
  // controls.
  ShowEffectControls(std::max(effect, 0));
  Commit(f, *target, photo, index);
}

// PickColor is optional on the tab, so the button does nothing without it. An invalid colour means
// the dialog was cancelled. The colour is converted between TColor and 32-bit RGB both ways, then
// FontCBChange commits it in the command already running.
void TTextPropsPanel::SBFontColorClick() {
  if (!CurrentProject || !fTab.PickColor) return;
  const TColor start = ColorCBFont->Color();
  const QColor c = fTab.PickColor(QColor::fromRgb(WinColorToColor32(start)));
  if (!c.isValid()) return;
  ColorCBFont->SetColor(Color32ToWinColor(c.rgb()));
  FontCBChange();
}

void TTextPropsPanel::SBColorEffectClick() {
  if (!CurrentProject || !fTab.PickColor) return;
  const TColor start = ColorCBEffect->Color();
  const QColor c = fTab.PickColor(QColor::fromRgb(WinColorToColor32(start)));
  if (!c.isValid()) return;
  ColorCBEffect->SetColor(Color32ToWinColor(c.rgb()));
  FontCBChange();
}

// ---- Lines ----

void TTextPropsPanel::M5ScribeChange() {
  TalbProject* prj = CurrentProject;
  if (!prj || fCtx.PanelFilling) return;
  const int layer = fTab.ChosenLayer();
  if (layer < 0) return;
  const int G = prj->GraphList().Count(), T = prj->TextList().Count();
  if (prj->isPhotoLayer(layer)) {
    TalbPerson* p = prj->FileList().GetPhFile(layer - G - T);
    p->Scribe = Lines();
    prj->ChangesList().AddEvent(layer - G - T, ggPhoto, csSign);
    // List entry k+1 shows canvas layer k, because entry 0 is the background.
    fTab.Layers->SetEntryText(layer + 1, p->Caption());
  } else if (prj->isTextLayer(layer)) {
    TalbText* t = prj->TextList().GetPhText(layer - G);
    t->Text = Lines();
    fTab.Layers->SetEntryText(layer + 1, t->Caption());
    prj->ChangesList().AddEvent(layer - G, ggText, csAll);
  } else {
    return;
  }
  fTab.MakeEditView(true, false);
  prj->SetChanged(true);
}

// ---- Bend, caption angle and position ----

void TTextPropsPanel::edt5TextArcChange() {
  // Graphic layers have no bend. The value is clamped to −100..100 and written back, so "150"
  // becomes 100, and text FieldInt cannot read counts as 0. The redraw is not a full repaint (no
  // hourglass or status).
  TalbProject* prj = CurrentProject;
  if (!prj || fCtx.PanelFilling) return;
  const int layer = fTab.ChosenLayer();
  if (layer < 0 || prj->isGraphLayer(layer)) return;
  const int v = std::clamp(FieldInt(edt5TextArc, 0), -100, 100);
  SetFieldText(edt5TextArc, QString::number(v));
  const int G = prj->GraphList().Count(), T = prj->TextList().Count();
  bool changed = false;
  if (prj->isTextLayer(layer)) {
    TalbText* t = prj->TextList().GetPhText(layer - G);
    if (v != t->TextArc) {
      t->TextArc = v;
      prj->ChangesList().AddEvent(layer - G, ggText, csAll);
      changed = true;
    }
  } else {
    const int i = layer - G - T;
    // A reference to the bend actually stored: the project's shared slot for the one-for-all
    // person, or the person's own field.
    int32_t& arc = prj->isO2A(i) ? prj->O2A_TextArc : prj->FileList().GetPhFile(i)->TextArc;
    if (v != arc) {
      arc = v;
      prj->ChangesList().AddEvent(i, ggPhoto, csSign);
      changed = true;
    }
  }
  if (!changed) return;
  prj->SetChanged(true);
  fTab.MakeEditView(false, false);
}

// The field is normalised by AngleIn180 even when no photo is chosen. Only photo captions have an
// angle, stored at index layer − FileListIndent, in the shared O2A slot or the person's own. The
// anchor panel is updated after the redraw.
void TTextPropsPanel::edt5TextAngleChange() {
  TalbProject* prj = CurrentProject;
  if (fCtx.PanelFilling) return;
  const int v = AngleIn180(FieldInt(edt5TextAngle, 0));
  SetFieldText(edt5TextAngle, QString::number(v));
  const int layer = fTab.ChosenLayer();
  if (!prj || layer < 0 || !prj->isPhotoLayer(layer)) return;
  const int i = layer - prj->FileListIndent();
  int32_t& angle = prj->isO2A(i) ? prj->O2A_TextAngle : prj->FileList().GetPhFile(i)->TextAngle;
  if (v == angle) return;
  angle = v;
  prj->ChangesList().AddEvent(i, ggPhoto, csSign);
  prj->SetChanged(true);
  fTab.MakeEditView(false, false);
  fTab.Props->UpdateAnchorPanel();
}

// y grows downward, so "up" subtracts a step. For example, "right" adds 0.03 to x and "down" adds
// 0.03 to y. A button that is none of the four returns at once. Every click is queued and marked
// changed, since a move always changes the centre.
void TTextPropsPanel::sbO2A_MoveLeftClick(const QToolButton* sender) {
  const int dx = sender == sbO2A_MoveLeft ? -1 : sender == sbO2A_MoveRight ? 1 : 0;
  const int dy = sender == sbO2A_MoveUp ? -1 : sender == sbO2A_MoveDown ? 1 : 0;
  if (dx == 0 && dy == 0) return;
  TalbProject* prj = CurrentProject;
  const int layer = fTab.ChosenLayer();
  if (!prj || layer < 0 || !prj->isPhotoLayer(layer)) return;
  const int i = layer - prj->FileListIndent();
  TalbPerson* p = prj->FileList().GetPhFile(i);
  double& x = prj->isO2A(i) ? prj->O2A_TextCenterX : p->TextCenterX;
  double& y = prj->isO2A(i) ? prj->O2A_TextCenterY : p->TextCenterY;
  x += dx * kCaptionStep;
  y += dy * kCaptionStep;
  prj->ChangesList().AddEvent(i, ggPhoto, csSign);
  prj->SetChanged(true);
  fTab.MakeEditView(false, false);
}

// The FormTrack slider edits the field over −100..100 and starts at 0. Its callback runs the bend
// handler as a shell command each time.
void TTextPropsPanel::sb5TextArcClick() {
  if (!CurrentProject || !FormTrack) return;
  FormTrack->OpenForEdit(edt5TextArc, -100, 100, 0, [this] { fCtx.Shell.RunCommand([this] { edt5TextArcChange(); }); });
}

// The same slider, over −180..180 for the caption angle.
void TTextPropsPanel::btnTextAngleClick() {
  if (!CurrentProject || !FormTrack) return;
  FormTrack->OpenForEdit(edt5TextAngle, -180, 180, 0,
                         [this] { fCtx.Shell.RunCommand([this] { edt5TextAngleChange(); }); });
}
