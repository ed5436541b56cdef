#pragma once
// The notebook page "Ground" of the layer panel: the page background of the
// project (its picture, how it covers the page, the fill colour, a quarter
// turn and its colour correction). Every change goes into the project, is
// queued for the background and drawn at once.

#include <QComboBox>
#include <QObject>
#include <QToolButton>

struct TMainContext;
class TLayoutTab;
class TColorComboBox;

class TGroundPanel : public QObject {
  Q_OBJECT
 public:
  TGroundPanel(TMainContext& ctx, TLayoutTab& tab, QWidget* parent);

  QWidget* Page = nullptr;
  QComboBox* CBGroundStyle = nullptr;  // index = GroundDrawStyle
  TColorComboBox* CCB5Ground = nullptr;
  QToolButton* SpeedButton4 = nullptr;  // a colour of one's own
  QToolButton* sb5RotateCCW = nullptr;
  QToolButton* sb5RotateCW = nullptr;
  QToolButton* sb5GroundColorCorr = nullptr;
  QToolButton* SB5LoadGround = nullptr;
  QToolButton* SB5ClearGround = nullptr;

  // Shows the project's style and fill colour (while PanelFilling is set).
  void Fill();

  // ---- Handlers ----
  void SB5LoadGroundClick();
  void SB5ClearGroundClick();
  void CBGroundStyleChange();
  void CCB5GroundChange();
  void SpeedButton4Click();
  void sb5RotateClick(bool clockwise);
  void sb5GroundColorCorrClick();

 private:
  // Queues the background, marks the project and draws the page.
  void Redraw();
  TMainContext& fCtx;
  TLayoutTab& fTab;
};

// A background picture that cannot be read.
inline const QString MsgGroundNotLoaded = QStringLiteral("Ошибка при чтении файла. Фон не будет изменен.");
