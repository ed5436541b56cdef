#pragma once
// The selections of the editor window: the rectangle, oval and free-hand tools
// on the canvas, the crawling outline (a 200 ms timer moves its dots), the keys
// Enter, Esc, Delete and Ctrl+I, and the paint mask the painting tools honour.
// The canvas's mouse events reach this after the window has passed them to the
// stroke engine, which only marks the button as held for these tools.

#include <QColor>
#include <QKeyEvent>
#include <QObject>
#include <QTimer>

#include "editor/core/selection_editor.h"

class TFormEditor;
struct TLayerMouseEvent;
struct TPaintContext;

// The history step of deleting the selection.
inline const QString kDeleteSelectionCaption = QStringLiteral("Удаление выделенной области");

class TEditorSelections : public QObject {
  Q_OBJECT
 public:
  explicit TEditorSelections(TFormEditor& editor);

  const TSelectionEditor& Editor() const { return fSel; }
  bool HasSelection() const { return fSel.Selection().HasSelection(); }

  // The selection keys, checked before the window's own; true when handled.
  bool KeyDown(QKeyEvent* e);
  // Fills the selection with the background colour as one history step.
  void DeleteSelection();
  // Ctrl+I.
  void InvertSelection();

  // The outline's phase (0..7) and its timer, whose ticks advance it.
  int OutlinePhase() const { return fPhase; }
  QTimer* OutlineTimer() const { return fTimer; }
  void TimerDrawSelectionTimer();

 private:
  void MouseDown(const TLayerMouseEvent& e);
  void MouseMove(const TLayerMouseEvent& e);
  void MouseUp(const TLayerMouseEvent& e);
  void Apply(const TSelectionEditor::TResult& r);
  void EdgeScroll(QPointF controlPos);
  // Gives the painting tools the mask of the selection as it is now, once the
  // shape being drawn is finished.
  void SyncPaintMask();
  void ImgEditorPaintStage(TPaintContext& ctx);

  TFormEditor& fEd;
  TSelectionEditor fSel;
  QTimer* fTimer;
  int fPhase = 0;
  QColor fSecondColour = Qt::black;
  int fMaskVersion = 0;
};
