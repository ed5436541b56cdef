#pragma once
// Tab "Верстка": the page on the free-layout canvas, the list of its layers
// and the panels of the chosen layer.

#include <QListWidget>
#include <QObject>
#include <QPlainTextEdit>
#include <QToolButton>

#include "core/base/bitmap32.h"
#include "mainwindow/widgets/image_view32.h"

struct TMainContext;

class TLayoutTab : public QObject {
  Q_OBJECT
 public:
  TLayoutTab(TMainContext& ctx, QWidget* window);

  QWidget* Page = nullptr;  // TabSheet5

  // ---- What the window and the other tabs call ----
  // Entering the tab: the automatic-placement question, then the page.
  void Refresh();
  // Empties the canvas and the layer list (no project, or a new one).
  void ClearView();
  // The page compositor: builds the canvas layers from the queued changes.
  // Until it is built no page can be made, so it reports failure.
  bool MakeEditView(bool fullRepaint, bool silentMode);
  // The canvas flattened into one picture (the preview of a saved project).
  TBitmap32 FlattenedPage() const;
  // The canvas's display resampler (a settings code).
  void SetResamplerCode(int code);
  // Zoom and the hand-scroll mode (keys and wheel of the window).
  void ZoomInc();
  void ZoomDec();
  void SetCanvasScrollMode(bool on);
  // The canvas toggles from the settings; the grid starts off.
  void ApplyCanvasSettings();

  // ---- Handlers ----
  void lb5FilesClick();
  void FillFontPanel();

  // ---- State of the canvas ----
  bool Editor_ScrollMode = false;
  Qt::CursorShape Editor_OldCursor = Qt::ArrowCursor;
  int Grid = 100;
  int OldCanvasX = -1;
  int OldCanvasY = -1;
  bool MousePressed = false;

  // ---- Controls ----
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
};
