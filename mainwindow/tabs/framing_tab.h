#pragma once
// Tab "Рамки и Подписи": per photo, the crop inside its frame, the frame and
// the caption; the person tree of the tab and the list of frames.

#include <QListWidget>
#include <QObject>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QToolButton>

#include "mainwindow/widgets/image_view32.h"
#include "mainwindow/widgets/person_tree_view.h"

struct TMainContext;

class TFramingTab : public QObject {
  Q_OBJECT
 public:
  TFramingTab(TMainContext& ctx, QWidget* window);

  QWidget* Page = nullptr;  // TabSheet3

  // ---- What the window and the other tabs call ----
  // Empties the framing view (no project, or a new one).
  void ClearView();
  // The view's zoom and hand-scroll mode (keys and wheel of the window).
  void btn3_ZoomIncClick();
  void btn3_ZoomDecClick();
  void SetFramingScrollMode(bool on);
  bool Framing_ScrollMode = false;

  // ---- Handlers ----
  // Selecting a person: the view shows its photo, the panels its settings.
  void tv3_FilesClick();
  void tv3_FilesDragDrop(QTreeWidgetItem* target);
  void sb3MoveUpClick();
  void sb3MoveDownClick();
  void sb3DeletePhotoClick();
  void RotatePhoto(bool clockwise);
  void EnableFramingButtons();

  // ---- Controls ----
  QSplitter* spl3_Main = nullptr;
  QWidget* pnl3_Left = nullptr;
  TPersonTreeView* tv3_Files = nullptr;
  QToolButton* sb3RotateCW = nullptr;
  QToolButton* sb3RotateCCW = nullptr;
  QToolButton* sb3DeletePhoto = nullptr;
  QToolButton* sb3MoveUp = nullptr;
  QToolButton* sb3MoveDown = nullptr;
  TImgView32* ImageVinSize = nullptr;
  QListWidget* LV3Frames = nullptr;
  QPlainTextEdit* MemoScribe = nullptr;

 private:
  void BuildPage();
  TMainContext& fCtx;
};
