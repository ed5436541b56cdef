// The window's section of the settings file, the settings dialog, the
// recent-projects menu and the choice between the wizard and the welcome panel.
#include <QDir>
#include <QFileInfo>

#include "core/base/inifile.h"
#include "core/base/paths.h"
#include "core/document/project.h"
#include "core/settings/appconsts.h"
#include "mainwindow/form_main.h"
#include "mainwindow/settings_dialog.h"
#include "mainwindow/tabs/framing_tab.h"
#include "mainwindow/tabs/layout_choice_tab.h"
#include "mainwindow/tabs/layout_tab.h"
#include "mainwindow/tabs/print_tab.h"
#include "mainwindow/tabs/project_tab.h"
#include "mainwindow/welcome_panel.h"
#include "update/auto_update.h"

namespace {

const QString kSection = QStringLiteral("interface");

// The resolutions the settings dialog offers; a value from the file outside
// them (a damaged or hand-edited file) keeps the program's own value.
constexpr int kScreenDpiMin = 50, kScreenDpiMax = 1200;
constexpr int kPrintDpiMin = 50, kPrintDpiMax = 1800;

int ReadInRange(const TIniFile& ini, const QString& key, int current, int lo, int hi) {
  const int v = ini.ReadInteger(kSection, key, current);
  return (v >= lo && v <= hi) ? v : current;
}

// The file the settings are read from: the user's, else an installation-wide
// default of the same name in the common data folder.
QString SettingsFileToRead() {
  const QString user = MainIniFileName();
  if (user.isEmpty() || QFileInfo::exists(user)) return user;
  const QString common = JoinPath(CommonAppDir, ExtractFileName(user));
  return QFileInfo::exists(common) ? common : user;
}

}  // namespace

// ---- The settings file ----

void TFormMain::LoadFromIni() {
  const QString file = SettingsFileToRead();
  const TIniFile ini(file);
  // The user's own file that is there but cannot be read is never written
  // over (TIniFile): the user hears so once the window is up, rather than
  // finding this session's settings gone next time. A shared default that
  // cannot be read costs nothing of the user's: the settings are saved.
  fSettingsNotice.clear();
  if (!ini.ReadError().isEmpty() && file == MainIniFileName())
    fSettingsNotice = MsgSettingsNotRead.arg(QDir::toNativeSeparators(file), ini.ReadError());

  TProjectTab& project = *fCtx.Project;
  const QString lastPath = ini.ReadString(kSection, QStringLiteral("LastPath"), QString());
  if (!lastPath.isEmpty() && QFileInfo(lastPath).isDir()) project.SetBrowserFolder(lastPath);
  ProjectsDir = ini.ReadString(kSection, QStringLiteral("ProjectsPath"), ProjectsDir);

  struct TSizeKey {
    const char* key;
    QSplitter* splitter;
    int index;
  };
  const TSizeKey sizes[] = {
      {"pnl1_Info.Width", project.spl1_Main, 0},
      {"pnl1_ProjectFiles.Width", project.spl1_Main, 1},
      {"vetvDirTree.Height", project.spl1_Files, 0},
      {"imgAddPhoto.Height", project.spl1_Left, 1},
      {"pnl2_Left.Width", fCtx.LayoutChoice->spl2_Main, 0},
      {"pnl3_Left.Width", fCtx.Framing->spl3_Main, 0},
  };
  for (const TSizeKey& k : sizes) {
    const int v = ini.ReadInteger(kSection, QString::fromLatin1(k.key), 0);
    fLayoutSizes[QString::fromLatin1(k.key)] = {k.splitter, k.index, v, false};
    k.splitter->installEventFilter(this);
  }
  TPersonTrees& trees = fCtx.Trees;
  trees.ApplyTreeTag(trees.tv1_Files, ini.ReadInteger(kSection, QStringLiteral("tv1_Files.Tag"), 0) != 0 ? 1 : 0);
  trees.ApplyTreeTag(trees.tv3_Files, ini.ReadInteger(kSection, QStringLiteral("tv3_Files.Tag"), 0) != 0 ? 1 : 0);

  resamplerEditor = ini.ReadInteger(kSection, QStringLiteral("resamplerEditor"), resamplerEditor);
  dpiScreen = ReadInRange(ini, QStringLiteral("dpiScreen"), dpiScreen, kScreenDpiMin, kScreenDpiMax);
  resamplerPrint = ini.ReadInteger(kSection, QStringLiteral("resamplerPrint"), resamplerPrint);
  dpiPrint = ReadInRange(ini, QStringLiteral("dpiPrint"), dpiPrint, kPrintDpiMin, kPrintDpiMax);
  BatchFolderPath = ini.ReadString(kSection, QStringLiteral("BatchFolderPath"), ProjectsDir);
  AutoOpenLastProject = ini.ReadBool(kSection, QStringLiteral("AutoOpenLastProject"), false);
  OnlyFrameOnRotate = ini.ReadBool(kSection, QStringLiteral("OnlyFrameOnRotate"), OnlyFrameOnRotate);
  DrawSight = ini.ReadBool(kSection, QStringLiteral("DrawSight"), false);
  DrawSlices = ini.ReadBool(kSection, QStringLiteral("DrawSlices"), false);
  ActionToolBar1->setVisible(ini.ReadBool(kSection, QStringLiteral("ShowBtnsPanel"), false));
  ProjectWasOpened = ini.ReadBool(kSection, QStringLiteral("ProjectWasOpened"), false);

  fCtx.Layout->SetResamplerCode(resamplerEditor);
  fCtx.Print->SetResamplerCode(resamplerPrint);
}

void TFormMain::WriteToIni() {
  const QString file = MainIniFileName();
  if (file.isEmpty()) return;
  MakeFolder(UserAppDir);
  TIniFile ini(file);
  // Sizes of panels as the user left them; a splitter never laid out on
  // screen keeps what was read.
  auto size = [this](const char* key, int actual) {
    const auto it = fLayoutSizes.constFind(QString::fromLatin1(key));
    return it == fLayoutSizes.constEnd() || it->applied ? actual : it->size;
  };
  const TProjectTab& project = *fCtx.Project;
  ini.WriteString(kSection, QStringLiteral("LastPath"), project.BrowserFolder());
  ini.WriteString(kSection, QStringLiteral("ProjectsPath"), ProjectsDir);
  ini.WriteInteger(kSection, QStringLiteral("pnl1_Info.Width"),
                   size("pnl1_Info.Width", project.spl1_Main->sizes().value(0)));
  ini.WriteInteger(kSection, QStringLiteral("pnl1_ProjectFiles.Width"),
                   size("pnl1_ProjectFiles.Width", project.spl1_Main->sizes().value(1)));
  ini.WriteInteger(kSection, QStringLiteral("vetvDirTree.Height"),
                   size("vetvDirTree.Height", project.spl1_Files->sizes().value(0)));
  ini.WriteInteger(kSection, QStringLiteral("imgAddPhoto.Height"),
                   size("imgAddPhoto.Height", project.spl1_Left->sizes().value(1)));
  ini.WriteInteger(kSection, QStringLiteral("tv1_Files.Tag"), fCtx.Trees.tv1_Files->Tag());
  ini.WriteInteger(kSection, QStringLiteral("tv3_Files.Tag"), fCtx.Trees.tv3_Files->Tag());
  ini.WriteInteger(kSection, QStringLiteral("pnl2_Left.Width"),
                   size("pnl2_Left.Width", fCtx.LayoutChoice->spl2_Main->sizes().value(0)));
  ini.WriteInteger(kSection, QStringLiteral("pnl3_Left.Width"),
                   size("pnl3_Left.Width", fCtx.Framing->spl3_Main->sizes().value(0)));
  ini.WriteInteger(kSection, QStringLiteral("resamplerEditor"), resamplerEditor);
  ini.WriteInteger(kSection, QStringLiteral("dpiScreen"), dpiScreen);
  ini.WriteInteger(kSection, QStringLiteral("resamplerPrint"), resamplerPrint);
  ini.WriteInteger(kSection, QStringLiteral("dpiPrint"), dpiPrint);
  ini.WriteBool(kSection, QStringLiteral("OnlyFrameOnRotate"), OnlyFrameOnRotate);
  ini.WriteString(kSection, QStringLiteral("BatchFolderPath"), BatchFolderPath);
  ini.WriteBool(kSection, QStringLiteral("AutoOpenLastProject"), AutoOpenLastProject);
  ini.WriteBool(kSection, QStringLiteral("DrawSight"), DrawSight);
  ini.WriteBool(kSection, QStringLiteral("DrawSlices"), DrawSlices);
  ini.WriteBool(kSection, QStringLiteral("ShowBtnsPanel"), ActionToolBar1->isVisibleTo(this));
  ini.WriteBool(kSection, QStringLiteral("ProjectWasOpened"), ProjectWasOpened);
  ini.UpdateFile();  // a file that cannot be written keeps its old values
}

void TFormMain::ApplyStoredSizes(QSplitter* splitter) {
  bool pending = false;
  for (const TStoredSize& s : std::as_const(fLayoutSizes)) pending |= s.splitter == splitter && !s.applied;
  if (!pending) return;
  QList<int> sizes = splitter->sizes();
  int total = 0;
  for (int v : sizes) total += v;
  QList<bool> stored(sizes.size(), false);
  int storedSum = 0;
  for (auto it = fLayoutSizes.begin(); it != fLayoutSizes.end(); ++it) {
    TStoredSize& s = *it;
    if (s.splitter != splitter || s.applied) continue;
    s.applied = true;
    if (s.size <= 0 || s.index >= sizes.size()) continue;
    sizes[s.index] = s.size;
    stored[s.index] = true;
    storedSum += s.size;
  }
  // Nothing stored: the panels keep the sizes their page gave them.
  if (storedSum == 0) return;
  // The shown panels without a stored size share what is left. A hidden
  // panel takes no share (it would come up with it when shown) and keeps
  // the width it asks for; every panel keeps a usable size (a splitter
  // keeps a panel set to 0 collapsed).
  const int rest = std::max(0, total - storedSum);
  int free = 0;
  for (int i = 0; i < sizes.size(); ++i) free += stored[i] || splitter->widget(i)->isHidden() ? 0 : 1;
  for (int i = 0; i < sizes.size(); ++i) {
    const QWidget* panel = splitter->widget(i);
    if (!stored[i] && panel->isHidden()) {
      const QSize want = panel->sizeHint().expandedTo(panel->minimumSizeHint()).expandedTo(panel->minimumSize());
      sizes[i] = splitter->orientation() == Qt::Horizontal ? want.width() : want.height();
    } else if (!stored[i]) {
      sizes[i] = free ? rest / free : 0;
    }
    sizes[i] = std::max(sizes[i], 50);
  }
  splitter->setSizes(sizes);
}

// ---- The settings dialog ----

void TFormMain::aSetupExecute() {
  TFormSetup dlg(this);
  dlg.se1_dpiScreen->setValue(dpiScreen);
  dlg.se2_dpiPrint->setValue(dpiPrint);
  dlg.cbx0_OpenLastProject->setChecked(AutoOpenLastProject);
  dlg.cbx1_resampler->setCurrentIndex(resamplerEditor >= 0 && resamplerEditor < dlg.cbx1_resampler->count()
                                          ? resamplerEditor
                                          : 0);
  dlg.cbx2_resampler->setCurrentIndex(resamplerPrint >= 0 && resamplerPrint < dlg.cbx2_resampler->count()
                                          ? resamplerPrint
                                          : 2);
  dlg.cbxShowBtnsPanel->setChecked(ActionToolBar1->isVisibleTo(this));
  dlg.cbxOnlyFrameOnRotate->setChecked(OnlyFrameOnRotate);
  dlg.SetAutoUpdate(AutoUpdateEnabled, AutoUpdatePeriod);
  if (ExecModal(&dlg) != QDialog::Accepted) return;

  AutoUpdateEnabled = dlg.AutoUpdateEnabledResult;
  AutoUpdatePeriod = dlg.AutoUpdatePeriodResult;
  SaveUpdateSettings();
  if (dlg.cbx2_resampler->currentIndex() != resamplerPrint) {
    resamplerPrint = dlg.cbx2_resampler->currentIndex();
    fCtx.Print->SetResamplerCode(resamplerPrint);
  }
  if (dlg.cbx1_resampler->currentIndex() != resamplerEditor) {
    resamplerEditor = dlg.cbx1_resampler->currentIndex();
    fCtx.Layout->SetResamplerCode(resamplerEditor);
  }
  if (dlg.se1_dpiScreen->value() != dpiScreen) {
    dpiScreen = dlg.se1_dpiScreen->value();
    if (CurrentProject) CurrentProject->SetDPI(dpiScreen);
  }
  if (dlg.se2_dpiPrint->value() != dpiPrint) {
    dpiPrint = dlg.se2_dpiPrint->value();
    if (CurrentProject) CurrentProject->SetPrnDPI(dpiPrint);
  }
  AutoOpenLastProject = dlg.cbx0_OpenLastProject->isChecked();
  ActionToolBar1->setVisible(dlg.cbxShowBtnsPanel->isChecked());
  OnlyFrameOnRotate = dlg.cbxOnlyFrameOnRotate->isChecked();
  if (ActiveTab() == tabLayout && PCMainWizard->isVisible())
    MakeEditView(true, false);
  else if (ActiveTab() == tabPrint && PCMainWizard->isVisible())
    fCtx.Print->RebuildIfPossible();  // the print image is built again at the new quality
}

// ---- Recent projects ----

void TFormMain::UpdatePrjList() {
  for (int i = 0; i < RecentProjects.size(); ++i)
    for (int j = RecentProjects.size() - 1; j > i; --j)
      if (RecentProjects[j] == RecentProjects[i]) RecentProjects.removeAt(j);
  RebuildRecentMenu();
}

void TFormMain::RebuildRecentMenu() {
  // The old actions go after the running command has returned: the command
  // may be one of them (a project chosen from this very menu).
  for (QAction* a : RecentActions) {
    mnuRecent->removeAction(a);
    a->deleteLater();
  }
  RecentActions.clear();
  for (int i = 0; i < RecentProjects.size(); ++i) {
    // A path may hold "&", which a menu would take for a mnemonic.
    auto* a = new QAction(QString(RecentProjects[i]).replace(u'&', QStringLiteral("&&")), this);
    a->setObjectName(QStringLiteral("open_project_") + QString::number(i));
    a->setData(i);
    connect(a, &QAction::triggered, this, [this, a] {
      const int tag = a->data().toInt();
      RunCommand([this, tag] { RecentProjectExecute(tag); });
    });
    mnuRecent->addAction(a);
    RecentActions << a;
  }
  mnuRecent->setEnabled(!RecentActions.isEmpty());
}

void TFormMain::RecentProjectExecute(int index) {
  if (index < 0 || index >= RecentProjects.size()) return;
  const QString file = RecentProjects[index];
  // A project out of reach (a folder not to be entered now, a disk not
  // mounted) keeps its place: only one that is gone leaves the list.
  if (!ProjectFileGone(file)) {
    OpenProject(file);
    return;
  }
  Ui().MessageBox(FormatMsg(MsgFileNotFound, file), MsgError, mbOK, TMsgIcon::Error, mbOK);
  RecentProjects.removeAt(index);
  RemoveRecentMenuItem(index);
  // The welcome panel lists the same projects; a missing one leaves it too.
  if (pnlWelcome->isVisible()) pnlWelcome->FillLastProjectsView(RecentProjects);
}

void TFormMain::RemoveRecentMenuItem(int index) {
  if (index < 0 || index >= RecentActions.size()) return;
  QAction* gone = RecentActions.takeAt(index);
  mnuRecent->removeAction(gone);
  gone->deleteLater();
  for (int i = index; i < RecentActions.size(); ++i) RecentActions[i]->setData(RecentActions[i]->data().toInt() - 1);
  mnuRecent->setEnabled(!RecentActions.isEmpty());
}

void TFormMain::AddToLastPrj(const QString&, const QString& fileName) {
  if (!RecentProjects.contains(fileName, Qt::CaseInsensitive)) RecentProjects.insert(0, fileName);
  UpdatePrjList();
}

// ---- Wizard or welcome panel ----

void TFormMain::ShowPanelProject(bool aVisible) {
  if (!aVisible) {
    pnlWelcome->ReadPreview = [](const QString& f, TBitmap32& dst) { return ReadProjectPreview(f, dst); };
    pnlWelcome->FillLastProjectsView(RecentProjects);
  }
  PCMainWizard->setVisible(aVisible);
  pnlWelcome->setVisible(!aVisible);
  if (!aVisible) pnlWelcome->pnlWelcomeResize();
}
