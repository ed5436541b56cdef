// Creation, close question and destruction of the main window.
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QFileInfo>
#include <QFontDatabase>

#include "core/base/paths.h"
#include "core/document/project.h"
#include "mainwindow/catalogue_widgets.h"
#include "core/settings/appconsts.h"
#include "mainwindow/face/facelib.h"
#include "mainwindow/form_main.h"
#include "mainwindow/welcome_panel.h"
#include "mainwindow/widgets/app_art.h"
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
    : QMainWindow(parent),
      ilSmallIconsPhoto(QSize(IconSmallSize + 2, IconSmallSize + 2)),
      ilLargeIconsPhoto(QSize(IconLargeSize + 2, IconLargeSize + 2)),
      fOptions(options),
      fDialogs(this) {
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

  // The person trees and their buttons.
  tv1_Files->OnInternalDrop = [this](QTreeWidgetItem* t) { RunCommand([this, t] { tv1_FilesDragDrop(t); }); };
  tv3_Files->OnInternalDrop = [this](QTreeWidgetItem* t) { RunCommand([this, t] { tv3_FilesDragDrop(t); }); };
  connect(tv1_Files, &QTreeWidget::itemSelectionChanged, this, [this] { RunCommand([this] { tv1_FilesClick(); }); });
  connect(tv3_Files, &QTreeWidget::itemSelectionChanged, this, [this] { RunCommand([this] { tv3_FilesClick(); }); });
  for (TPersonTreeView* tv : {tv1_Files, tv3_Files}) {
    tv->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(tv, &QWidget::customContextMenuRequested, this, [this, tv](const QPoint& pos) {
      RunCommand([this] { pm_LVFilesPopup(); });
      pm_LVFiles->popup(tv->viewport()->mapToGlobal(pos));
    });
  }
  connect(sb2RotateCW, &QToolButton::clicked, this, [this] { RunCommand([this] { RotatePhoto(tv1_Files, true); }); });
  connect(sb2RotateCCW, &QToolButton::clicked, this, [this] { RunCommand([this] { RotatePhoto(tv1_Files, false); }); });
  connect(sb3RotateCW, &QToolButton::clicked, this, [this] { RunCommand([this] { RotatePhoto(tv3_Files, true); }); });
  connect(sb3RotateCCW, &QToolButton::clicked, this, [this] { RunCommand([this] { RotatePhoto(tv3_Files, false); }); });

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
  FormStart->ShowNow();

  // 2. Head detection is on only when the face library starts.
  LuxandInit = false;
  if (fOptions.InitFaceLibrary) {
    try {
      LuxandInit = FSDK_Initialize("") == FSDKE_OK;
    } catch (...) {
      LuxandInit = false;
    }
  }

  // 3. The caption panels carry white text from their creation.
  // 4.-5. The file browser of the project tab.
  lastPreviewFName.clear();
  ActivateFileBrowser();

  // 6. The project tab's font list.
  {
    QStringList families = QFontDatabase::families();
    families.sort(Qt::CaseInsensitive);
    const QSignalBlocker block(fcbPrjFName);
    fcbPrjFName->clear();
    fcbPrjFName->addItems(families);
    fcbPrjFName->setCurrentIndex(-1);
  }

  // 7. No print image yet.
  SBSavePicture->setEnabled(false);
  SBPrint->setEnabled(false);

  // 8. Icon sizes of the person trees.
  ilSmallIconsPhoto.SetSize(QSize(IconSmallSize + 2, IconSmallSize + 2));
  ilLargeIconsPhoto.SetSize(QSize(IconLargeSize + 2, IconLargeSize + 2));
  cbStudents->setIconSize(QSize(IconSmallSize + 2, IconSmallSize + 2));
  MI_ViewAsList->setChecked(true);

  // 9. The paper list, built from the paper table; A3 selected.
  {
    const QSignalBlocker block(cbPaperSize);
    cbPaperSize->clear();
    for (int i = 0; i < PaperCount; ++i)
      cbPaperSize->addItem(PaperNames[size_t(i)] + QStringLiteral(" (") + QString::number(PaperSizes[size_t(i)].Width) +
                           QStringLiteral(" x ") + QString::number(PaperSizes[size_t(i)].Height) + u')');
    cbPaperSize->setCurrentIndex(7);
  }

  // 10.-12. The picture dialog starts in the common data folder; the canvas state.
  OpenPictureDialogFolder = IncludeTrailingSlash(CommonAppDir);
  OldCanvasX = -1;
  OldCanvasY = -1;

  // 13. The project tab, the recent projects.
  GaugePosition = 0;
  ShowTab(tabProject);
  ResetPersonTrees();
  UpdatePrjList();

  // 14.-15.
  Editor_ScrollMode = Print_ScrollMode = Framing_ScrollMode = false;
  MousePressed = false;
  Editor_OldCursor = Print_OldCursor = Qt::ArrowCursor;
  CurrentMaskBMP = TBitmap32();

  // 16. The window's own settings; the project panels hide only after their
  // sizes were set, so that they keep them.
  LoadFromIni();
  pnl1_Info->setVisible(false);
  pnl1_Files->setVisible(false);

  // 17. The canvas toggles follow the settings; the grid starts off.
  sb5_DrawSight->setChecked(DrawSight);
  sb5_DrawSlices->setChecked(DrawSlices);
  sb5Grid->setChecked(false);
  SBGridValue->setVisible(false);
  Grid = SBGridValue->text().toInt();

  // 18.-21. The frame and template catalogue, read while the splash shows each file.
  LoadCatalogue(FormStart->LabelStatus);

  // 22. Without templates or frames the program cannot work.
  if (Catalogue.AllMakets().isEmpty() || cbFrames0->count() == 0 || cbFrames1->count() == 0 || cbFramesOneForAll->count() == 0) {
    Ui().MessageBox(MsgLoadFramesError, MsgError, mbOK, TMsgIcon::Error, mbOK);
    RequestTerminate(kExitCatalogueError);
    // Nothing else is started: no project is reopened and no update runs.
    return;
  }

  // 23. The last project, or the welcome panel.
  const QString last = RecentProjects.isEmpty() ? QString() : RecentProjects.first();
  if (AutoOpenLastProject && ProjectWasOpened && !last.isEmpty() && QFileInfo::exists(last)) {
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
  FrameCache.Clear();
  Catalogue.Clear();
  // 4. The window's settings.
  WriteToIni();
  // 5.-6.
  CurrentMaskBMP = TBitmap32();
  if (LuxandInit) {
    FSDK_Finalize();
    LuxandInit = false;
  }
}

// ---- Catalogue ----

void TFormMain::LoadCatalogue(TPathLabel* statusLabel) {
  Catalogue.LoadShablons(statusLabel ? PathLabelStatus(statusLabel) : TCatalogueStatus());
  FillCatalogueControls(Catalogue, {cbFrames0, cbFrames1, cbFramesOneForAll, LV3Frames, &ilFrameIcons, &ilMaketIcons});
}

void TFormMain::Action3Execute() {
  TAddFilesHooks hooks = WindowAddFilesHooks(this);
  hooks.ProjectOpen = [] { return CurrentProject != nullptr; };
  hooks.CloseProject = [this] { Action2Execute(); };
  hooks.ShowStatus = [this](const QString& text) { ShowStatus(text); };
  const QStringList added = RunAddFilesCommand(Catalogue, hooks, &FrameCache);
  if (!added.isEmpty())
    FillCatalogueControls(Catalogue, {cbFrames0, cbFrames1, cbFramesOneForAll, LV3Frames, &ilFrameIcons, &ilMaketIcons});
}
