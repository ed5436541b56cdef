#pragma once
// Tab "Верстка": the album page on the free-layout canvas, the list of its
// layers and the panels of the chosen layer. The parts are classes of their
// own (mainwindow/tabs/layout/): the canvas, the compositor that builds the
// canvas layers from the queued changes, the layer list, the layer
// properties with the text and background pages. This class puts them on the
// page and is what the window and the other tabs talk to.

#include <QColor>
#include <QListWidget>
#include <QObject>
#include <QPlainTextEdit>
#include <QToolButton>
#include <functional>

#include "core/base/bitmap32.h"
#include "widgets/image_view32.h"

struct TMainContext;
class TLayoutCanvas;
class TPageCompositor;
class TLayerListPanel;
class TLayerPropsPanel;
class TTextPropsPanel;
class TGroundPanel;

// The four values of a colour correction, -100..100 each.
struct TColorCorrection {
  int R = 0, G = 0, B = 0, Bright = 0;
};

class TLayoutTab : public QObject {
  Q_OBJECT
 public:
  TLayoutTab(TMainContext& ctx, QWidget* window);
  ~TLayoutTab() override;

  QWidget* Page = nullptr;      // TabSheet5
  QWidget* pnl4_Left = nullptr;  // the layer list and the layer's properties

  // ---- The parts ----
  TLayoutCanvas* Canvas = nullptr;
  TPageCompositor* Compositor = nullptr;
  TLayerListPanel* Layers = nullptr;
  TLayerPropsPanel* Props = nullptr;

  // ---- What the window and the other tabs call ----
  // Entering the tab: the automatic-placement question, then the page.
  void Refresh();
  // Empties the canvas and the layer list (no project, or a new one).
  void ClearView();
  // The page compositor (page_compositor.h).
  bool MakeEditView(bool fullRepaint, bool silentMode);
  // The canvas flattened into one picture (the preview of a saved project).
  TBitmap32 FlattenedPage() const;
  // Brings the canvas up to date for the preview of a saved project, also
  // when the tab is not shown: the edits queued since it was drawn are drawn
  // without a message (MakeEditView, silent). Photos they delete or reorder
  // are still asked about when the tab is entered. The result is
  // MakeEditView's.
  bool DrawQueuedSilently();
  // The canvas's display resampler (a settings code).
  void SetResamplerCode(int code);
  // Zoom and the hand-scroll mode (keys and wheel of the window).
  void ZoomInc();
  void ZoomDec();
  void SetCanvasScrollMode(bool on);
  // The canvas toggles from the settings; the grid starts off.
  void ApplyCanvasSettings();

  // ---- Shared by the parts ----
  void lb5FilesClick();
  void FillFontPanel();
  // The list's entry chosen by the program (no handler runs).
  void SelectEntry(int row);
  // The project layer of the list's chosen entry, -1 for the background or
  // an entry that stands for no layer.
  int ChosenLayer() const;
  // "Разместить автоматически по шаблону".
  void SB5ReplaceFramesClick();

  // A colour of the user's choice (an invalid colour: cancelled); the
  // colour dialog, replaced by tests.
  std::function<QColor(const QColor& start)> PickColor;
  // The colour-correction dialog over a picture: true on OK, with the values.
  // Without one the colour-correction buttons do nothing.
  std::function<bool(const TBitmap32& picture, TColorCorrection& values)> ChooseCorrections;

  // ---- Controls the window reaches ----
  TImgView32* ivCanvas = nullptr;
  QListWidget* lb5Files = nullptr;
  QToolButton* sb5MoveUp = nullptr;
  QToolButton* sb5MoveDown = nullptr;
  QToolButton* sb5_DrawSight = nullptr;
  QToolButton* sb5_DrawSlices = nullptr;
  QToolButton* sb5Grid = nullptr;
  QToolButton* SBGridValue = nullptr;
  QPlainTextEdit* M5Scribe = nullptr;

 private:
  void BuildPage();
  void AutoPlaceOnLayoutTab();
  TMainContext& fCtx;
  QWidget* fWindow;
  // Photos were deleted or reordered by edits drawn before the tab was entered.
  bool fPhotosRearranged = false;
};
