#pragma once
// TFormMain: the program's one main window, a wizard of tabs around the open
// project (CurrentProject), with the welcome panel in its place while no
// project is open. The class is large because every tab shares its fields;
// its code is split by area:
//   form_main_startup.cpp   creation, close question, destruction
//   form_main_ui.cpp        menus, actions, toolbar, status bar
//   form_main_tabs.cpp      the pages of the wizard and their controls
//   form_main_shell.cpp     tab rules, refresh hub, keys, wheel, gauge, help
//   form_main_settings.cpp  settings file, settings dialog, recent projects
//   form_main_workflow.cpp  new, open, save, save as, close, preview
//   form_main_trees.cpp     the two person trees
// Controls are public members, named as the rest of the program refers to
// them.

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <array>
#include <functional>
#include <memory>
#include <optional>

#include "core/base/bitmap32.h"
#include "mainwindow/catalogue.h"
#include "mainwindow/dialog_ui_services.h"
#include "mainwindow/frame_cache.h"
#include "mainwindow/widgets/gauge_panel.h"
#include "mainwindow/widgets/image_list.h"
#include "mainwindow/widgets/image_view32.h"
#include "mainwindow/widgets/path_label.h"
#include "mainwindow/widgets/person_tree_view.h"
#include "mainwindow/widgets/splash_window.h"

class QFileSystemModel;
class TalbProject;
class TWelcomePanel;

// The tabs of the wizard, by index.
enum TWizardTab : int {
  tabProject = 0,       // "Проект"
  tabLayoutChoice = 1,  // "Выбор макета"
  tabFraming = 2,       // "Рамки и Подписи"
  tabLayout = 3,        // "Верстка"
  tabPrint = 4,         // "Печать/Сохранение "
};

// The tab bar of the wizard: a click, a key or the wheel only asks for another
// tab; the window decides whether it may be left (see PCMainWizardChanging).
class TWizardTabBar : public QTabBar {
  Q_OBJECT
 public:
  explicit TWizardTabBar(QWidget* parent = nullptr) : QTabBar(parent) {}
 signals:
  void changeRequested(int index);

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
};

class TWizardTabs : public QTabWidget {
  Q_OBJECT
 public:
  explicit TWizardTabs(QWidget* parent = nullptr);
  TWizardTabBar* Bar() const { return fBar; }
  // Shows a tab without asking anyone (the program's own changes).
  void ShowTab(int index);
 signals:
  void changeRequested(int index);

 protected:
  void keyPressEvent(QKeyEvent* e) override;

 private:
  TWizardTabBar* fBar;
};

// Sets a Boolean for the lifetime of the object and puts the old value back,
// also when an exception passes.
class TFlagGuard {
 public:
  explicit TFlagGuard(bool& flag) : fFlag(flag), fOld(flag) { fFlag = true; }
  ~TFlagGuard() { fFlag = fOld; }
  TFlagGuard(const TFlagGuard&) = delete;
  TFlagGuard& operator=(const TFlagGuard&) = delete;

 private:
  bool& fFlag;
  bool fOld;
};

// The hourglass for the lifetime of the object.
class TBusyCursor {
 public:
  TBusyCursor();
  ~TBusyCursor();
  TBusyCursor(const TBusyCursor&) = delete;
  TBusyCursor& operator=(const TBusyCursor&) = delete;
};

// Keeps a widget from repainting for the lifetime of the object.
class TUpdatesLock {
 public:
  explicit TUpdatesLock(QWidget* w) : fWidget(w), fOld(w && w->updatesEnabled()) {
    if (fWidget) fWidget->setUpdatesEnabled(false);
  }
  ~TUpdatesLock() {
    if (fWidget) fWidget->setUpdatesEnabled(fOld);
  }
  TUpdatesLock(const TUpdatesLock&) = delete;
  TUpdatesLock& operator=(const TUpdatesLock&) = delete;

 private:
  QWidget* fWidget;
  bool fOld;
};

// What a tab change holds from the moment the page may be left until the new
// page is refreshed: the hourglass and the frozen page control. Released on
// every path, also when leaving or refreshing a page fails.
struct TTabChangeGuard {
  std::optional<TBusyCursor> cursor;
  std::optional<TUpdatesLock> lock;
};

// The exit status of a start-up that found no templates or no frames.
inline constexpr int kExitCatalogueError = 3;

// How the window is created.
struct TFormMainOptions {
  // Installs the window's message boxes and file dialogs as the program's
  // UI services (off when the caller installed its own, as tests do).
  bool InstallUiServices = true;
  // Initialises the face-detection library.
  bool InitFaceLibrary = true;
};

class TFormMain : public QMainWindow {
  Q_OBJECT
 public:
  // Creates the window and everything it owns, shows the splash while the
  // settings, the catalogue and the last project load (FormCreate).
  explicit TFormMain(const TFormMainOptions& options = TFormMainOptions(), QWidget* parent = nullptr);
  // Frees the project without saving, the catalogue and the frame cache,
  // writes the settings and shuts the face library down (FormDestroy).
  ~TFormMain() override;

  // ---- Program life cycle ----

  // Set when the program has to end without running (the catalogue check
  // failed at start-up); the exit status to end with.
  bool TerminateRequested() const { return fTerminateRequested; }
  int ExitCode() const { return fExitCode; }
  // Ends the program: before the message loop runs, it is not entered; while
  // it runs, it is left with `code`.
  void RequestTerminate(int code);

  // Runs a command so that no exception leaves it: an error is shown as
  // "Ошибка" with its text. The command restores what it changed through its
  // own guards.
  void RunCommand(const std::function<void()>& command);

  // ---- Start-up and shutdown ----
  void FormCreate();
  // False keeps the window open.
  bool FormCloseQuery();
  void FormDestroy();

  // ---- Shell ----
  // Steps before a tab is left: false refuses the change (with its message);
  // true leaves the page, with `guard` holding the hourglass and the frozen
  // page control until the caller has shown and refreshed the new tab.
  bool PCMainWizardChanging(TTabChangeGuard& guard);
  void PCMainWizardChange();
  // The user asked for another tab (click, key or wheel on the tab bar).
  void RequestTab(int index);
  void RefreshPrjInfo();
  void DrawGauge(int value);
  void ShowStatus(const QString& text);
  void ProjectProgress(TalbProject* sender, int percent);
  int ActiveTab() const;
  void ShowTab(int index);

  void aHelpExecute();
  void aAboutExecute();
  void aWWWExecute();
  void Action4Execute();
  void Action5Execute();
  void aCheckForUpdatesExecute();
  void AExitExecute();

  // ---- Settings, recent projects, welcome panel ----
  void LoadFromIni();
  void WriteToIni();
  void aSetupExecute();
  void UpdatePrjList();
  void AddToLastPrj(const QString& name, const QString& fileName);
  void RebuildRecentMenu();
  void RemoveRecentMenuItem(int index);
  void RecentProjectExecute(int index);
  void ShowPanelProject(bool aVisible);

  // ---- Project workflow ----
  void ANewProjectExecute();
  void AOpenProjectExecute();
  void OpenProject(QString fileName);
  void ASaveProjectExecute();
  void ASaveAsProjectExecute();
  void Action2Execute();
  void MakePreview();
  void FreeProject();
  void ClearProjectView();
  void UpdatePrjInfo();
  void EProjectNameChange();
  // The window caption for the open project (or "Виньетки.").
  void UpdateCaption();

  // ---- Person trees ----
  void FillFileAndIconList();
  void AddPersonNode(int i);
  void ReloadIcons(int i, const TBitmap32& srcBMP);
  void SetTreeStateIcons();
  void ExpandPersonTree(TPersonTreeView* view, bool select);
  void EnableFileListButtons();
  void EnableFramingButtons();
  void ChangeFileOrder(TPersonTreeView* tv, QTreeWidgetItem* tnSrc, QTreeWidgetItem* tnDst, bool addLast);
  void tv1_FilesClick();
  void tv1_FilesDragDrop(QTreeWidgetItem* target);
  void tv3_FilesDragDrop(QTreeWidgetItem* target);
  void sb2MoveUpClick();
  void sb2MoveDownClick();
  void sb3MoveUpClick();
  void sb3MoveDownClick();
  void sb2DeletePhotoClick();
  void sb3DeletePhotoClick();
  // clockwise: the button that turns by a quarter clockwise.
  void RotatePhoto(TPersonTreeView* tv, bool clockwise);
  void pm_LVFilesPopup();
  void MI_ViewAsListClick();
  void MI_ViewAsIconClick();
  void mi_SaveSrcToFileClick();
  // Small (0) or large (1) icons in a tree.
  void ApplyTreeTag(TPersonTreeView* tv, int tag);

  // ---- Calls into the tabs that are built by the framing, compositor,
  //      canvas, layout-choice and print code ----
  // Selecting a person on the framing tab; the framing view shows its photo.
  void tv3_FilesClick();
  // The page compositor: builds the layers of the free-layout canvas. Until it
  // is there no page can be built, so it reports failure.
  bool MakeEditView(bool fullRepaint, bool silentMode);
  // Redraws the layout-choice tab's page preview.
  void PreDrawMaket();
  // The layer list of the free-layout tab.
  void lb5FilesClick();
  void FillFontPanel();
  // Leaving the layout-choice tab: crops of persons that use a changed default
  // frame are refitted there; here the previous frame indexes follow.
  void LeaveLayoutChoiceTab();
  // Zoom of the framing view, the canvas and the print view, and the
  // hand-scroll modes of the three views (switched by Space).
  void btn3_ZoomIncClick();
  void btn3_ZoomDecClick();
  void ZoomInc();
  void ZoomDec();
  void PrintZoomInc();
  void PrintZoomDec();
  void SetFramingScrollMode(bool on);
  void SetCanvasScrollMode(bool on);
  void SetPrintScrollMode(bool on);

  // Runs a window of the program modally; tests replace it to answer for the user.
  std::function<int(QDialog*)> ExecModal;

  // ---- State shared by the tabs ----
  bool LuxandInit = false;
  bool ProjectWasOpened = false;
  int GaugePosition = 0;
  QString lastPreviewFName;
  int Grid = 100;
  int OldCanvasX = -1;
  int OldCanvasY = -1;
  bool MousePressed = false;
  bool Editor_ScrollMode = false;
  bool Print_ScrollMode = false;
  bool Framing_ScrollMode = false;
  Qt::CursorShape Editor_OldCursor = Qt::ArrowCursor;
  Qt::CursorShape Print_OldCursor = Qt::ArrowCursor;
  TBitmap32 CurrentMaskBMP;
  QString OpenPictureDialogFolder;  // first folder of the picture-open dialog

  bool ControlsUpdating = false;
  bool LayoutTabUpdating = false;
  bool AutoPlacePending = false;
  bool PhotoLayerDeleted = false;
  bool EditViewReady = false;
  int PrevFrameIndex0 = -1;
  int PrevFrameIndex1 = -1;
  int CurPhotoIndex = -1;
  // The sample framed people of the layout preview: teacher, pupil, one-for-all.
  std::array<TBitmap32, 3> bmpLFramedPeople;

  TImageList ilSmallIconsPhoto;
  TImageList ilLargeIconsPhoto;

  // ---- The frame and template catalogue and the frame cache ----
  TFrameCatalogue Catalogue;
  TFrameCache FrameCache{&Catalogue};
  // The catalogue indexes of the project's template and default frames.
  int& MaketIndex = Catalogue.MaketIndex;
  int& DefFrameIndex0 = Catalogue.DefFrameIndex0;
  int& DefFrameIndex1 = Catalogue.DefFrameIndex1;
  int& DefFrameIndexO2A = Catalogue.DefFrameIndexO2A;
  TImageList ilFrameIcons;
  TImageList ilMaketIcons;
  // Reads the catalogue (LoadShablons) while `statusLabel` shows each file,
  // then fills the window's frame controls from it.
  void LoadCatalogue(TPathLabel* statusLabel);
  // "Добавить новый макет или рамку ".
  void Action3Execute();

  // ---- Controls ----
  TFormStart* FormStart = nullptr;

  QMenu* mnuProject = nullptr;
  QMenu* mnuRecent = nullptr;  // "Открыть недавние"
  QMenu* mnuPrint = nullptr;
  QMenu* mnuService = nullptr;
  QMenu* mnuHelp = nullptr;
  QToolBar* ActionToolBar1 = nullptr;
  QAction* aNewProject = nullptr;
  QAction* aOpenProject = nullptr;
  QAction* aSaveProject = nullptr;
  QAction* aSaveAsProject = nullptr;
  QAction* Action2 = nullptr;
  QAction* aExit = nullptr;
  QAction* aMakePreprint = nullptr;
  QAction* aSavePreprint = nullptr;
  QAction* aPrint = nullptr;
  QAction* aSetup = nullptr;
  QAction* Action3 = nullptr;
  QAction* Action4 = nullptr;
  QAction* Action5 = nullptr;
  QAction* aHelp = nullptr;
  QAction* aCheckForUpdates = nullptr;
  QAction* aAbout = nullptr;
  QAction* aWWW = nullptr;
  // The actions of the recent-projects submenu, tag i = entry i.
  QList<QAction*> RecentActions;

  QLabel* StatusText = nullptr;  // panel 0
  TGaugePanel* StatusGauge = nullptr;  // panel 1

  TWelcomePanel* pnlWelcome = nullptr;
  TWizardTabs* PCMainWizard = nullptr;
  QWidget* TabSheet1 = nullptr;
  QWidget* TabSheet4 = nullptr;
  QWidget* TabSheet3 = nullptr;
  QWidget* TabSheet5 = nullptr;
  QWidget* TabSheet6 = nullptr;
  // The caption strips of the panels (white text on a dark ground).
  std::vector<QLabel*> CaptionPanels;

  // Tab 0 "Проект".
  QSplitter* spl1_Main = nullptr;
  QSplitter* spl1_Left = nullptr;
  QWidget* pnl1_Info = nullptr;
  QLineEdit* EProjectName = nullptr;
  TPathLabel* lblFileName = nullptr;
  QLabel* Label4 = nullptr;
  QGroupBox* gbPrjFont = nullptr;
  QComboBox* fcbPrjFName = nullptr;
  QSpinBox* SEPrjFSize = nullptr;
  QToolButton* CCBPrjFC = nullptr;
  QToolButton* SBPrjFBold = nullptr;
  QToolButton* SBPrjFItalic = nullptr;
  QToolButton* SBPrjFUL = nullptr;
  QToolButton* SBPrjFAntiAlias = nullptr;
  TImgView32* imgAddPhoto = nullptr;
  QWidget* pnl1_ProjectFiles = nullptr;
  TPersonTreeView* tv1_Files = nullptr;
  QToolButton* sb2RotateCCW = nullptr;
  QToolButton* sb2DeletePhoto = nullptr;
  QToolButton* sb2MoveUp = nullptr;
  QToolButton* sb2MoveDown = nullptr;
  QToolButton* sb2RotateCW = nullptr;
  QWidget* pnl1_Files = nullptr;
  QSplitter* spl1_Files = nullptr;
  QTreeView* tvFolders = nullptr;
  QListView* lvFiles = nullptr;
  QFileSystemModel* FoldersModel = nullptr;
  QFileSystemModel* FilesModel = nullptr;
  QMenu* pm_LVFiles = nullptr;
  QAction* MI_ViewAsList = nullptr;
  QAction* MI_ViewAsIcon = nullptr;
  QAction* mi_SaveSrcToFile = nullptr;

  // Tab 1 "Выбор макета".
  QSplitter* spl2_Main = nullptr;
  QWidget* pnl2_Left = nullptr;
  QComboBox* cbPaperSize = nullptr;
  QGroupBox* RGOrientation = nullptr;
  QButtonGroup* RGOrientationButtons = nullptr;
  QDoubleSpinBox* seFW0 = nullptr;
  QDoubleSpinBox* seFH0 = nullptr;
  QDoubleSpinBox* seFW1 = nullptr;
  QDoubleSpinBox* seFH1 = nullptr;
  QDoubleSpinBox* seFWOneForAll = nullptr;
  QDoubleSpinBox* seFHOneForAll = nullptr;
  QComboBox* cbFrames0 = nullptr;
  QComboBox* cbFrames1 = nullptr;
  QComboBox* cbFramesOneForAll = nullptr;
  QPushButton* btnChooseMaket = nullptr;
  QLabel* lblActiveMaketName = nullptr;
  TPathLabel* lblActiveMaketFile = nullptr;
  QWidget* pnl2_Right = nullptr;
  QLabel* pnlcaption_2 = nullptr;
  TImgView32* IPreMaket = nullptr;

  // Tab 2 "Рамки и Подписи".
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

  // Tab 3 "Верстка".
  TImgView32* ivCanvas = nullptr;
  QListWidget* lb5Files = nullptr;
  QToolButton* sb5MoveUp = nullptr;
  QToolButton* sb5MoveDown = nullptr;
  QToolButton* sb5_DrawSight = nullptr;
  QToolButton* sb5_DrawSlices = nullptr;
  QToolButton* sb5Grid = nullptr;
  QToolButton* SBGridValue = nullptr;
  QPlainTextEdit* M5Scribe = nullptr;

  // Tab 4 "Печать/Сохранение ".
  QPushButton* SBPreview = nullptr;
  QPushButton* SBSavePicture = nullptr;
  QPushButton* SBPrint = nullptr;
  QSpinBox* sePrnDPI = nullptr;
  QGroupBox* gbO2APrintPars = nullptr;
  QLabel* lblStudents = nullptr;
  QComboBox* cbStudents = nullptr;
  QPushButton* sbBatchSave = nullptr;
  TImgView32* ImagePrn = nullptr;

 protected:
  void closeEvent(QCloseEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  // form_main_ui.cpp
  void CreateActions();
  void CreateMenus();
  void CreateStatusBar();
  QAction* MakeAction(const QString& name, const QString& caption, void (TFormMain::*handler)());
  // form_main_tabs.cpp
  void CreateCentralArea();
  QWidget* CreateProjectTab();
  QWidget* CreateLayoutChoiceTab();
  QWidget* CreateFramingTab();
  QWidget* CreateLayoutTab();
  QWidget* CreatePrintTab();
  QLabel* MakeCaptionPanel(const QString& text, QWidget* parent);
  QToolButton* MakeListButton(int icon, const QString& hint, void (TFormMain::*handler)(), QWidget* parent);
  void ConnectProjectFontControls();
  void ApplyProjectFont();
  // form_main_shell.cpp
  bool HandleKeyPress(QKeyEvent* e);
  bool HandleKeyRelease(QKeyEvent* e);
  bool HandleWheel(QObject* watched, QWheelEvent* e);
  void SwitchScrollModes(bool on);
  void UpdatePrintActions();
  void AutoPlaceOnLayoutTab();
  void FillStudentsOnPrintTab();
  // form_main_workflow.cpp
  // The save question of new, open and close: true to go on.
  bool AskSaveChanges(const QString& caption, bool showSavingStatus);
  // Saves with a fresh preview; shows "Невозможно сохранить проект. " and
  // returns false when it failed.
  bool SaveWithPreview();
  // Makes the preview and runs `write` (a save of CurrentProject) under the
  // busy cursor and the saving status: false when it failed, left an error
  // or threw (the project stays as it was then). Shows no message.
  bool WriteWithPreview(const std::function<bool()>& write);
  // form_main_trees.cpp
  TPersonTreeView* ActiveTree() const;
  QPixmap PersonIcon(const TBitmap32& icon, int side) const;
  // Rebuilds both trees from the project's person list, keeping the icons
  // in step, and selects the node of `keep` in `tv` (when given).
  void RebuildTreesFromProject(TPersonTreeView* tv, const void* keep);
  QTreeWidgetItem* NodeOfPerson(TPersonTreeView* tv, int personIndex) const;
  void DeleteSelectedPhoto(TPersonTreeView* tv);
  void MovePerson(TPersonTreeView* tv, bool up);
  // Empties both trees to their two roots.
  void ResetPersonTrees();
  void ActivateFileBrowser();

  TFormMainOptions fOptions;
  TDialogUiServices fDialogs;
  IUiServices* fPreviousUi = nullptr;
  bool fUiInstalled = false;
  bool fTerminateRequested = false;
  int fExitCode = 0;
  bool fDestroyed = false;
  bool fSpaceDown = false;
  // Panel sizes read from the settings, by key. A splitter takes them when it
  // is first laid out on screen (before that it has no real size to divide);
  // one that never was is written back with the values read.
  struct TStoredSize {
    QSplitter* splitter;
    int index;
    int size;
    bool applied;
  };
  QHash<QString, TStoredSize> fLayoutSizes;
  void ApplyStoredSizes(QSplitter* splitter);
};

// The program's main window while it exists.
extern TFormMain* FormMain;

// The maker's web site opened by "Перейти на сайт".
inline const QString MakerWebSite = QStringLiteral("https://tarnwell.example/lumenta");
// The designer programs in the program's folder.
inline const QString LayoutDesignerProgram = QStringLiteral("Pagewright");
inline const QString FrameDesignerProgram = QStringLiteral("Framewright");
