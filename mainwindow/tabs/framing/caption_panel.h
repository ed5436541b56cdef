#pragma once
// The caption and frame settings of the framing tab: the caption's lines,
// font, size, colour, style toggles and alignment, its effect (shadow or
// glow), its place in the frame, angle and bend; the frame's colour dialog and
// the window that copies settings to the other portraits of the level.
//
// Filling the controls from a person never writes back: it runs under the
// PanelFilling guard with the controls' signals blocked, and the handlers hear
// only what the user does (user-only signals where the controls have them).

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>
#include <QWidget>
#include <functional>

#include "core/base/wincolor.h"

struct TMainContext;
class TFramingTab;
class TColorComboBox;
class TalbPerson;

class TCaptionPanel : public QWidget {
  Q_OBJECT
 public:
  TCaptionPanel(TMainContext& ctx, TFramingTab& tab, QWidget* parent);

  // The font list (the system's fonts).
  void FillFontList();
  // Shows the person's caption lines (under the view's loading guard).
  void ShowCaption(const TalbPerson* p);
  // Fills the panel from the selected person.
  void FillFontPanel_Tab3();
  void Clear();

  // ---- Handlers ----
  void EPhotoNameChange();
  void FontCB3Change();
  void SB3FontColorClick();
  void SB3ColorEffectClick();
  void RG3FontEffectsClick();
  // One of the four move buttons: dx, dy each -1, 0 or 1.
  void SB3TextMoveLeftClick(int dx, int dy);
  void CE3TextAngleChange();
  void CE3TextArcChange();
  void CE3TextAngleButtonClick();
  void CE3TextArcButtonClick();
  void SB3ColorCorrClick();
  void SB3CloneFrameCoord1Click();

  // The colour dialog: a colour chosen from `start`, false when cancelled.
  // Runs through the window's modal runner, so tests answer it.
  bool ChooseColor(TColor start, TColor& chosen);

  // The effect entries of RG3FontEffects.
  enum TEffect { efNone = 0, efShadow = 1, efGlow = 2 };

  // ---- Controls ----
  QPlainTextEdit* MemoScribe = nullptr;
  QComboBox* FontCB3 = nullptr;
  QSpinBox* SE3FontSize = nullptr;
  TColorComboBox* ColorCB3Font = nullptr;
  QToolButton* SB3FontColor = nullptr;
  QToolButton* SB3FontBold = nullptr;
  QToolButton* SB3FontItalic = nullptr;
  QToolButton* SB3FontUL = nullptr;
  QToolButton* SB3FontAA = nullptr;
  QToolButton* sb3TextAlignLeft = nullptr;
  QToolButton* sb3TextAlignCenter = nullptr;
  QToolButton* sb3TextAlignRight = nullptr;
  QButtonGroup* AlignGroup = nullptr;
  QGroupBox* GB3Effects = nullptr;
  QButtonGroup* RG3FontEffects = nullptr;
  QRadioButton* rb3EffectNone = nullptr;
  QRadioButton* rb3EffectShadow = nullptr;
  QRadioButton* rb3EffectGlow = nullptr;
  TColorComboBox* ColorCB3Effect = nullptr;
  QToolButton* SB3ColorEffect = nullptr;
  QSpinBox* SE3DistEffect = nullptr;
  QLabel* lbl3DistEffect = nullptr;  // "Дистанция"
  QCheckBox* CB3BlurShadow = nullptr;
  QGroupBox* GB3TextPlace = nullptr;
  QToolButton* SB3TextMoveLeft = nullptr;
  QToolButton* SB3TextMoveUp = nullptr;
  QToolButton* SB3TextMoveDown = nullptr;
  QToolButton* SB3TextMoveRight = nullptr;
  QSpinBox* SE3TextMovingStep = nullptr;
  QLineEdit* E3TextAngle = nullptr;
  QToolButton* CE3TextAngleButton = nullptr;
  QLineEdit* E3TextArc = nullptr;
  QToolButton* CE3TextArcButton = nullptr;
  QPushButton* SB3ColorCorr = nullptr;
  QToolButton* btn3_CloneFrame = nullptr;

 private:
  void BuildPanel();
  void Connect();
  // Shows the effect controls for an effect and loads them from the style.
  void ShowEffect(int effect, bool loadValues, const TalbPerson& p);
  // Opens the popup slider under `edit` for -limit..limit.
  void OpenSlider(QLineEdit* edit, int limit, const std::function<void()>& change);
  // Applies a caption angle or arc typed into `edit`.
  void ApplyBoundedEdit(QLineEdit* edit, int limit, bool angle);
  // A caption change of the selected person: redraw event, change flag.
  void CaptionChanged(int index);

  TMainContext& fCtx;
  TFramingTab& fTab;
};
