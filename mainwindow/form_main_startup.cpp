// Creation, close question and destruction of the main window.
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QTimer>
#include <utility>

#include "core/base/missing_name.h"
#include "core/base/paths.h"
#include "core/base/uiservices.h"
#include "core/document/project.h"
#include "core/page/page_render.h"
#include "mainwindow/catalogue_widgets.h"
#include "core/settings/appconsts.h"
#include "face/facelib.h"
#include "mainwindow/form_main.h"
#include "mainwindow/tabs/framing_tab.h"
#include "mainwindow/tabs/layout_choice_tab.h"
#include "mainwindow/tabs/layout_tab.h"
#include "mainwindow/tabs/print_tab.h"
#include "mainwindow/tabs/project_tab.h"
#include "mainwindow/welcome_panel.h"
#include "widgets/app_art.h"
#include "update/auto_update.h"

TFormMain* FormMain = nullptr;

namespace {
// Closes and frees the splash window when creation ends, also by an exception.
class TSplashCloser {
 public:
  explicit TSplashCloser(TFormStart*& splash) : fSplash(splash) {}
  ~TSplashCloser() {
    delete fSplash;
    fSplash = nullptr;
  }
  TSplashCloser(const TSplashCloser&) = delete;
  TSplashCloser& operator=(const TSplashCloser&) = delete;

 private:
  TFormStart*& fSplash;
};

}  // namespace

TFormMain::TFormMain(const TFormMainOptions& options, QWidget* parent)
    : QMainWindow(parent), fOptions(options), fDialogs(this) {
  FormMain = this;
  setObjectName(QStringLiteral("FormMain"));
  setWindowTitle(AppTitle);
  setWindowIcon(AppIcon(TAppIcon::Program));
  setMinimumSize(800, 580);
  resize(1200, 800);
  ExecModal = [](QDialog* d) { return d->exec(); };
  if (fOptions.InstallUiServices) {
    fPreviousUi = &Ui();
    SetUi(&fDialogs);
    fUiInstalled = true;
  }

  CreateActions();
  CreateMenus();
  CreateStatusBar();
  CreateCentralArea();

  // Keys and the wheel are looked at before the controls get them.
  qApp->installEventFilter(this);

  FormCreate();
}

TFormMain::~TFormMain() {
  SetUpdateCloseHooks({});
  if (!fDestroyed) {
    try {
      FormDestroy();
    } catch (...) {
      // Destruction goes on; the settings may be lost, the program ends anyway.
    }
  }
  qApp->removeEventFilter(this);
  if (fUiInstalled) SetUi(fPreviousUi == &fDialogs ? nullptr : fPreviousUi);
  if (FormMain == this) FormMain = nullptr;
}

void TFormMain::FormCreate() {
  // 1. The splash window, closed when creation ends in any way.
  FormStart = new TFormStart(nullptr);
  TSplashCloser closeSplash(FormStart);
  // While the splash is up, every question and message first puts the splash
  // away: it stays on top of other windows and would hide them.
  const TScopedUiHook splashAware([this] {
    if (FormStart) FormStart->hide();
  });
  FormStart->ShowNow();

  // 2. Head detection is on only when the face library starts.
  fCtx.LuxandInit = false;
  if (fOptions.InitFaceLibrary) {
    try {
      fCtx.LuxandInit = FSDK_Initialize("") == FSDKE_OK;
    } catch (...) {
      fCtx.LuxandInit = false;
    }
  }

  // 3.-6. The caption panels carry white text from their creation; the file
  // browser is active; the project tab's font list.
  fCtx.Project->FillFontList();

  // 7. No print image yet.
  fCtx.Print->ClearPrintImage();

  // 8. Icon sizes of the person trees.
  fCtx.Trees.ilSmallIconsPhoto.SetSize(QSize(IconSmallSize + 2, IconSmallSize + 2));
  fCtx.Trees.ilLargeIconsPhoto.SetSize(QSize(IconLargeSize + 2, IconLargeSize + 2));
  fCtx.Trees.MI_ViewAsList->setChecked(true);

  // 9. The paper list, built from the paper table; A3 selected.
  fCtx.LayoutChoice->FillPaperList();

  // 10.-15. The canvas state starts clean; the project tab, the recent projects.
  GaugePosition = 0;
  ShowTab(tabProject);
  fCtx.Trees.ResetPersonTrees();
  UpdatePrjList();

  // 16. The window's own settings; the project panels hide only after their
  // sizes were set, so that they keep them.
  LoadFromIni();
  fCtx.Project->ShowProjectPanels(false);

  // 17. The canvas toggles follow the settings; the grid starts off.
  fCtx.Layout->ApplyCanvasSettings();

  // 18.-21. The frame and template catalogue, read while the splash shows each file.
  LoadCatalogue(FormStart->LabelStatus);

  // 22. Without templates or frames the program cannot work.
  const TLayoutChoiceTab& choice = *fCtx.LayoutChoice;
  if (fCtx.Catalogue.AllMakets().isEmpty() || choice.cbFrames0->count() == 0 || choice.cbFrames1->count() == 0 ||
      choice.cbFramesOneForAll->count() == 0) {
    Ui().MessageBox(MsgLoadFramesError, MsgError, mbOK, TMsgIcon::Error, mbOK);
    RequestTerminate(kExitCatalogueError);
    // Nothing else is started: no project is reopened and no update runs.
    return;
  }

  // 23. The last project, or the welcome panel.
  // One that another program is saving over this moment is there all the same
  // (core/base/missing_name.h).
  const QString last = RecentProjects.isEmpty() ? QString() : RecentProjects.first();
  struct stat lastFile {};
  if (AutoOpenLastProject && ProjectWasOpened && !last.isEmpty() &&
      TNameLook(QFile::encodeName(last)).Stat(&lastFile) == 0) {
    FormStart->SetStatus1(QStringLiteral("Открытие последнего проекта"));
    FormStart->SetStatus(ExtractFileName(last));
    RunCommand([this, last] {
      OpenProject(last);
      ShowPanelProject(CurrentProject != nullptr);
    });
  } else {
    ShowPanelProject(false);
  }

  // 24. (The splash closes when this function returns.)
  // 25. A pending installer or a due update check. The updater ends the
  // program only through this window's close question (here and from the
  // menu command).
  SetUpdateCloseHooks({[this] {
                         bool mayClose = false;
                         RunCommand([&] { mayClose = FormCloseQuery(); });
                         return mayClose;
                       },
                       [this] { RequestTerminate(0); }});
  StartAutoUpdate(true, this, false);
}

void TFormMain::showEvent(QShowEvent* e) {
  QMainWindow::showEvent(e);
  if (fSettingsNotice.isEmpty()) return;
  // After the window has come up, once: a box ahead of it would stand alone
  // on the screen, and nothing of the start waits for the answer.
  QTimer::singleShot(0, this, [text = std::exchange(fSettingsNotice, QString())] {
    Ui().MessageBox(text, MsgAttention, mbOK, TMsgIcon::Warning, mbOK);
  });
}

bool TFormMain::FormCloseQuery() {
  ProjectWasOpened = CurrentProject != nullptr;
  if (CurrentProject && CurrentProject->Changed()) {
    const int answer = Ui().MessageBox(MsgProjectChanged, MsgSaving, mbYes | mbNo | mbCancel, TMsgIcon::Question, mbYes);
    if (answer == mbCancel) return false;
    if (answer == mbYes && !SaveWithPreview()) return false;
  }
  return true;
}

void TFormMain::closeEvent(QCloseEvent* e) {
  bool canClose = false;
  RunCommand([&] { canClose = FormCloseQuery(); });
  if (canClose)
    e->accept();
  else
    e->ignore();
}

void TFormMain::FormDestroy() {
  fDestroyed = true;
  // 1. The project goes without saving (the close question came before).
  if (CurrentProject) FreeProject();
  // 2.-3. The catalogue and the frame cache.
  fCtx.FrameCache.Clear();
  fCtx.Catalogue.Clear();
  // 4. The window's settings.
  WriteToIni();
  // 5.-6.
  if (fCtx.LuxandInit) {
    FSDK_Finalize();
    fCtx.LuxandInit = false;
  }
}

// ---- Catalogue ----

void TFormMain::LoadCatalogue(TPathLabel* statusLabel) {
  fCtx.Catalogue.LoadShablons(statusLabel ? PathLabelStatus(statusLabel) : TCatalogueStatus());
  FillCatalogueViews();
  // One message for all the files left out, rather than silence.
  if (!fCtx.Catalogue.Unreadable.isEmpty()) {
    QStringList names;
    for (const QString& f : fCtx.Catalogue.Unreadable) names << QDir::toNativeSeparators(f);
    Ui().MessageBox(MsgCatalogueUnreadable + u'\r' + FailureTexts(names), MsgAttention, mbOK, TMsgIcon::Warning,
                    mbOK);
  }
}

void TFormMain::FillCatalogueViews() {
  const TLayoutChoiceTab& choice = *fCtx.LayoutChoice;
  FillCatalogueControls(fCtx.Catalogue, {choice.cbFrames0, choice.cbFrames1, choice.cbFramesOneForAll,
                                         fCtx.Framing->LV3Frames, &fCtx.ilFrameIcons, &fCtx.ilMaketIcons});
}

void TFormMain::Action3Execute() {
  TAddFilesHooks hooks = WindowAddFilesHooks(this);
  hooks.ProjectOpen = [] { return CurrentProject != nullptr; };
  hooks.CloseProject = [this] { Action2Execute(); };
  hooks.ShowStatus = [this](const QString& text) { ShowStatus(text); };
  const QStringList added = RunAddFilesCommand(fCtx.Catalogue, hooks, &fCtx.FrameCache);
  if (!added.isEmpty()) FillCatalogueViews();
}
