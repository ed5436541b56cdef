#pragma once
// The notebook page "Font" of the layer panel: the words and the text style
// of the chosen text layer, or the caption of the chosen photo (its lines,
// font, size, colour, bold, italic, underline, alignment, shadow or glow,
// bend, and for photos the caption's angle and position). A change goes into
// the item's style or fields (the one-for-all photo: the project's slot
// settings), is queued and drawn at once: a text layer is drawn again whole,
// a photo only its caption.

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QObject>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>

#include "core/base/efont.h"

struct TMainContext;
class TLayoutTab;
class TColorComboBox;
class TalbProject;

class TTextPropsPanel : public QObject {
  Q_OBJECT
 public:
  TTextPropsPanel(TMainContext& ctx, TLayoutTab& tab, QWidget* parent);

  QWidget* Page = nullptr;
  QTabWidget* Tabs = nullptr;
  // "Текст ".
  QPlainTextEdit* M5Scribe = nullptr;
  QToolButton* sb5TextAlignLeft = nullptr;
  QToolButton* sb5TextAlignCenter = nullptr;
  QToolButton* sb5TextAlignRight = nullptr;
  QButtonGroup* AlignGroup = nullptr;
  QToolButton* SBFontBold = nullptr;
  QToolButton* SBFontItalic = nullptr;
  QToolButton* SBFontUL = nullptr;
  QToolButton* SBFontAA = nullptr;  // present but hidden
  QComboBox* FontCB = nullptr;
  QSpinBox* SEFontSize = nullptr;
  TColorComboBox* ColorCBFont = nullptr;
  QToolButton* SBFontColor = nullptr;
  // "Параметры надписи".
  QLineEdit* edt5TextArc = nullptr;
  QToolButton* sb5TextArc = nullptr;
  QWidget* pnlTextProps = nullptr;  // photos only
  QToolButton* sbO2A_MoveLeft = nullptr;
  QToolButton* sbO2A_MoveDown = nullptr;
  QToolButton* sbO2A_MoveRight = nullptr;
  QToolButton* sbO2A_MoveUp = nullptr;
  QLineEdit* edt5TextAngle = nullptr;
  QToolButton* btnTextAngle = nullptr;
  // "Эффект".
  QButtonGroup* RGFontEffects = nullptr;  // 0 "Нет", 1 "Тень", 2 "Свечение"
  TColorComboBox* ColorCBEffect = nullptr;
  QToolButton* SBColorEffect = nullptr;
  QCheckBox* CBBlurShadow = nullptr;
  QSpinBox* SEDistEffect = nullptr;
  QLabel* LblDistEffect = nullptr;

  // ---- Filling (while PanelFilling is set) ----
  void FillFrom(const TEFont& f);
  void SetLines(const QStringList& lines);
  // The memo's lines as the model keeps them (no empty last line).
  QStringList Lines() const;

  // ---- Handlers ----
  void FontCBChange();
  void RGFontEffectsClick();
  void SBFontColorClick();
  void SBColorEffectClick();
  void M5ScribeChange();
  void edt5TextArcChange();
  void edt5TextAngleChange();
  void sb5TextArcClick();
  void btnTextAngleClick();
  // The four arrow buttons: `sender` tells the way, one step of 0.03 of the
  // frame (y down).
  void sbO2A_MoveLeftClick(const QToolButton* sender);

 private:
  // The style being edited and where it lives; null for other entries.
  TEFont* EditedFont(int& layer, bool& photo, int& index);
  // Shows the effect controls for 0 none, 1 shadow, 2 glow.
  void ShowEffectControls(int effect);
  // The style written back: a photo redraws its caption, a text layer itself.
  void Commit(const TEFont& f, TEFont& target, bool photo, int index);

  TMainContext& fCtx;
  TLayoutTab& fTab;
};
