#pragma once
// The surroundings of a main-window test: private data folders with a small
// catalogue (two templates, two frames, written with the program's writers),
// the settings as a fresh start has them, a message recorder with scripted
// answers, and the window itself, created as the program creates it but
// without the face library and with the recorder in place of its dialogs.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <memory>

#include "core/base/atomicfile.h"
#include "core/base/inifile.h"
#include "core/base/uiservices.h"
#include "core/document/project.h"
#include "core/settings/appconsts.h"
#include "face/facelib.h"
#include "mainwindow/form_main.h"
#include "mainwindow/tabs/framing_tab.h"
#include "mainwindow/tabs/layout_choice_tab.h"
#include "mainwindow/tabs/layout_tab.h"
#include "mainwindow/tabs/print_tab.h"
#include "mainwindow/tabs/project_tab.h"
#include "mainwindow/welcome_panel.h"
#include "widgets/progress_box.h"
#include "tests/mainwindow/catalogue_fixtures.h"
#include "tests/support/test_env.h"

namespace mwtest {

// The settings every test starts from (they are program globals).
inline void ResetSettingsGlobals() {
  dpiScreen = 200;
  dpiPrint = 300;
  resamplerEditor = 0;
  resamplerPrint = 1;
  DrawSight = true;
  DrawSlices = true;
  AutoOpenLastProject = false;
  OnlyFrameOnRotate = false;
  DefaultFrameFile = QStringLiteral("default.alf");
  BatchFolderPath.clear();
}

class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSettingsGlobals();
    fDirs = std::make_unique<albumora::test::TTempDataDirs>();
    QDir().mkpath(CommonAdditions());
    QDir().mkpath(Projects());
    if (WithCatalogue()) WriteCatalogue();
    ASSERT_TRUE(InitAppConsts());
  }

  void TearDown() override {
    form.reset();
    if (CurrentProject) {
      delete CurrentProject;
      CurrentProject = nullptr;
    }
    FinalizeAppConsts();
    InjectAtomicWriteFailures(0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    fDirs.reset();
  }

  // A test without catalogue files overrides this.
  virtual bool WithCatalogue() const { return true; }

  QString CommonAdditions() const { return fDirs->Common() + QStringLiteral("/Additions"); }
  QString Projects() const { return fDirs->Projects(); }
  QString Root() const { return fDirs->Root(); }
  QString IniFile() const { return MainIniFileName(); }

  void WriteCatalogue() {
    catfix::WriteMaket(CommonAdditions(), QStringLiteral("default.alm"), QStringLiteral("Один ряд"));
    catfix::WriteMaket(CommonAdditions(), QStringLiteral("second.alm"), QStringLiteral("Второй"));
    catfix::WriteFrame(CommonAdditions(), QStringLiteral("default.alf"), QStringLiteral("Простая"));
    catfix::WriteFrame(CommonAdditions(), QStringLiteral("gold.alf"), QStringLiteral("Золотая"));
  }

  // Creates the window as the program does; modal windows of the program are
  // answered by `execModal` (reject by default).
  TFormMain& MakeForm() {
    TFormMainOptions options;
    options.InstallUiServices = false;
    options.InitFaceLibrary = false;
    form = std::make_unique<TFormMain>(options);
    form->ExecModal = [this](QDialog* d) { return execModal ? execModal(d) : int(QDialog::Rejected); };
    return *form;
  }

  // Destroys the window as the program ends (settings written).
  void DestroyForm() { form.reset(); }

  // Starts the face library for the window as its creation would; the window
  // shuts it down when it is destroyed.
  void TurnFaceLibraryOn() {
    ASSERT_EQ(FSDK_Initialize(""), FSDKE_OK);
    form->Context().LuxandInit = true;
  }

  // A new project through the window's command, saved nowhere yet.
  void NewProject(const QString& fileName) {
    ui->fileNames.push_back(fileName);
    form->ANewProjectExecute();
    ASSERT_NE(CurrentProject, nullptr);
  }

  // Adds a person through the model as the photo import does, with a caption.
  int AddPerson(int level, const QString& caption) {
    const int i = CurrentProject->AddPhoto(albumora::test::TestDataPath(QStringLiteral("portrait.jpg")), level);
    EXPECT_GE(i, 0);
    TalbPerson* p = CurrentProject->FileList().Get(i);
    p->Scribe = QStringList{caption};
    p->isDefFileFrame = true;
    form->AddPersonNode(i);
    return i;
  }

 public:
  // Captions of the person nodes of a tree, by root.
  static QStringList Captions(const TPersonTreeView* tv, int root) {
    QStringList out;
    const QTreeWidgetItem* r = tv->topLevelItem(root);
    for (int i = 0; r && i < r->childCount(); ++i) out << r->child(i)->text(0);
    return out;
  }

  // The captions of the project's persons of a level, in list order.
  static QStringList ListCaptions(int level) {
    QStringList out;
    for (int i = 0; i < CurrentProject->FileList().Count(); ++i)
      if (CurrentProject->FileList().Get(i)->Level() == level) out << CurrentProject->FileList().Get(i)->Caption();
    return out;
  }

  // Every person node carries the index of its person, under the root of its level.
  static void ExpectTreeMatchesList(const TPersonTreeView* tv) {
    ASSERT_EQ(tv->topLevelItemCount(), 2);
    int expected = 0;
    for (int root = 0; root < 2; ++root) {
      const QTreeWidgetItem* r = tv->topLevelItem(root);
      for (int c = 0; c < r->childCount(); ++c, ++expected) {
        const int i = TPersonTreeView::ImageIndex(r->child(c));
        EXPECT_EQ(i, expected) << r->child(c)->text(0).toStdString();
        const TalbPerson* p = CurrentProject->FileList().Get(i);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->Level(), root);
        EXPECT_EQ(r->child(c)->text(0), p->Caption());
      }
    }
    EXPECT_EQ(expected, CurrentProject->FileList().Count());
  }

 protected:
  // The texts of the messages shown so far.
  QStringList MessageTexts() {
    QStringList out;
    for (const auto& m : ui->messages) out << m.text;
    return out;
  }

  TScopedUiRecorder ui;
  std::unique_ptr<TFormMain> form;
  std::function<int(QDialog*)> execModal;

 private:
  std::unique_ptr<albumora::test::TTempDataDirs> fDirs;
};

}  // namespace mwtest
