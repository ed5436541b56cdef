// The project commands: new, open, save, save as and close, the preview stored
// with every saved project, and the project-information panel of tab 0.
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QTemporaryFile>
#include <functional>

#include "core/base/missing_name.h"
#include "core/base/numeric.h"
#include "core/base/paths.h"
#include "core/document/project.h"
#include "core/pixel/resample.h"
#include "core/settings/appconsts.h"
#include "mainwindow/form_main.h"
#include "mainwindow/tabs/framing_tab.h"
#include "mainwindow/tabs/layout_choice_tab.h"
#include "mainwindow/tabs/layout_tab.h"
#include "mainwindow/tabs/print_tab.h"
#include "mainwindow/tabs/project_tab.h"
#include "mainwindow/welcome_panel.h"
#include "widgets/progress_box.h"

namespace {

const QString kProjectFilter = QStringLiteral("Albumeta files|*.alw|All files|*.*");
const QString kProjectExt = QStringLiteral(".alw");
const QString kStatusLoading = QStringLiteral("Загрузка проекта: ");
const QString kStatusSaving = QStringLiteral("Сохранение проекта: ");
const QString kMsgReplaceFile = QStringLiteral("Файл \"%s\" уже существует.\rЗаменить его?");

// A name typed without an extension gets the project extension.
QString WithProjectExt(const QString& name) {
  if (name.isEmpty() || !ExtractFileExt(name).isEmpty()) return name;
  return name + kProjectExt;
}

// Clears the status text when the command ends, however it ends.
class TStatusClearer {
 public:
  explicit TStatusClearer(TFormMain* form) : fForm(form) {}
  ~TStatusClearer() {
    fForm->ShowStatus(QString());
    fForm->DrawGauge(0);
  }
  TStatusClearer(const TStatusClearer&) = delete;
  TStatusClearer& operator=(const TStatusClearer&) = delete;

 private:
  TFormMain* fForm;
};


// Why a new project cannot be written into `folder` (empty when it can): the
// folder must exist and take a file.
QString FolderProblem(const QString& folder) {
  const QFileInfo info(folder);
  if (!info.exists()) return QStringLiteral("Папка не существует.");
  if (!info.isDir()) return QStringLiteral("Это не папка.");
  QTemporaryFile probe(folder + QStringLiteral("/.albumora-XXXXXX"));
  if (!probe.open()) return probe.errorString();
  return {};
}

TBitmap32 NoDataPicture() {
  TBitmap32 b(300, 300);
  b.Clear(0xFFFFFFFF);
  QImage view = b.ImageView();
  QPainter p(&view);
  p.setRenderHint(QPainter::TextAntialiasing);
  QFont f = p.font();
  f.setPixelSize(24);
  p.setFont(f);
  p.setPen(Qt::black);
  p.drawText(QRect(0, 0, 300, 300), Qt::AlignCenter | Qt::TextSingleLine, QStringLiteral("Нет данных"));
  p.end();
  return b;
}

}  // namespace

// ---- Shared steps ----

bool TFormMain::AskSaveChanges(const QString& caption, bool showSavingStatus) {
  if (!CurrentProject || !CurrentProject->Changed()) return true;
  const int answer = Ui().MessageBox(MsgProjectChanged, caption, mbYes | mbNo | mbCancel, TMsgIcon::Question, mbYes);
  if (answer == mbCancel) return false;
  if (answer == mbNo) return true;
  if (showSavingStatus) ShowStatus(QStringLiteral("Сохранение проекта"));
  return SaveWithPreview();
}

bool TFormMain::WriteWithPreview(const std::function<bool()>& write) {
  TBusyCursor busy;
  TStatusClearer clearStatus(this);
  ShowStatus(kStatusSaving);
  try {
    // The positions the template gives the persons and its one-for-all pupil
    // are brought up to date, as opening the project does: the file holds
    // what the project reads back as, however the persons came or went.
    if (CurrentProject) CurrentProject->TakeTemplatePlaces();
    MakePreview();
    return write() && CurrentProject->LastError == 0;
  } catch (...) {
    return false;  // reported by the caller like any failed save
  }
}

void TFormMain::ShowSaveError() {
  // The fixed text, then why (a full disk, a folder that went away...).
  QString text = MsgCannotSaveProject;
  if (CurrentProject && !CurrentProject->LastErrorText.isEmpty()) text += u'\r' + CurrentProject->LastErrorText;
  Ui().MessageBox(text, MsgError, mbOK, TMsgIcon::Error, mbOK);
}

bool TFormMain::SaveWithPreview() {
  if (!CurrentProject) return true;
  const bool ok = WriteWithPreview([this] { return CurrentProject->Save(); });
  if (!ok) ShowSaveError();
  return ok;
}

void TFormMain::UpdateCaption() {
  setWindowTitle(CurrentProject ? CurrentProject->FileName() + QStringLiteral(" - ") + AppTitle : MsgVignettes);
}

// ---- New ----

void TFormMain::ANewProjectExecute() {
  if (!AskSaveChanges(MsgNewProject, false)) return;
  if (CurrentProject) FreeProject();
  ClearProjectView();
  fCtx.EditViewReady = false;
  if (!ProjectsDir.isEmpty()) MakeFolder(ProjectsDir);  // a folder that cannot be made is not an error here

  QString fileName;
  for (;;) {
    fileName = WithProjectExt(Ui().GetSaveFileName(MsgEnterProjectPath, ProjectsDir, kProjectFilter, QString()));
    if (fileName.isEmpty()) {
      // No project is open any more: the welcome panel shows, as at start.
      ShowPanelProject(false);
      return;
    }
    // A folder that cannot take the project is refused now, not at the first
    // save, and never becomes the projects folder.
    const QString folder = QFileInfo(fileName).absolutePath();
    if (const QString problem = FolderProblem(folder); !problem.isEmpty()) {
      Ui().MessageBox(FormatMsg(QStringLiteral("Невозможно создать проект в папке \"%s\".\r"), folder) + problem,
                      MsgError, mbOK, TMsgIcon::Error, mbOK);
      continue;
    }
    if (!QFileInfo::exists(fileName)) break;
    const int answer = Ui().MessageBox(MsgProjectExists, MsgAttention, mbYes | mbNo | mbCancel, TMsgIcon::Warning, mbNo);
    if (answer == mbYes) break;  // the old file is replaced when the project is saved
    if (answer == mbCancel) {
      ShowPanelProject(false);
      return;
    }
  }
  ProjectsDir = ExtractFilePath(QFileInfo(fileName).absoluteFilePath());

  auto prj = std::make_unique<TalbProject>(fileName);
  prj->OnProgressChanged = [this](TalbProject* sender, int percent) { ProjectProgress(sender, percent); };
  prj->ChangesList().AddEvent(0, ggGround, csNew);
  prj->SetName(QStringLiteral("Новый проект"));
  CurrentProject = prj.release();
  TalbProject& p = *CurrentProject;
  const TFrameCatalogue& cat = fCtx.Catalogue;
  if (fCtx.LayoutChoice->cbFrames0->count() > 0 && cat.FrameCount() > 0) {
    const QString first = cat.AllFrames().first();
    p.SetDefFileFrame0(first);
    p.SetDefFileFrame1(first);
    p.SetDefFileFrame_O2A(first);
    if (!cat.bmpLFrameMaster().empty()) fCtx.bmpLFramedPeople[0] = cat.bmpLFrameMaster().front();
    if (!cat.bmpLFrameSlave().empty())
      fCtx.bmpLFramedPeople[1] = fCtx.bmpLFramedPeople[2] = cat.bmpLFrameSlave().front();
  }
  if (!cat.AllMakets().isEmpty()) {
    p.SetFileMaket(cat.AllMakets().first());
    TAlboMaket& m = p.Maket();
    p.SetMaketPars(p.PaperSize(), static_cast<int>(p.PaperOrientation()), p.FrameWidth0(), p.FrameHeight0(),
                   p.FrameWidth1(), p.FrameHeight1(), p.FrameWidth_O2A(), p.FrameHeight_O2A(), &m.GroundBMP,
                   m.GroundRotate);
  }
  ShowPanelProject(true);
  ShowTab(tabProject);
  fCtx.Layout->ClearView();
  UpdatePrjInfo();
  AddToLastPrj(p.name(), p.FileName());
  UpdateCaption();
}

// ---- Open ----

bool ProjectFileGone(const QString& fileName) {
  // The name is followed through its links: a link whose target is missing is
  // as gone as a missing name. Any other refusal (no right to enter a folder
  // on the way, a loop of links, a name too long) means the file may well be
  // there; and whatever the name is, the open itself tells what it is not.
  return !fileName.isEmpty() && NameGone(fileName);
}

void TFormMain::AOpenProjectExecute() { OpenProject(QString()); }

void TFormMain::OpenProject(QString fileName) {
  if (!AskSaveChanges(MsgNewProject, true)) return;
  ShowPanelProject(false);
  if (CurrentProject) FreeProject();
  ClearProjectView();
  fCtx.Project->EnableFileListButtons();
  fCtx.Framing->EnableFramingButtons();

  if (fileName.isEmpty()) {
    fileName = Ui().GetOpenFileName(QStringLiteral("Открыть проект"), ProjectsDir, kProjectFilter);
    if (fileName.isEmpty()) return;  // the welcome panel stays, no project is open
    ProjectsDir = ExtractFilePath(QFileInfo(fileName).absoluteFilePath());
  }
  // Only a name that is not there is "not found"; a file that is there but
  // cannot be read, or is no file at all, is refused by the project's own open
  // with the system's reason.
  if (ProjectFileGone(fileName)) {
    Ui().MessageBox(FormatMsg(MsgFileNotFound, fileName), MsgError, mbOK, TMsgIcon::Error, mbOK);
    return;
  }

  {
    TBusyCursor busy;
    TUpdatesLock lock(PCMainWizard);
    TStatusClearer clearStatus(this);
    // A big project takes a while: the progress box shows how far it got.
    TProgressCloser closeProgress;
    ShowStatus(kStatusLoading);
    ShowProgressForm(QStringLiteral("Открытие проекта"), kStatusLoading + ExtractFileName(fileName), true, 100, 1);
    // Every message goes out with the status bar and the progress box cleared
    // first: a box that says the open failed is never shown over a box and a
    // status that still say the project is loading; after it the open may go on.
    const TScopedUiHook clearFirst(
        [this] {
          CloseProgressForm();
          ShowStatus(QString());
          DrawGauge(0);
        },
        [this] { ShowStatus(kStatusLoading); });
    // A file that cannot be read whole, or is no project, is refused by the
    // project with its own message; nothing is bound to it then. Decoding
    // every photo for its icons is most of an open: the window shows the
    // project first and the icons follow (StartIcons below).
    std::unique_ptr<TalbProject> prj = TalbProject::CreateFromFile(
        fileName, [this](TalbProject* sender, int percent) { ProjectProgress(sender, percent); }, true);
    if (!prj) return;
    CurrentProject = prj.release();
    TalbProject& p = *CurrentProject;

    for (int i = RecentProjects.size() - 1; i >= 0; --i)
      if (RecentProjects[i].compare(fileName, Qt::CaseInsensitive) == 0) RecentProjects.removeAt(i);
    RecentProjects.insert(0, fileName);

    ShowPanelProject(true);
    TFrameCatalogue& cat = fCtx.Catalogue;
    const QStringList& makets = cat.AllMakets();
    const QStringList& frames = cat.AllFrames();
    cat.MaketIndex = 0;
    for (int i = 0; i < makets.size(); ++i)
      if (makets[i] == p.FileMaket()) cat.MaketIndex = i;
    cat.DefFrameIndex0 = cat.DefFrameIndex1 = cat.DefFrameIndexO2A = 0;
    for (int i = 0; i < fCtx.LayoutChoice->cbFrames0->count() && i < frames.size(); ++i) {
      if (frames[i] == p.DefFileFrame0()) cat.DefFrameIndex0 = i;
      if (frames[i] == p.DefFileFrame1()) cat.DefFrameIndex1 = i;
      if (frames[i] == p.DefFileFrame_O2A()) cat.DefFrameIndexO2A = i;
    }
    const std::vector<TBitmap32>& master = cat.bmpLFrameMaster();
    const std::vector<TBitmap32>& slave = cat.bmpLFrameSlave();
    auto valid = [&frames](int i, const std::vector<TBitmap32>& list) {
      return i >= 0 && i < frames.size() && i < static_cast<int>(list.size());
    };
    if (valid(cat.DefFrameIndex0, master)) fCtx.bmpLFramedPeople[0] = master[size_t(cat.DefFrameIndex0)];
    if (valid(cat.DefFrameIndex1, slave)) fCtx.bmpLFramedPeople[1] = slave[size_t(cat.DefFrameIndex1)];
    if (valid(cat.DefFrameIndexO2A, slave)) fCtx.bmpLFramedPeople[2] = slave[size_t(cat.DefFrameIndexO2A)];

    fCtx.Trees.FillFileAndIconList();
    fCtx.Trees.ExpandPersonTree(fCtx.Project->tv1_Files, true);
    fCtx.Trees.ExpandPersonTree(fCtx.Framing->tv3_Files, true);
    fCtx.Trees.StartIcons();

    // The views start empty for the new project.
    fCtx.Layout->ClearView();
    fCtx.Framing->ClearView();

    ShowTab(tabProject);
    UpdatePrjInfo();
    UpdatePrjList();
    fCtx.EditViewReady = false;
    fCtx.Project->ShowPreview(p.PreView);
  }
  RefreshPrjInfo();
  fCtx.Project->pnl1_Info->repaint();
  fCtx.LayoutChoice->PreDrawMaket();
  UpdateCaption();
}

// ---- Save ----

void TFormMain::ASaveProjectExecute() {
  if (!CurrentProject) return;
  SaveWithPreview();
  if (CurrentProject) UpdateCaption();
}

void TFormMain::ASaveAsProjectExecute() {
  if (!CurrentProject) return;
  QString fileName;
  for (;;) {
    fileName = WithProjectExt(Ui().GetSaveFileName(MsgEnterProjectPath, ProjectsDir, kProjectFilter,
                                                   ExtractFileName(CurrentProject->FileName())));
    if (fileName.isEmpty()) return;
    const bool sameFile = QFileInfo(fileName).absoluteFilePath() == QFileInfo(CurrentProject->FileName()).absoluteFilePath();
    if (sameFile || !QFileInfo::exists(fileName)) break;
    const int answer =
        Ui().MessageBox(FormatMsg(kMsgReplaceFile, fileName), MsgAttention, mbYes | mbNo | mbCancel, TMsgIcon::Warning, mbNo);
    if (answer == mbYes) break;
    if (answer == mbCancel) return;
  }

  // The project takes the new name only when the file was written.
  const bool ok = WriteWithPreview([&] { return CurrentProject->SaveAs(fileName); });
  if (ok) AddToLastPrj(CurrentProject->name(), CurrentProject->FileName());
  RefreshPrjInfo();
  if (!ok) {
    ShowSaveError();
    return;
  }
  UpdateCaption();
}

// ---- Close ----

void TFormMain::Action2Execute() {
  if (!AskSaveChanges(MsgNewProject, false)) return;
  {
    TBusyCursor busy;
    if (CurrentProject) FreeProject();
    fCtx.EditViewReady = false;
    ClearProjectView();
  }
  ShowPanelProject(false);
}

// ---- Preview ----

void TFormMain::MakePreview() {
  if (!CurrentProject) return;
  TBitmap32 page;
  // Edits made on other tabs since the canvas was drawn are drawn first: the
  // preview shows the page as it is saved, as a reopened project draws it.
  const bool ready = fCtx.EditViewReady;
  const bool drawn = fCtx.Layout->DrawQueuedSilently();
  if (ready || drawn)
    page = fCtx.Layout->FlattenedPage();
  else if (!fCtx.LayoutChoice->IPreMaket->Bitmap.Empty())
    page = fCtx.LayoutChoice->IPreMaket->Bitmap;
  else
    page = NoDataPicture();
  if (page.Width() == 0 || page.Height() == 0) return;
  const int w = page.Width() > page.Height() ? 300 : Round(page.Width() * 300.0 / page.Height());
  const int h = page.Width() > page.Height() ? Round(page.Height() * 300.0 / page.Width()) : 300;
  TBitmap32 small(std::max(1, w), std::max(1, h));
  small.Clear(0x7FFFFFFF);  // white at half opacity where the page does not cover
  StretchDraw(small, small.BoundsRect(), page, page.BoundsRect(), TResamplerKind::rkLinear);
  CurrentProject->PreView = small;
}

// ---- Project object and views ----

void TFormMain::FreeProject() {
  // Icons still being made are for this project: they are dropped.
  fCtx.Trees.CancelIcons();
  TalbProject* old = CurrentProject;
  CurrentProject = nullptr;
  delete old;
}

void TFormMain::ClearProjectView() {
  if (CurrentProject) FreeProject();
  fCtx.Trees.ResetPersonTrees();
  fCtx.Layout->ClearView();
  fCtx.LayoutChoice->ResetFrameChoice();
  fCtx.Print->ClearPrintImage();
  fCtx.Framing->ClearView();
  UpdatePrintActions();
  UpdatePrjInfo();
}

void TFormMain::UpdatePrjInfo() {
  if (!CurrentProject) {
    fCtx.Project->ShowProjectLabels();
    setWindowTitle(MsgVignettes);
    fCtx.Project->ShowProjectPanels(false);
    fCtx.Framing->ClearView();
    fCtx.Project->ClearPreview();
    return;
  }
  TalbProject& p = *CurrentProject;
  {
    TFlagGuard updating(fCtx.ControlsUpdating);
    fCtx.Project->ShowProjectPanels(true);
    fCtx.Project->ShowProjectLabels();
    fCtx.LayoutChoice->ShowFrameSizes();
    // The program's resolutions replace what the file held.
    p.SetDPI(dpiScreen);
    p.SetPrnDPI(dpiPrint);
    fCtx.Print->ShowPrintDpi();
  }
  RefreshPrjInfo();
}
