#pragma once
// "Параметры слоя": the properties of the layer chosen in the list or on the
// canvas. The anchor panel (nine anchor points, X and Y of the chosen one, W
// and H of the layer's place, all in page pixels), the transparency and
// rotation fields, and the notebook with the pages "Font" (texts and
// captions), "Ground" (the background) and "Graph" (a graphic's colour
// correction).
//
// Filling the panels never writes to the model: every change handler does
// nothing while PanelFilling is set. Moving or turning a layer from here
// changes the canvas layer at once and queues nothing.

#include <QFrame>
#include <QLineEdit>
#include <QObject>
#include <QStackedWidget>
#include <QToolButton>
#include <array>

struct TMainContext;
class TLayoutTab;
class TTextPropsPanel;
class TGroundPanel;

class TLayerPropsPanel : public QObject {
  Q_OBJECT
 public:
  TLayerPropsPanel(TMainContext& ctx, TLayoutTab& tab, QWidget* parent);

  QWidget* Panel = nullptr;  // "Параметры слоя"
  // The anchor panel and its fields.
  QWidget* pnlAnchor = nullptr;
  QWidget* pnlCornerAnchor = nullptr;
  std::array<QFrame*, 9> pAnchor{};  // p1..p9
  int Anchor = 1;                    // the chosen anchor point (pnlCornerAnchor's Tag)
  QLineEdit* edtX = nullptr;
  QLineEdit* edtY = nullptr;
  QLineEdit* edtW = nullptr;
  QLineEdit* edtH = nullptr;
  QToolButton* sb5LinkSize = nullptr;
  // Transparency and rotation.
  QWidget* pnlTransparentRotate = nullptr;
  QLineEdit* ETransparent = nullptr;
  QToolButton* btnTransparent = nullptr;
  QLineEdit* EAngle = nullptr;
  QToolButton* SpeedButton7 = nullptr;
  // The notebook and its pages.
  QStackedWidget* NBPars = nullptr;
  TTextPropsPanel* FontPage = nullptr;
  TGroundPanel* GroundPage = nullptr;
  QWidget* GraphPage = nullptr;
  QToolButton* Sb5ColorCorrect = nullptr;

  enum TPage { pageFont = 0, pageGround = 1, pageGraph = 2 };
  void ShowPage(TPage page);
  TPage CurrentPage() const { return static_cast<TPage>(NBPars->currentIndex()); }

  // ---- Operations ----
  // Fills every panel from the list's chosen entry.
  void FillFontPanel();
  void UpdateAnchorPanel();
  QPointF GetAnchorPoint() const;
  void ApplyAnchorXY(double x, double y);
  void ApplyLayerBounds(const QRectF& bounds);

  // ---- Handlers ----
  void AnchorClick(int n);  // p1Click
  void edtXChange(bool isX);
  void CETransparentChange();
  void CEAngleChange();
  void BtnTransparentClick();
  void CEAngleButtonClick();
  void Sb5ColorCorrectClick();

  bool AnchorPanelUpdating = false;

 private:
  // The chosen entry's project layer index, -1 for the background or none.
  int ChosenLayer() const;
  TMainContext& fCtx;
  TLayoutTab& fTab;
};
