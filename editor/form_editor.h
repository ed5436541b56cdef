#pragma once
// TFormEditor: the modal photo editor. The caller puts the portrait into
// SrcImg, shows the window modally and, when it ends with OK, reads
// ResultPicture() (the edited picture, every alpha 255). The window owns the
// editing session (editor/core/edit_session.h): it forwards the canvas's mouse
// events and its repeat timer to the stroke engine, repaints what changed,
// and keeps the history window, the panels, the menus and the settings.
//
// Left column, top to bottom: "Инструменты" (tool buttons, colour swatches,
// undo and redo), "Параметры кисти" (the option pages of the tools),
// "Масштаб" (zoom list and buttons) and "Выход" (save and close, save as,
// close). The canvas fills the rest.

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSlider>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "core/base/bitmap32.h"
#include "editor/core/edit_session.h"
#include "editor/core/editor_settings.h"

class TCategoryPanel;
class TEditorCanvas;
class TEditorImageMenu;
class TEditorSelections;
class TEditorToolWindows;
class TFormEditor_History;
struct TLayerMouseEvent;
struct TViewWheelEvent;

inline const QString kEditorCaption = QStringLiteral("Редактор LUMENTA");
inline const QString kMsgEditorChanged =
    QStringLiteral("Изображение было изменено. Сохранить изменения перед закрытием?");
inline const QString kMsgUndoAll = QStringLiteral("Вы действительно хотите отменить все изменения?");

class TFormEditor : public QDialog {
  Q_OBJECT
 public:
  explicit TFormEditor(QWidget* owner = nullptr);
  ~TFormEditor() override;

  // ---- Set by the caller before the window is shown ----
  TBitmap32 SrcImg;  // the picture to edit; the history brush and "undo all" go back to it
  QString FileName;  // target of saving; empty when the result is handed back

  // ---- Read by the caller after OK ----
  // The picture as handed back: a copy of the edited picture, alpha 255.
  const TBitmap32& ResultPicture() const { return fResult; }

  // ---- The canvas and the session ----
  TEditorCanvas* ImgEditor = nullptr;
  TEditSession& Session() { return *fSession; }
  bool Edited() const { return fSession->Edited; }
  bool FirstShow() const { return fFirstShow; }

  // The tool windows wanted on screen (kept in the settings).
  bool aEditorHistogramVisible = false;
  bool aEditorHistoryVisible = false;
  // Correction levels -100..100 of the tone and colour dialogs.
  int aR = 0, aG = 0, aB = 0, aBright = 0, aContrast = 0, aSaturation = 0;
  // The named colour set of the settings (section "Colors").
  std::vector<TNamedColor> ColorSet;
  TColor32 GroundColor = 0xFFFFFFFFu;

  // ---- Tools ----
  int CurrentTool() const;
  // Presses the tool's button and runs its handler (also the menu items).
  void SelectTool(int tool);
  // Hand-scroll mode (Space or the hand button).
  void SetHandScroll(bool on);
  bool HandScrollActive() const;

  // ---- History ----
  // Records a step of a command that changed the picture (see TEditSession::RecordStep).
  bool AddHistoryStep(const QString& caption, const QRect& rect, const TBitmap32& before,
                      QPoint beforeOrigin = QPoint(0, 0));
  void miUndoClick();  // "Отменить последнее действие"
  void miRedoClick();  // "Вернуть последнее действие"
  void MakeUndo(int steps);
  void MakeRedo(int steps);
  // "Отменить все правки": asks first; on Yes restores SrcImg and drops the history.
  void miRestoreSourceClick();
  void UpdateHistoryWindow();
  TFormEditor_History* HistoryWindow() const { return fHistoryWindow; }
  // Repaints these picture pixels after a command changed them (and tells of it).
  void RepaintPicture(const QRect& area) { OnPictureChanged(area); }

  // ---- Selections, the "Изображение" menu and the other tool windows ----
  TEditorSelections* Selections() const { return fSelections; }
  TEditorImageMenu* ImageMenu() const { return fImageMenu; }
  TEditorToolWindows* ToolWindows() const { return fToolWindows; }

  // ---- Saving and closing ----
  // Writes the opaque picture to `fileName`, or with an empty name keeps it as
  // the hand-back result. False when it failed (the failure was shown).
  bool SaveResult(const QString& fileName);
  void bbSaveAndCloseClick();  // "Сохранить и выйти"
  void bbSaveAsClick();        // "Сохранить как ..."
  void reject() override;  // "Выход", the close box: FormCloseQuery
  // Closes at once when nothing changed; otherwise asks whether to save first
  // (Yes saves and closes with OK, No closes with Cancel, Cancel stays).
  void FormCloseQuery();

  // ---- Zoom ----
  void SetZoomIndex(int index);  // selects the entry and zooms
  void btnFitAllClick();                 // fits the picture; the list shows the nearest lower entry
  int ZoomIndex() const;

  // ---- Controls other parts use ----
  QComboBox* cbScale = nullptr;
  QSlider* gbBrushSize = nullptr;
  QSlider* gbExposure = nullptr;
  QSlider* gbHardness = nullptr;
  QSlider* gbTolerance = nullptr;
  QLabel* pnlBrushSize = nullptr;
  QLabel* pnlExposure = nullptr;
  QLabel* pnlHardness = nullptr;
  QLabel* pnlTolerance = nullptr;
  QComboBox* cbToneRange = nullptr;
  QLabel* lblToneRange = nullptr;
  QCheckBox* cbAntiAliasing = nullptr;
  QStackedWidget* nbkInstruments = nullptr;  // page 0 "Default", page 1 "Fill"
  QLabel* pnlBrushColor = nullptr;
  QLabel* pnlGroundColor = nullptr;
  QPushButton* bbSaveAndClose = nullptr;
  QPushButton* bbSaveAs = nullptr;
  QPushButton* bbClose = nullptr;
  TCategoryPanel* cpnlMain = nullptr;
  TCategoryPanel* cpnlBrush = nullptr;
  TCategoryPanel* cpnlZoom = nullptr;
  TCategoryPanel* cpnlExit = nullptr;
  // The tool buttons by tool id, and the hand button.
  QToolButton* ToolButton(int tool) const;
  QToolButton* sbMove = nullptr;
  // Menu items other parts enable and connect: "Изображение" and "Окна".
  QAction* miBrightContrast = nullptr;
  QAction* miColorBalance = nullptr;
  QAction* miAutoContrast = nullptr;
  QAction* miAutoLevels = nullptr;
  QAction* miAutoColor = nullptr;
  QAction* miSharpen = nullptr;
  QAction* miRedEye = nullptr;
  QAction* miHistogram = nullptr;
  QAction* miHistory = nullptr;
  QAction* miUndo = nullptr;
  QAction* miRedo = nullptr;
  QAction* miRestoreSource = nullptr;

  // The time the stroke engine sees, in milliseconds.
  uint32_t Now() const { return uint32_t(fClock.elapsed()); }

 signals:
  // The history changed: a step was recorded, undone or redone, or all were
  // dropped (the histogram recounts here).
  void HistoryChanged();
  // These picture pixels changed (a dab, a fill, an undo or redo).
  void PictureChanged(const QRect& area);
  // A tool was chosen (liquify drops the selection; a new tool drops an open contour).
  void ToolChanged(int tool);

 protected:
  void showEvent(QShowEvent* e) override;
  void changeEvent(QEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void BuildMenus(QMenuBar* bar);
  QWidget* BuildColumn();
  void BuildToolButtons(QWidget* box);
  void ConnectCanvas();
  // The canvas's mouse events, for every tool (the selection tools listen
  // to the canvas as well, after these).
  void ImgEditorMouseDown(const TLayerMouseEvent& e);
  void ImgEditorMouseMove(const TLayerMouseEvent& e);
  void ImgEditorMouseUp(const TLayerMouseEvent& e);
  void ImgEditorMouseEnter();
  // The gauges, the tone-range list, the hand button, the zoom buttons and
  // the menu item of the history window.
  void gbExposureUserChange(int v);
  void gbHardnessChange(int v);
  void gbToleranceChange(int v);
  void cbToneRangeChange(int index);
  void sbMoveClick();
  void cbScaleChange(int index);  // the user picked a zoom in the list
  void btnZoomOutClick();
  void Button1Click();
  void miHistoryClick();
  void FirstShowSetup();
  void ApplySettings(const TEditorSettings& s);
  TEditorSettings CurrentSettings() const;
  void FormClose(int result);
  void ShowToolOptions();
  void gbBrushSizeUserChange(int v);
  void OnPictureChanged(const QRect& r);
  void OnColorPicked(TColor32 c);
  void DrawBrushOutline(bool entering = false);
  void lbHistoryClick(int line);
  bool FormKeyDown(QKeyEvent* e);
  bool FormKeyUp(QKeyEvent* e);
  bool MouseWheel(QObject* over, QWheelEvent* e);
  void CanvasWheel(TViewWheelEvent& e);
  void Guarded(const std::function<void()>& handler);
  void StepGauge(QSlider* gauge, int delta);
  void Timer1Timer();
  void N6Click();

  std::unique_ptr<TEditSession> fSession;
  TBitmap32 fResult;
  bool fFirstShow = true;
  bool fClosing = false;
  QElapsedTimer fClock;
  QTimer* fTimer1 = nullptr;
  TFormEditor_History* fHistoryWindow = nullptr;
  TEditorSelections* fSelections = nullptr;
  TEditorImageMenu* fImageMenu = nullptr;
  TEditorToolWindows* fToolWindows = nullptr;
  QButtonGroup* fToolGroup = nullptr;
  std::map<int, QToolButton*> fToolButtons;
  std::map<int, QAction*> fToolActions;
  bool fAltKeyHeld = false;
  int fOldCursor = 0;
  QPoint fScrollAnchor;  // picture pixel under the mouse while hand-scrolling
};
