// The shell of the main window: tab rules and their messages, the state a tab
// change leaves behind, keys, the status-bar gauge and the progress box, the
// settings dialog and the settings read from the file.
#include <QKeyEvent>
#include <QPointer>

#include "mainwindow/auto_coords_dialog.h"
#include "mainwindow/settings_dialog.h"
#include "mainwindow/tabs/layout/layout_canvas.h"
#include "tests/mainwindow/catalogue_fixtures.h"
#include "tests/mainwindow/main_window_env.h"
#include "update/auto_update.h"

namespace mwtest {
namespace {

// The refusal for a missing project is one message, its two texts joined by "\r", which is what
// the first row below expects as its only message.
const QString kNotOpen = MsgProjectNotOpen + "\r" + MsgOpenProjectFirst;

// The rows share one form and build on each other: the second row creates the project the third
// row adds a person to, so their order matters.
TEST_F(MainWindowTest, TabsCanBeLeftOnlyWithAProjectThatHasPersons) {
  TFormMain& f = MakeForm();
  struct Row {
    const char* name;
    int persons;  // -1: no project
    QStringList messages;
    int tabAfter;
  };
  const Row rows[] = {
      {"no project", -1, {kNotOpen}, tabProject},
      {"empty project", 0, {MsgProjectEmpty}, tabProject},
      {"a project with a person", 1, {}, tabLayoutChoice},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // A project is made only once, on the first row that wants one; later rows reuse it.
    if (r.persons >= 0 && !CurrentProject) NewProject(Projects() + "/tabs.alw");
    if (r.persons > 0) AddPerson(1, "Аня");
    ui->messages.clear();
    f.RequestTab(tabLayoutChoice);
    EXPECT_EQ(MessageTexts(), r.messages);
    for (const auto& m : ui->messages) EXPECT_EQ(m.caption, MsgAttention);
    EXPECT_EQ(f.ActiveTab(), r.tabAfter);
    // A refused or granted tab change must leave no busy cursor behind and must re-enable painting
    // of the tab control.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(f.PCMainWizard->updatesEnabled());
  }
}

// Deleting the only photo on the framing tab empties the file list, so the next tab change finds
// an empty project and falls back to the project tab.
TEST_F(MainWindowTest, DeletingTheLastPhotoSendsTheNextTabChangeBackToTheProjectTab) {
  TFormMain& f = MakeForm();
  NewProject(Projects() + "/last.alw");
  AddPerson(1, "Аня");
  f.RequestTab(tabFraming);
  ASSERT_EQ(f.ActiveTab(), tabFraming);
  // The person added at level 1 is the first child of the tree's second top-level item, as in the
  // other tests here.
  f.FramingTab()->tv3_Files->Select(f.FramingTab()->tv3_Files->topLevelItem(1)->child(0));
  f.FramingTab()->sb3DeletePhoto->click();
  EXPECT_EQ(CurrentProject->FileList().Count(), 0);
  ui->messages.clear();
  f.RequestTab(tabLayout);
  EXPECT_EQ(MessageTexts(), QStringList{MsgProjectEmpty});
  EXPECT_EQ(f.ActiveTab(), tabProject);
}

TEST_F(MainWindowTest, AFailingRefreshLeavesNoHourglassAndNoFrozenWindow) {
  TFormMain& f = MakeForm();
  NewProject(Projects() + "/broken.alw");
  AddPerson(1, "Аня");
  // A photo that cannot be decoded: showing it on the framing tab fails.
  CurrentProject->FileList().Get(0)->JPEGBuf = QByteArray("\xFF\xD8 broken", 9);
  {
    // The blocker keeps the tree's selection signal quiet, so the broken photo is not shown yet;
    // the failure then happens inside RequestTab instead.
    const QSignalBlocker quiet(f.FramingTab()->tv3_Files);
    f.FramingTab()->tv3_Files->Select(f.FramingTab()->tv3_Files->topLevelItem(1)->child(0));
  }
  // The tab still changes, and the failure inside the refresh must still restore the cursor and
  // painting.
  f.RequestTab(tabFraming);
  EXPECT_EQ(f.ActiveTab(), tabFraming);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_TRUE(f.PCMainWizard->updatesEnabled());
  // The same failure in a click on the tree is shown as "Ошибка", not thrown.
  ui->messages.clear();
  // Back on the project tab, selecting the same person in its tree hits the same decoding failure,
  // which must reach the user as a message.
  f.RequestTab(tabProject);
  f.ProjectTab()->tv1_Files->Select(f.ProjectTab()->tv1_Files->topLevelItem(1)->child(0));
  ASSERT_FALSE(ui->messages.empty());
  EXPECT_EQ(ui->messages.back().caption, MsgError);
}

// A person whose photo is a file of the picture folder that cannot be read,
// selected on the project tab, says why in Russian, naming the file: one that
// is gone with the system's reason, a damaged one with what the decoder found,
// in our words before the library's own.
TEST_F(MainWindowTest, SelectingAPersonWhosePhotoFileCannotBeReadSaysWhyInRussian) {
  TFormMain& f = MakeForm();
  NewProject(Projects() + "/class.alw");
  AddPerson(1, "Аня");
  const QString folder = Projects() + "/class/";
  ASSERT_TRUE(QDir().mkpath(folder));
  catfix::WriteBytes(folder + "broken.jpg", "not a photo");
  const struct {
    const char* file;
    QString message;  // the whole of it, or what the decoder's text follows
    bool decoderFollows;
  } cases[] = {
      {"nofoto_02.jpg",
       "Невозможно открыть файл \"" + folder + "nofoto_02.jpg\": Папка или файл не существует", false},
      {"broken.jpg",
       "Невозможно прочитать изображение из файла \"" + folder + "broken.jpg\".\rИзображение JPEG не читается: ",
       true},
  };
  // With the in-memory JPEG cleared, the photo must be read from aRoot plus FileName, so each case
  // below picks the file by its name alone.
  TalbPerson* p = CurrentProject->FileList().Get(0);
  p->JPEGBuf.clear();
  p->aRoot = folder;
  QTreeWidgetItem* node = f.ProjectTab()->tv1_Files->topLevelItem(1)->child(0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    p->FileName = QString::fromLatin1(c.file);
    // Clearing the selection first makes each Select a real change, so the same node is loaded
    // again for every case.
    f.ProjectTab()->tv1_Files->clearSelection();
    ui->messages.clear();
    f.ProjectTab()->tv1_Files->Select(node);
    ASSERT_EQ(ui->messages.size(), 1u);
    EXPECT_EQ(ui->messages[0].caption, MsgError);
    const QString said = ui->messages[0].text;
    if (c.decoderFollows) {
      // The decoder's own text varies, so only our prefix is compared, and something must follow
      // it.
      EXPECT_TRUE(said.startsWith(c.message) && said.size() > c.message.size()) << said.toStdString();
    } else {
      EXPECT_EQ(said.toStdString(), c.message.toStdString());
    }
  }
}

// Queued redraws belong to the layout tab and die when it is left; the print tab's rendered image
// and its save buttons go when the print tab is left.
TEST_F(MainWindowTest, LeavingTheLayoutTabDiscardsQueuedRedrawsAndThePrintTabItsImage) {
  TFormMain& f = MakeForm();
  NewProject(Projects() + "/leave.alw");
  AddPerson(1, "Аня");
  CurrentProject->ChangesList().Clear();
  // A csNew event for a person without a position triggers the automatic placement question on
  // entering the layout tab; the queued No answers it.
  CurrentProject->ChangesList().AddEvent(0, ggPhoto, csNew);  // a person without position asks
  ui->answers = {mbNo};
  f.RequestTab(tabLayout);
  ASSERT_EQ(f.ActiveTab(), tabLayout);
  EXPECT_EQ(ui->messages.back().caption, QStringLiteral("Авторазмещение"));
  // This event is queued after entering the layout tab, so it is leaving that tab that must empty
  // the list.
  CurrentProject->ChangesList().AddEvent(0, ggPhoto, csAll);
  f.RequestTab(tabPrint);
  EXPECT_EQ(CurrentProject->ChangesList().Count(), 0);
  f.PrintTab()->ImagePrn->Bitmap.SetSize(10, 10);
  f.PrintTab()->SBSavePicture->setEnabled(true);
  f.RequestTab(tabProject);
  EXPECT_TRUE(f.PrintTab()->ImagePrn->Bitmap.Empty());
  EXPECT_FALSE(f.PrintTab()->SBSavePicture->isEnabled());
  EXPECT_FALSE(f.aSavePreprint->isEnabled());
}

// Three situations in sequence on one project: new persons, a deleted photo layer, and another
// template chosen.
TEST_F(MainWindowTest, AutomaticPlacementQuestionFollowsItsRules) {
  TFormMain& f = MakeForm();
  NewProject(Projects() + "/place.alw");
  AddPerson(1, "Аня");
  AddPerson(1, "Борис");
  // New persons have no position: the question comes; Yes places them.
  ui->messages.clear();
  ui->answers = {mbYes};
  f.RequestTab(tabLayout);
  ASSERT_EQ(ui->messages.size(), 1u);
  EXPECT_EQ(ui->messages[0].text,
            QStringLiteral("Количество или порядок фотографий были изменены.\r\rПроизвести автоматическое размещение "
                           "фотографий согласно макета?"));
  // Answering Yes carries out the placement and leaves nothing pending.
  EXPECT_FALSE(f.Context().AutoPlacePending);
  // Answering No leaves a deleted photo layer pending: asked again next time.
  f.RequestTab(tabProject);
  // Each of the two entries to the layout tab asks again and gets No, so two messages appear and
  // the flag survives both.
  f.Context().PhotoLayerDeleted = true;
  ui->messages.clear();
  ui->answers = {mbNo, mbNo};
  f.RequestTab(tabLayout);
  f.RequestTab(tabProject);
  f.RequestTab(tabLayout);
  EXPECT_EQ(ui->messages.size(), 2u);
  EXPECT_TRUE(f.Context().PhotoLayerDeleted);
  // Another template chosen: the placement window instead of the question,
  // with its check boxes passed on.
  f.RequestTab(tabProject);
  f.Context().AutoPlacePending = true;
  ui->messages.clear();
  QString shownCaption;
  // execModal stands in for running a modal dialog; here it records the placement window's caption
  // and accepts it.
  execModal = [&](QDialog* d) {
    auto* dlg = qobject_cast<TFormAutoCoords*>(d);
    EXPECT_NE(dlg, nullptr);
    if (dlg) shownCaption = dlg->lblCaption->text();
    return int(QDialog::Accepted);
  };
  f.RequestTab(tabLayout);
  EXPECT_TRUE(ui->messages.empty());
  EXPECT_EQ(shownCaption, QStringLiteral("Была выбрана другая схема расположения виньеток."));
  // Accepting the placement window clears the pending flag just as a Yes does.
  EXPECT_FALSE(f.Context().AutoPlacePending);
}

// Persons are numbered in the order added: teacher 0, Аня 1, Борис 2.
TEST_F(MainWindowTest, PrintTabOffersThePupilsOnlyWithAOneForAllVignette) {
  TFormMain& f = MakeForm();
  NewProject(Projects() + "/o2a.alw");
  AddPerson(0, "Учитель");
  AddPerson(1, "Аня");
  AddPerson(1, "Борис");
  // With no one-for-all index the pupil choice, its print options and batch save are all disabled.
  CurrentProject->O2A_Index = -1;
  f.RequestTab(tabPrint);
  EXPECT_FALSE(f.PrintTab()->cbStudents->isEnabled());
  EXPECT_FALSE(f.PrintTab()->gbO2APrintPars->isEnabled());
  EXPECT_FALSE(f.PrintTab()->sbBatchSave->isEnabled());
  f.RequestTab(tabProject);
  CurrentProject->O2A_Index = 2;  // Борис
  f.RequestTab(tabPrint);
  EXPECT_TRUE(f.PrintTab()->cbStudents->isEnabled());
  // The combo lists the pupils only, without the teacher, so person 2 (Борис) is item 1.
  ASSERT_EQ(f.PrintTab()->cbStudents->count(), 2);
  EXPECT_EQ(f.PrintTab()->cbStudents->itemText(0), QStringLiteral("Аня"));
  EXPECT_EQ(f.PrintTab()->cbStudents->currentIndex(), 1);
}

// Keys as the window gets them: through the application's event filters.
void SendKey(QWidget* to, QEvent::Type type, int key, bool autoRepeat, const QString& text = QString(),
             Qt::KeyboardModifiers mods = Qt::NoModifier) {
  // sendEvent delivers the key at once, passing it through the application's event filters, so no
  // event loop run is needed.
  QKeyEvent e(type, key, mods, text, autoRepeat);
  QApplication::sendEvent(to, &e);
}

TEST_F(MainWindowTest, SpaceReachesTextFieldsAndAHeldSpaceSwitchesHandScrollOnce) {
  TFormMain& f = MakeForm();
  f.show();
  QApplication::setActiveWindow(&f);
  NewProject(Projects() + "/keys.alw");
  AddPerson(1, "Аня");
  ui->answers = {mbNo};
  f.RequestTab(tabLayout);
  ASSERT_EQ(f.ActiveTab(), tabLayout);

  // A text field on the layout tab gets its blank.
  f.LayoutTab()->M5Scribe->setEnabled(true);
  f.LayoutTab()->M5Scribe->setFocus();
  ASSERT_EQ(QApplication::focusWidget(), f.LayoutTab()->M5Scribe);
  SendKey(f.LayoutTab()->M5Scribe, QEvent::KeyPress, Qt::Key_Space, false, " ");
  SendKey(f.LayoutTab()->M5Scribe, QEvent::KeyRelease, Qt::Key_Space, false, " ");
  // The blank reaches the text field and hand-scroll mode stays off while a text field has focus.
  EXPECT_EQ(f.LayoutTab()->M5Scribe->toPlainText(), QStringLiteral(" "));
  EXPECT_FALSE(f.LayoutTab()->Canvas->Editor_ScrollMode);

  // Elsewhere Space holds the hand mode on while the key is down, through its
  // repeats, and lets it go with the real release.
  f.LayoutTab()->ivCanvas->setFocus();
  ASSERT_EQ(QApplication::focusWidget(), f.LayoutTab()->ivCanvas);
  SendKey(f.LayoutTab()->ivCanvas, QEvent::KeyPress, Qt::Key_Space, false, " ");
  EXPECT_TRUE(f.LayoutTab()->Canvas->Editor_ScrollMode);
  // Auto-repeat sends release and press pairs while the key is held; those marked as repeats must
  // not switch hand mode off, or it would flicker.
  for (int i = 0; i < 3; ++i) {
    SendKey(f.LayoutTab()->ivCanvas, QEvent::KeyRelease, Qt::Key_Space, true, " ");
    EXPECT_TRUE(f.LayoutTab()->Canvas->Editor_ScrollMode);
    SendKey(f.LayoutTab()->ivCanvas, QEvent::KeyPress, Qt::Key_Space, true, " ");
    EXPECT_TRUE(f.LayoutTab()->Canvas->Editor_ScrollMode);
  }
  // Only a release that is not an auto-repeat ends hand mode.
  SendKey(f.LayoutTab()->ivCanvas, QEvent::KeyRelease, Qt::Key_Space, false, " ");
  EXPECT_FALSE(f.LayoutTab()->Canvas->Editor_ScrollMode);

  // The print tab likewise.
  f.RequestTab(tabPrint);
  f.PrintTab()->ImagePrn->setFocus();
  SendKey(f.PrintTab()->ImagePrn, QEvent::KeyPress, Qt::Key_Space, false, " ");
  EXPECT_TRUE(f.PrintTab()->Print_ScrollMode);
  SendKey(f.PrintTab()->ImagePrn, QEvent::KeyRelease, Qt::Key_Space, false, " ");
  EXPECT_FALSE(f.PrintTab()->Print_ScrollMode);
}

// The gauge fills two pixels per percent: at 100 the fill reaches x = 198, at 25 it covers 50
// pixels, so x = 49 is filled and x = 52 is not.
TEST_F(MainWindowTest, GaugeFillsTwoPixelsPerPercentAndFollowsIntoTheProgressBox) {
  TFormMain& f = MakeForm();
  TFormMessage box(&f);
  f.show();
  f.DrawGauge(100);
  QImage full = f.StatusGauge->grab().toImage();
  const QColor highlight = f.StatusGauge->palette().color(QPalette::Highlight);
  const int mid = full.height() / 2;
  // Pixels are sampled a couple of pixels inside the edges, where the fill is drawn.
  EXPECT_EQ(QColor(full.pixel(2, 2)), highlight);
  EXPECT_EQ(QColor(full.pixel(198, full.height() - 3)), highlight);
  f.DrawGauge(25);
  QImage quarter = f.StatusGauge->grab().toImage();
  EXPECT_EQ(QColor(quarter.pixel(49, full.height() - 3)), highlight);
  EXPECT_NE(QColor(quarter.pixel(52, mid)), highlight);
  f.DrawGauge(0);
  QImage none = f.StatusGauge->grab().toImage();
  EXPECT_NE(QColor(none.pixel(2, 2)), highlight);

  // The box steps by 17, so two StepProgress calls give 34.
  ShowProgressForm("Добавление", "Загрузка фото", true, 100, 17);
  EXPECT_TRUE(box.isVisible());
  StepProgress();
  StepProgress();
  EXPECT_EQ(box.pbProgress->value(), 34);
  // While the box is up, the gauge and the status text are both mirrored into it.
  f.DrawGauge(60);
  EXPECT_EQ(box.pbProgress->value(), 60);
  f.ShowStatus("Сохранение проекта: ");
  EXPECT_EQ(box.lblMessage->text(), QStringLiteral("Сохранение проекта: "));
  EXPECT_EQ(f.StatusText->text(), QStringLiteral("Сохранение проекта: "));
  CloseProgressForm();
  EXPECT_FALSE(box.isVisible());
}

// Values read from the file that fall outside the dialog's ranges give way to the defaults 200 and
// 300; values inside the ranges, such as 150/600 or 1200/1800, are kept.
TEST_F(MainWindowTest, SettingsFromTheFileStayInTheDialogsRanges) {
  struct Row {
    int dpiScreen, dpiPrint;
    int expectScreen, expectPrint;
  };
  const Row rows[] = {{0, 0, 200, 300}, {-5, 99999, 200, 300}, {150, 600, 150, 600}, {1200, 1800, 1200, 1800}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.dpiScreen);
    // Each row starts from fresh globals, so a value kept from an earlier row cannot mask a
    // fallback.
    ResetSettingsGlobals();
    TIniFile ini(IniFile());
    ini.WriteInteger("interface", "dpiScreen", r.dpiScreen);
    ini.WriteInteger("interface", "dpiPrint", r.dpiPrint);
    ASSERT_TRUE(ini.UpdateFile());
    TFormMain& f = MakeForm();
    EXPECT_EQ(dpiScreen, r.expectScreen);
    EXPECT_EQ(dpiPrint, r.expectPrint);
    NewProject(Projects() + "/dpi.alw");
    // A new project takes the screen resolution that was read from the file.
    EXPECT_EQ(CurrentProject->DPI(), r.expectScreen);
    (void)f;
    // The project is deleted and the pointer cleared before the form goes, so the next row starts
    // with no project.
    delete CurrentProject;
    CurrentProject = nullptr;
    DestroyForm();
  }
}

// A settings file that exists but lacks the other keys reads them as off, unlike a first start
// without any file.
TEST_F(MainWindowTest, MissingKeysGiveTheDefaultsOfAFirstStart) {
  TIniFile ini(IniFile());
  ini.WriteString("interface", "LastPath", "");
  ASSERT_TRUE(ini.UpdateFile());
  TFormMain& f = MakeForm();
  EXPECT_FALSE(DrawSight);  // built in on, but missing from an existing file means off
  EXPECT_FALSE(f.LayoutTab()->sb5_DrawSight->isChecked());
  EXPECT_FALSE(AutoOpenLastProject);
  EXPECT_FALSE(f.ActionToolBar1->isVisibleTo(&f));
  EXPECT_FALSE(f.ProjectWasOpened);
  EXPECT_EQ(f.ProjectTab()->tv1_Files->Tag(), 0);
}

TEST_F(MainWindowTest, SettingsDialogShowsAndAppliesTheSettings) {
  TFormMain& f = MakeForm();
  NewProject(Projects() + "/setup.alw");
  // Out-of-range stored methods are mapped when shown, and pressing OK writes the mapped index
  // back (7 becomes 0, 9 becomes 2).
  resamplerEditor = 7;  // out of range: shown as the first method
  resamplerPrint = 9;   // shown as "Кубическая"
  AutoUpdateEnabled = false;
  AutoUpdatePeriod = 14.9;
  execModal = [&](QDialog* d) {
    auto* dlg = qobject_cast<TFormSetup*>(d);
    EXPECT_NE(dlg, nullptr);
    if (!dlg) return int(QDialog::Rejected);
    EXPECT_EQ(dlg->cbx1_resampler->currentIndex(), 0);
    EXPECT_EQ(dlg->cbx2_resampler->currentIndex(), 2);
    EXPECT_EQ(dlg->cbAutoUpdatePeriod->currentText(), QStringLiteral("еженедельно"));
    // The period combo is enabled only while automatic update is checked.
    EXPECT_FALSE(dlg->cbAutoUpdatePeriod->isEnabled());
    EXPECT_EQ(dlg->se1_dpiScreen->value(), 200);
    dlg->se1_dpiScreen->setValue(250);
    dlg->se2_dpiPrint->setValue(600);
    dlg->cbxShowBtnsPanel->setChecked(true);
    dlg->cbxAutoUpdate->setChecked(true);
    EXPECT_TRUE(dlg->cbAutoUpdatePeriod->isEnabled());
    // Item 3 is stored as 30 days.
    dlg->cbAutoUpdatePeriod->setCurrentIndex(3);
    dlg->btnOkClick();
    return int(QDialog::Accepted);
  };
  f.aSetup->trigger();
  EXPECT_EQ(dpiScreen, 250);
  EXPECT_EQ(dpiPrint, 600);
  EXPECT_EQ(CurrentProject->DPI(), 250);
  EXPECT_EQ(CurrentProject->PrnDPI(), 600);
  EXPECT_EQ(resamplerEditor, 0);
  EXPECT_EQ(resamplerPrint, 2);
  EXPECT_TRUE(f.ActionToolBar1->isVisibleTo(&f));
  EXPECT_TRUE(AutoUpdateEnabled);
  EXPECT_EQ(AutoUpdatePeriod, 30.0);

  // The period shown for each stored value.
  struct Row {
    double days;
    int item;
  };
  // In these rows, under 1 day shows item 0, 1 up to under 3 days item 1, 3 up to under 15 days
  // item 2, and 15 days item 3.
  for (const Row& r : {Row{0, 0}, Row{0.5, 0}, Row{1, 1}, Row{2.0, 1}, Row{3, 2}, Row{14.9, 2}, Row{15.0, 3}}) {
    TFormSetup dlg(&f);
    dlg.SetAutoUpdate(true, r.days);
    EXPECT_EQ(dlg.cbAutoUpdatePeriod->currentIndex(), r.item) << r.days;
  }
  // The globals are put back so that later tests see the usual update settings.
  AutoUpdateEnabled = false;
  AutoUpdatePeriod = 1.0;
}

TEST_F(MainWindowTest, ActionsCarryTheirCaptionsAndShortcuts) {
  TFormMain& f = MakeForm();
  struct Row {
    QAction* action;
    const char* caption;
    QKeySequence keys;
  };
  const Row rows[] = {
      {f.aNewProject, "Создать новый", QKeySequence(Qt::CTRL | Qt::Key_N)},
      {f.aOpenProject, "Открыть", QKeySequence(Qt::CTRL | Qt::Key_O)},
      {f.aSaveProject, "Сохранить", QKeySequence(Qt::CTRL | Qt::Key_S)},
      {f.aSaveAsProject, "Сохранить как", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_S)},
      {f.Action2, "Закрыть проект", QKeySequence(Qt::CTRL | Qt::Key_F4)},
      {f.aExit, "Выход", QKeySequence()},
      {f.Action3, "Добавить новый макет или рамку ", QKeySequence()},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(r.action->text(), QString::fromUtf8(r.caption));
    EXPECT_EQ(r.action->shortcut(), r.keys) << r.caption;
  }
  const QList<QAction*> bar = f.ActionToolBar1->actions();
  // The toolbar holds exactly these three actions, in this order.
  EXPECT_EQ(bar, (QList<QAction*>{f.aNewProject, f.aOpenProject, f.aSaveProject}));
}

}  // namespace
}  // namespace mwtest

namespace mwtest {
namespace {

// Pipe-separated name and pattern pairs become "name (patterns)" joined by ";;", with "; " between
// patterns turned into a space; a filter already in Qt form is left as it is.
TEST(DialogServices, FiltersAndTextsAreShownTheQtWay) {
  struct Row {
    QString in, out;
  };
  const Row rows[] = {
      {"Albumeta files|*.alw|All files|*.*", "Albumeta files (*.alw);;All files (*.*)"},
      {"файлы Рамок и Макетов|*.alf; *.alm|файлы Рамок|*.alf", "файлы Рамок и Макетов (*.alf *.alm);;файлы Рамок (*.alf)"},
      {"Images (*.png)", "Images (*.png)"},
  };
  for (const Row& r : rows) EXPECT_EQ(QtFileFilter(r.in), r.out);
  // DisplayText turns both "\r" and "\r\n" into "\n", so "\r\r" gives an empty line.
  EXPECT_EQ(DisplayText("Одна\rДве\r\nТри\r\rЧетыре"), QStringLiteral("Одна\nДве\nТри\n\nЧетыре"));
}

}  // namespace
}  // namespace mwtest
