#pragma once
// TFormMain: the program's one main window, the shell around the open
// project (CurrentProject): the wizard of tabs and the rules for moving
// between them, the actions with their menus, toolbar and keys, the status
// bar and progress, the refresh hub, the project commands, the settings and
// the recent projects; the welcome panel takes the wizard's place while no
// project is open. Each tab is a class of its own (mainwindow/tabs/) that
// builds and owns its widgets and handlers; they share one TMainContext.
// Its code is split by area:
//   form_main_startup.cpp   creation, close question, destruction, catalogue
//   form_main_ui.cpp        menus, actions, toolbar, status bar, the wizard
//   form_main_shell.cpp     tab rules, refresh hub, keys, wheel, gauge, help
//   form_main_settings.cpp  settings file, settings dialog, recent projects
//   form_main_workflow.cpp  new, open, save, save as, close, preview

#include <QAction>
#include <QHash>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QSplitter>
#include <QToolBar>
#include <functional>
#include <memory>

#include "mainwindow/dialog_ui_services.h"
#include "mainwindow/guards.h"
#include "mainwindow/main_context.h"
#include "widgets/gauge_panel.h"
#include "widgets/splash_window.h"
#include "mainwindow/wizard_tabs.h"

class TalbProject;
class TWelcomePanel;
class TPathLabel;

// Whether no file of this name is there at all: the name is missing, or it is
// a link to a name that is missing. A file that is there but out of reach (a
// folder that may not be entered, a loop of links, a named pipe) is not gone:
// the project's own open says what the system refuses. Nor is a name another
// program is saving over this moment (core/base/missing_name.h).
bool ProjectFileGone(const QString& fileName);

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

class TFormMain : public QMainWindow, public IMainShell {
  Q_OBJECT
 public:
  // Creates the window and everything it owns, shows the splash while the
  // settings, the catalogue and the last project load (FormCreate).
  explicit TFormMain(const TFormMainOptions& options = TFormMainOptions(), QWidget* parent = nullptr);
  // Frees the project without saving, the catalogue and the frame cache,
  // writes the settings and shuts the face library down (FormDestroy).
  ~TFormMain() override;

  // ---- The tabs and what they share ----
  TMainContext& Context() { return fCtx; }
  TProjectTab* ProjectTab() const { return fCtx.Project; }
  TLayoutChoiceTab* LayoutChoiceTab() const { return fCtx.LayoutChoice; }
  TFramingTab* FramingTab() const { return fCtx.Framing; }
  TLayoutTab* LayoutTab() const { return fCtx.Layout; }
  TPrintTab* PrintTab() const { return fCtx.Print; }
  TPersonTrees& Trees() { return fCtx.Trees; }
  TFrameCatalogue& Catalogue() { return fCtx.Catalogue; }

  // ---- Program life cycle ----

  // Set when the program has to end without running (the catalogue check
  // failed at start-up); the exit status to end with.
  bool TerminateRequested() const { return fTerminateRequested; }
  int ExitCode() const { return fExitCode; }
  // Ends the program: before the message loop runs, it is not entered; while
  // it runs, it is left with `code`.
  void RequestTerminate(int code);

  // ---- IMainShell ----
  void RunCommand(const std::function<void()>& command) override;
  int RunModal(QDialog* dialog) override { return ExecModal(dialog); }
  void RefreshPrjInfo() override;
  void ShowStatus(const QString& text) override;
  void DrawGauge(int value) override;
  int ActiveTab() const override;
  QWidget* Window() override { return this; }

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
  void ProjectProgress(TalbProject* sender, int percent);
  void ShowTab(int index);
  // The print actions follow the print tab's buttons.
  void UpdatePrintActions();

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
  // The window caption for the open project (or "Виньетки.").
  void UpdateCaption();

  // ---- Calls the other parts of the program make on the window ----
  void AddPersonNode(int i) { fCtx.Trees.AddPersonNode(i); }
  void ReloadIcons(int i, const TBitmap32& srcBMP) { fCtx.Trees.ReloadIcons(i, srcBMP); }
  void FillFileAndIconList() { fCtx.Trees.FillFileAndIconList(); }
  void tv3_FilesClick();
  bool MakeEditView(bool fullRepaint, bool silentMode);
  void PreDrawMaket();
  void lb5FilesClick();
  void FillFontPanel();

  // ---- The catalogue ----
  // Reads the catalogue (LoadShablons) while `statusLabel` shows each file,
  // then fills the tabs' frame controls from it.
  void LoadCatalogue(TPathLabel* statusLabel);
  // Fills the tabs' frame controls and image lists from the catalogue.
  void FillCatalogueViews();
  // "Добавить новый макет или рамку ".
  void Action3Execute();

  // Runs a window of the program modally; tests replace it to answer for the user.
  std::function<int(QDialog*)> ExecModal;
  // The help file "Справка" opens: the program's name with ".chm", beside the
  // program (tests point it elsewhere).
  QString HelpFile = DefaultHelpFileName();
  static QString DefaultHelpFileName();

  bool ProjectWasOpened = false;
  int GaugePosition = 0;

  // ---- Controls of the shell ----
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

  QLabel* StatusText = nullptr;        // panel 0
  TGaugePanel* StatusGauge = nullptr;  // panel 1

  TWelcomePanel* pnlWelcome = nullptr;
  TWizardTabs* PCMainWizard = nullptr;

 protected:
  void closeEvent(QCloseEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  // The first time the window is shown: what start-up has to tell once the
  // window is there (the settings that could not be read).
  void showEvent(QShowEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  // form_main_ui.cpp
  void CreateActions();
  void CreateMenus();
  void CreateStatusBar();
  void CreateCentralArea();
  QAction* MakeAction(const QString& name, const QString& caption, void (TFormMain::*handler)());
  // form_main_shell.cpp
  // The window's keys and Ctrl+wheel, seen before the controls: true when
  // consumed.
  bool FormKeyDown(QKeyEvent* e);
  bool FormKeyUp(QKeyEvent* e);
  bool FormMouseWheelUp(Qt::KeyboardModifiers shift, QPoint mousePos);
  bool FormMouseWheelDown(Qt::KeyboardModifiers shift, QPoint mousePos);
  bool WheelZoom(bool up, Qt::KeyboardModifiers shift, QPoint mousePos);
  // The canvas rulers follow the window's size.
  void FormResize();
  void SwitchScrollModes(bool on);
  // form_main_workflow.cpp
  // The save question of new, open and close: true to go on.
  bool AskSaveChanges(const QString& caption, bool showSavingStatus);
  // Saves with a fresh preview; shows "Невозможно сохранить проект. " with
  // the reason and returns false when it failed.
  bool SaveWithPreview();
  // Makes the preview and runs `write` (a save of CurrentProject) under the
  // busy cursor and the saving status: false when it failed, left an error
  // or threw (the project stays as it was then). Shows no message.
  bool WriteWithPreview(const std::function<bool()>& write);
  // "Невозможно сохранить проект. " followed by the project's reason.
  void ShowSaveError();

  TFormMainOptions fOptions;
  TDialogUiServices fDialogs;
  IUiServices* fPreviousUi = nullptr;
  bool fUiInstalled = false;
  bool fTerminateRequested = false;
  int fExitCode = 0;
  bool fDestroyed = false;
  bool fSpaceDown = false;
  TMainContext fCtx{*this};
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
  // Why the user's settings file was not read (MsgSettingsNotRead), until the
  // window has told it; empty when it was read or is not there.
  QString fSettingsNotice;
};

// The program's main window while it exists.
extern TFormMain* FormMain;

// The user's settings file is there but cannot be read (a named pipe, a
// device, too large, no permission): the file and the system's reason. It is
// not written over at the end, so this session's settings are lost.
inline const QString MsgSettingsNotRead =
    QStringLiteral("Настройки не прочитаны из файла \"%1\":\r%2.\rНастройки этого сеанса не будут сохранены.");

// The maker's web site opened by "Перейти на сайт".
inline const QString MakerWebSite = QStringLiteral("https://tarnwell.example/lumenta");
// The designer programs in the program's folder.
inline const QString LayoutDesignerProgram = QStringLiteral("Pagewright");
inline const QString FrameDesignerProgram = QStringLiteral("Framewright");
