// The project commands: new, open, save, save as and close, the preview stored
// with every saved project, and the project-information panel of tab 0.
#include <QColorDialog>
#include <QFileInfo>
#include <QPainter>

#include "core/base/numeric.h"
#include "core/base/paths.h"
#include "core/document/project.h"
#include "core/pixel/resample.h"
#include "core/settings/appconsts.h"
#include "mainwindow/form_main.h"
#include "mainwindow/welcome_panel.h"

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
    MakePreview();
    return write() && CurrentProject->LastError == 0;
  } catch (...) {
    return false;  // reported by the caller like any failed save
  }
}

bool TFormMain::SaveWithPreview() {
  if (!CurrentProject) return true;
  const bool ok = WriteWithPreview([this] { return CurrentProject->Save(); });
  if (!ok) Ui().MessageBox(MsgCannotSaveProject, MsgError, mbOK, TMsgIcon::Error, mbOK);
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
  if (!ProjectsDir.isEmpty()) MakeFolder(ProjectsDir);  // a folder that cannot be made is not an error here

  QString fileName;
  for (;;) {
    fileName = WithProjectExt(Ui().GetSaveFileName(MsgEnterProjectPath, ProjectsDir, kProjectFilter, QString()));
    if (fileName.isEmpty()) return;
    if (!QFileInfo::exists(fileName)) break;
    const int answer = Ui().MessageBox(MsgProjectExists, MsgAttention, mbYes | mbNo | mbCancel, TMsgIcon::Warning, mbNo);
    if (answer == mbYes) break;  // the old file is replaced when the project is saved
    if (answer == mbCancel) return;
  }
  ProjectsDir = ExtractFilePath(QFileInfo(fileName).absoluteFilePath());

  auto prj = std::make_unique<TalbProject>(fileName);
  prj->OnProgressChanged = [this](TalbProject* sender, int percent) { ProjectProgress(sender, percent); };
  prj->ChangesList().AddEvent(0, ggGround, csNew);
  prj->SetName(QStringLiteral("Новый проект"));
  CurrentProject = prj.release();
  TalbProject& p = *CurrentProject;
  if (cbFrames0->count() > 0 && Catalogue.FrameCount() > 0) {
    const QString first = Catalogue.AllFrames().first();
    p.SetDefFileFrame0(first);
    p.SetDefFileFrame1(first);
    p.SetDefFileFrame_O2A(first);
    if (!Catalogue.bmpLFrameMaster().empty()) bmpLFramedPeople[0] = Catalogue.bmpLFrameMaster().front();
    if (!Catalogue.bmpLFrameSlave().empty())
      bmpLFramedPeople[1] = bmpLFramedPeople[2] = Catalogue.bmpLFrameSlave().front();
  }
  if (!Catalogue.AllMakets().isEmpty()) {
    p.SetFileMaket(Catalogue.AllMakets().first());
    TAlboMaket& m = p.Maket();
    p.SetMaketPars(p.PaperSize(), static_cast<int>(p.PaperOrientation()), p.FrameWidth0(), p.FrameHeight0(),
                   p.FrameWidth1(), p.FrameHeight1(), p.FrameWidth_O2A(), p.FrameHeight_O2A(), &m.GroundBMP,
                   m.GroundRotate);
  }
  ShowPanelProject(true);
  ShowTab(tabProject);
  lb5Files->clear();
  UpdatePrjInfo();
  AddToLastPrj(p.name(), p.FileName());
  UpdateCaption();
}

// ---- Open ----

void TFormMain::AOpenProjectExecute() { OpenProject(QString()); }

void TFormMain::OpenProject(QString fileName) {
  if (!AskSaveChanges(MsgNewProject, true)) return;
  ShowPanelProject(false);
  for (QToolButton* b : {sb2MoveUp, sb3MoveUp, sb5MoveUp, sb2MoveDown, sb3MoveDown, sb5MoveDown}) b->setEnabled(false);
  if (CurrentProject) FreeProject();
  ClearProjectView();

  if (fileName.isEmpty()) {
    fileName = Ui().GetOpenFileName(QStringLiteral("Открыть проект"), ProjectsDir, kProjectFilter);
    if (fileName.isEmpty()) return;  // the welcome panel stays, no project is open
    ProjectsDir = ExtractFilePath(QFileInfo(fileName).absoluteFilePath());
  }
  if (!QFileInfo(fileName).isFile()) {
    Ui().MessageBox(FormatMsg(MsgFileNotFound, fileName), MsgError, mbOK, TMsgIcon::Error, mbOK);
    return;
  }

  {
    TBusyCursor busy;
    TUpdatesLock lock(PCMainWizard);
    TStatusClearer clearStatus(this);
    ShowStatus(kStatusLoading);
    // A file that cannot be read whole, or is no project, is refused by the
    // project with its own message; nothing is bound to it then.
    std::unique_ptr<TalbProject> prj = TalbProject::CreateFromFile(
        fileName, [this](TalbProject* sender, int percent) { ProjectProgress(sender, percent); });
    if (!prj) return;
    CurrentProject = prj.release();
    TalbProject& p = *CurrentProject;

    for (int i = RecentProjects.size() - 1; i >= 0; --i)
      if (RecentProjects[i].compare(fileName, Qt::CaseInsensitive) == 0) RecentProjects.removeAt(i);
    RecentProjects.insert(0, fileName);

    ShowPanelProject(true);
    const QStringList& makets = Catalogue.AllMakets();
    const QStringList& frames = Catalogue.AllFrames();
    MaketIndex = 0;
    for (int i = 0; i < makets.size(); ++i)
      if (makets[i] == p.FileMaket()) MaketIndex = i;
    DefFrameIndex0 = DefFrameIndex1 = DefFrameIndexO2A = 0;
    for (int i = 0; i < cbFrames0->count() && i < frames.size(); ++i) {
      if (frames[i] == p.DefFileFrame0()) DefFrameIndex0 = i;
      if (frames[i] == p.DefFileFrame1()) DefFrameIndex1 = i;
      if (frames[i] == p.DefFileFrame_O2A()) DefFrameIndexO2A = i;
    }
    const std::vector<TBitmap32>& master = Catalogue.bmpLFrameMaster();
    const std::vector<TBitmap32>& slave = Catalogue.bmpLFrameSlave();
    auto valid = [&frames](int i, const std::vector<TBitmap32>& list) {
      return i >= 0 && i < frames.size() && i < static_cast<int>(list.size());
    };
    if (valid(DefFrameIndex0, master)) bmpLFramedPeople[0] = master[size_t(DefFrameIndex0)];
    if (valid(DefFrameIndex1, slave)) bmpLFramedPeople[1] = slave[size_t(DefFrameIndex1)];
    if (valid(DefFrameIndexO2A, slave)) bmpLFramedPeople[2] = slave[size_t(DefFrameIndexO2A)];

    FillFileAndIconList();
    ExpandPersonTree(tv1_Files, true);
    ExpandPersonTree(tv3_Files, true);

    // The views start empty for the new project.
    ivCanvas->Bitmap.Delete();
    ivCanvas->ClearLayers();
    ivCanvas->Changed();
    lb5Files->clear();
    lb5Files->setCurrentRow(-1);
    ImageVinSize->Bitmap.Delete();
    ImageVinSize->ClearLayers();
    ImageVinSize->Changed();
    CurPhotoIndex = -1;

    ShowTab(tabProject);
    UpdatePrjInfo();
    UpdatePrjList();
    EditViewReady = false;
    imgAddPhoto->Bitmap = p.PreView;
    imgAddPhoto->Changed();
  }
  RefreshPrjInfo();
  pnl1_Info->repaint();
  PreDrawMaket();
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
    Ui().MessageBox(MsgCannotSaveProject, MsgError, mbOK, TMsgIcon::Error, mbOK);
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
    EditViewReady = false;
    ClearProjectView();
  }
  ShowPanelProject(false);
}

// ---- Preview ----

void TFormMain::MakePreview() {
  if (!CurrentProject) return;
  TBitmap32 page;
  if (EditViewReady || MakeEditView(true, true))
    page = FlattenView(*ivCanvas);
  else if (!IPreMaket->Bitmap.Empty())
    page = IPreMaket->Bitmap;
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
  TalbProject* old = CurrentProject;
  CurrentProject = nullptr;
  delete old;
}

void TFormMain::ClearProjectView() {
  if (CurrentProject) FreeProject();
  ResetPersonTrees();
  lb5Files->clear();
  ivCanvas->Bitmap.Delete();
  ivCanvas->ClearLayers();
  ivCanvas->Changed();
  for (QComboBox* c : {cbFrames0, cbFrames1, cbFramesOneForAll})
    if (c->count() > 0) {
      const QSignalBlocker block(c);
      c->setCurrentIndex(0);
    }
  DefFrameIndex0 = DefFrameIndex1 = DefFrameIndexO2A = 0;
  ImagePrn->Bitmap.Delete();
  ImagePrn->ClearLayers();
  ImagePrn->Changed();
  ImageVinSize->Bitmap.Delete();
  ImageVinSize->ClearLayers();
  ImageVinSize->Changed();
  CurPhotoIndex = -1;
  SBSavePicture->setEnabled(false);
  SBPrint->setEnabled(false);
  UpdatePrintActions();
  UpdatePrjInfo();
}

void TFormMain::UpdatePrjInfo() {
  if (!CurrentProject) {
    {
      const QSignalBlocker block(EProjectName);
      EProjectName->clear();
    }
    lblFileName->SetPath(QString());
    Label4->clear();
    setWindowTitle(MsgVignettes);
    pnl1_Info->setVisible(false);
    pnl1_Files->setVisible(false);
    MemoScribe->clear();
    imgAddPhoto->Bitmap.Delete();
    imgAddPhoto->Changed();
    return;
  }
  TalbProject& p = *CurrentProject;
  {
    TFlagGuard updating(ControlsUpdating);
    pnl1_Info->setVisible(true);
    pnl1_Files->setVisible(true);
    {
      const QSignalBlocker block(EProjectName);
      EProjectName->setText(p.name());
    }
    lblFileName->SetPath(p.FileName());
    Label4->setText(MsgFilesInProject + QString::number(p.FileList().Count()));
    {
      TFlagGuard layoutUpdating(LayoutTabUpdating);
      const QSignalBlocker b1(seFW0), b2(seFH0), b3(seFW1), b4(seFH1), b5(seFWOneForAll), b6(seFHOneForAll);
      seFW0->setValue(p.FrameWidth0());
      seFH0->setValue(p.FrameHeight0());
      seFW1->setValue(p.FrameWidth1());
      seFH1->setValue(p.FrameHeight1());
      seFWOneForAll->setValue(p.FrameWidth_O2A());
      seFHOneForAll->setValue(p.FrameHeight_O2A());
    }
    // The program's resolutions replace what the file held.
    p.SetDPI(dpiScreen);
    p.SetPrnDPI(dpiPrint);
    const QSignalBlocker b(sePrnDPI);
    sePrnDPI->setValue(p.PrnDPI());
  }
  RefreshPrjInfo();
}

void TFormMain::EProjectNameChange() {
  if (CurrentProject) CurrentProject->SetName(EProjectName->text());
}

// ---- The project's default text style (group " Шрифт по умолчанию ") ----

void TFormMain::ConnectProjectFontControls() {
  auto apply = [this] {
    if (!ControlsUpdating) RunCommand([this] { ApplyProjectFont(); });
  };
  connect(fcbPrjFName, &QComboBox::activated, this, apply);
  connect(SEPrjFSize, &QSpinBox::valueChanged, this, apply);
  for (QToolButton* b : {SBPrjFBold, SBPrjFItalic, SBPrjFUL, SBPrjFAntiAlias}) connect(b, &QToolButton::clicked, this, apply);
  connect(CCBPrjFC, &QToolButton::clicked, this, [this] {
    RunCommand([this] {
      if (!CurrentProject) return;
      const QColor start = QColor::fromRgb(WinColorToColor32(CurrentProject->DefPrjEFont.Color));
      const QColor c = QColorDialog::getColor(start, this, QStringLiteral("Цвет шрифта"));
      if (!c.isValid()) return;
      CCBPrjFC->setProperty("winColor", Color32ToWinColor(c.rgb()));
      ApplyProjectFont();
      RefreshPrjInfo();
    });
  });
}

void TFormMain::ApplyProjectFont() {
  if (!CurrentProject) return;
  TEFont f = CurrentProject->DefPrjEFont;
  if (fcbPrjFName->currentIndex() >= 0) f.Name = fcbPrjFName->currentText();
  f.Size = SEPrjFSize->value();
  if (CCBPrjFC->property("winColor").isValid()) f.Color = CCBPrjFC->property("winColor").toInt();
  f.Bold = SBPrjFBold->isChecked();
  f.Italic = SBPrjFItalic->isChecked();
  f.UnderLine = SBPrjFUL->isChecked();
  f.AntiAliasing = SBPrjFAntiAlias->isChecked();
  if (f == CurrentProject->DefPrjEFont) return;
  CurrentProject->DefPrjEFont = f;
  CurrentProject->SetChanged(true);
}
