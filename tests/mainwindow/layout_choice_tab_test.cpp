// The layout-choice tab: what its controls do to the project, the preview and
// the redraw queue, the template chooser with its parameter question, the
// automatic positions, and the crops refitted when the tab is left.

#include <QLocale>
#include <cmath>
#include <cstring>

#include "core/base/paths.h"
#include "core/frames/frame_writer.h"
#include "core/frames/template_writer.h"
#include "mainwindow/auto_coords_dialog.h"
#include "mainwindow/tabs/maket_chooser.h"
#include "mainwindow/tabs/maket_pars_dialog.h"
#include "tests/mainwindow/main_window_env.h"

namespace mwtest {
namespace {

struct TTrack {
  double x0, y0, x1, y1;
  int level;
};

struct TMaketSpec {
  QString file, name;
  int paper;
  TPaperOrientation orientation;
  FrameSizesArr sizes;
  FrameNamesArr frames;
  std::vector<TTrack> tracks;
  TColor32 ground = 0;  // 0: no background
};

// Frame sizes are stored in whole millimetres.
QString WriteChoiceMaket(const QString& folder, const TMaketSpec& s) {
  TAlboMaket m;
  m.Name = s.name;
  m.PaperSize = s.paper;
  m.PaperOrientation = s.orientation;
  m.FrameSizes = s.sizes;
  m.FramesFileName = s.frames;
  for (const TTrack& t : s.tracks) {
    TPline knots(2);
    knots.AddVertex({t.x0, t.y0});
    knots.AddVertex({t.x1, t.y1});
    m.AddTrack(std::move(knots));
    m.Track.back().SetLevel(uint8_t(t.level));
  }
  m.Icon_Small.SetSize(MaketIconWidth, MaketIconHeight);
  m.Icon_Small.Clear(Color32(60, 90, 30));
  if (s.ground) {
    m.GroundBMP.SetSize(40, 30);
    m.GroundBMP.Clear(s.ground);
  }
  const QString path = JoinPath(folder, s.file);
  EXPECT_TRUE(WriteMaketFile(path, m, 2));
  return path;
}

// A frame with its own face placement and border colour.
void WritePlacedFrame(const QString& folder, const QString& file, const QString& name, double scale, double x,
                      double y, TColor32 color) {
  TAlboFrame f = catfix::MakeFrame(name, 40, 50, color);
  f.FaceScale = scale;
  f.FaceShiftX = x;
  f.FaceShiftY = y;
  ASSERT_TRUE(WriteFrameFile(JoinPath(folder, file), f, 4));
}

bool SameBitmap(const TBitmap32& a, const TBitmap32& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
  for (int y = 0; y < a.Height(); ++y)
    if (std::memcmp(a.ScanLine(y), b.ScanLine(y), size_t(a.Width()) * sizeof(TColor32)) != 0) return false;
  return true;
}

// Frames of the catalogue, by name order: default.alf, gold.alf (both with the
// fixture's face placement 0.6, 0.1, -0.25), narrow.alf (0.3, 0, 0, another
// colour). Templates: default.alm and second.alm of the fixture, rows.alm (a
// teacher row above a pupil row), column.alm (the pupils in a column, its own
// paper, sizes, frames and background) and, in the user's folder only,
// mine.alm.
class LayoutChoiceTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    fOldLocale = QLocale();
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    WritePlacedFrame(CommonAdditions(), "narrow.alf", "Узкая", 0.3, 0, 0, Color32(40, 160, 90));
    WriteChoiceMaket(CommonAdditions(), kRows);
    WriteChoiceMaket(CommonAdditions(), kColumn);
    QDir().mkpath(UserAdditions());
    WriteChoiceMaket(UserAdditions(), kMine);
  }
  void TearDown() override {
    QLocale::setDefault(fOldLocale);
    MainWindowTest::TearDown();
  }

  QString UserAdditions() const { return AdditionsFolder(UserAppDir); }

  // A new project with the persons given, using template `maket`, on the tab.
  TLayoutChoiceTab& OpenTab(int teachers, int pupils, const QString& maket = QStringLiteral("rows.alm")) {
    TFormMain& f = MakeForm();
    NewProject(Projects() + "/choice.alw");
    for (int i = 0; i < teachers; ++i) AddPerson(0, QStringLiteral("Учитель %1").arg(i + 1));
    for (int i = 0; i < pupils; ++i) AddPerson(1, QStringLiteral("Ученик %1").arg(i + 1));
    CurrentProject->SetFileMaket(maket);
    f.RequestTab(tabLayoutChoice);
    EXPECT_EQ(f.ActiveTab(), tabLayoutChoice);
    return *f.LayoutChoiceTab();
  }

  // Every person has a redraw event of the photo group, at least `state`.
  static void ExpectPersonEvents(TChangeState state) {
    const TChangeEventsList& q = CurrentProject->ChangesList();
    for (int i = 0; i < CurrentProject->FileList().Count(); ++i) {
      bool found = false;
      for (int e = 0; e < q.Count(); ++e)
        if (q.GetEvent(e)->Group == ggPhoto && q.GetEvent(e)->Item == i && q.GetEvent(e)->State >= state) found = true;
      EXPECT_TRUE(found) << "person " << i;
    }
  }

  // The chooser picks the template named `name` (or cancels with an empty
  // name); the question keeps or takes the template's parameters.
  void ScriptChooser(const QString& name, bool takeParameters) {
    execModal = [this, name, takeParameters](QDialog* d) {
      if (auto* chooser = qobject_cast<TFormMakets*>(d)) {
        shown << "chooser";
        for (int i = 0; i < chooser->lvMakets->count(); ++i) listed << chooser->lvMakets->item(i)->text();
        if (name.isEmpty()) return int(QDialog::Rejected);
        const QList<QListWidgetItem*> hits = chooser->lvMakets->findItems(name, Qt::MatchExactly);
        if (hits.isEmpty()) return int(QDialog::Rejected);
        chooser->lvMakets->setCurrentItem(hits.first());
        previewShown = !chooser->IPreMaket->Bitmap.Empty() || chooser->IPreMaket->width() < 8;
        return int(QDialog::Accepted);
      }
      if (auto* question = qobject_cast<TFormSetMaketPars*>(d)) {
        shown << "question";
        oldText = question->lblOld->text();
        newText = question->lblNew->text();
        EXPECT_TRUE(question->rbDontChange->isChecked());
        (takeParameters ? question->rbDoChange : question->rbDontChange)->setChecked(true);
        return int(QDialog::Accepted);
      }
      return int(QDialog::Rejected);
    };
  }

  QStringList shown, listed;
  QString oldText, newText;
  bool previewShown = false;

  const TMaketSpec kRows{"rows.alm",
                         "Два ряда",
                         7,
                         TPaperOrientation::poLandScape,
                         {30, 40, 25, 30, 0, 0, 0, 0, 100, 125},
                         {},
                         {{-0.5, 0.5, 0.5, 0.5, 0}, {-0.8, -0.5, 0.8, -0.5, 1}}};
  const TMaketSpec kColumn{"column.alm",
                           "Столбец",
                           3,
                           TPaperOrientation::poPortrait,
                           {40, 50, 20, 25, 0, 0, 0, 0, 100, 125},
                           {"narrow.alf", "GOLD.ALF", "", "", "narrow.alf"},
                           {{-0.6, 0.8, 0.6, 0.8, 0}, {0.6, 0.8, 0.6, -0.8, 1}},
                           Color32(220, 30, 30)};
  const TMaketSpec kMine{"mine.alm",
                         "Свой",
                         4,
                         TPaperOrientation::poPortrait,
                         {36, 45, 24, 30, 0, 0, 0, 0, 80, 100},
                         {"", "narrow.alf", "", "", ""},
                         {{-0.5, 0, 0.5, 0, 1}}};

 private:
  QLocale fOldLocale;
};

TEST_F(LayoutChoiceTest, FrameSizeEditsKeepTheVignetteShapeAndReachTheProject) {
  TLayoutChoiceTab& t = OpenTab(1, 2);
  TalbProject& prj = *CurrentProject;
  struct Row {
    const char* name;
    TDovelFloatSpinEdit* edit;
    double value;
    TDovelFloatSpinEdit* other;
    double wantOther;
    int level;  // 2: one-for-all
    double wantW, wantH;
  } rows[] = {
      {"teacher width", t.seFW0, 30, t.seFH0, 37.5, 0, 30, 37.5},
      {"teacher height", t.seFH0, 40, t.seFW0, 32, 0, 32, 40},
      {"pupil width", t.seFW1, 22, t.seFH1, 27.5, 1, 22, 27.5},
      {"one-for-all height", t.seFHOneForAll, 150, t.seFWOneForAll, 120, 2, 120, 150},
      // The height stops at 500, and the width is not recomputed from it.
      {"pupil width beyond the height limit", t.seFW1, 420, t.seFH1, 500, 1, 420, 500},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    prj.ChangesList().Clear();
    r.edit->SetValue(r.value);
    EXPECT_DOUBLE_EQ(r.edit->Value(), r.value);
    EXPECT_DOUBLE_EQ(r.other->Value(), r.wantOther);
    const double w[3] = {prj.FrameWidth0(), prj.FrameWidth1(), prj.FrameWidth_O2A()};
    const double h[3] = {prj.FrameHeight0(), prj.FrameHeight1(), prj.FrameHeight_O2A()};
    EXPECT_DOUBLE_EQ(w[r.level], r.wantW);
    EXPECT_DOUBLE_EQ(h[r.level], r.wantH);
    const int entry[3] = {0, 2, 8};
    EXPECT_DOUBLE_EQ(prj.Maket().FrameSizes[size_t(entry[r.level])], r.wantW);
    EXPECT_DOUBLE_EQ(prj.Maket().FrameSizes[size_t(entry[r.level]) + 1], r.wantH);
    ExpectPersonEvents(csAll);
  }
  // A click on a spin button: one step of half a millimetre.
  t.seFW0->SetValue(30);
  t.seFW0->stepBy(1);
  EXPECT_EQ(t.seFW0->Text(), "30,5");
  EXPECT_EQ(t.seFH0->Text(), "38,125");
  EXPECT_DOUBLE_EQ(prj.FrameHeight0(), 38.125);
  EXPECT_TRUE(ui->messages.empty());
}

TEST_F(LayoutChoiceTest, PaperAndOrientationChangeThePageAndThePreviewFollows) {
  TLayoutChoiceTab& t = OpenTab(1, 3);
  TalbProject& prj = *CurrentProject;
  struct Row {
    const char* name;
    int paper;
    int orientation;
  } rows[] = {{"A4 portrait", 5, 0}, {"A4 landscape", 5, 1}, {"A5 portrait", 3, 0}, {"A3 landscape", 7, 1}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    prj.ChangesList().Clear();
    t.cbPaperSize->setCurrentIndex(r.paper);
    emit t.cbPaperSize->activated(r.paper);
    t.RGOrientationButtons->button(r.orientation)->click();
    const TPaperSize paper = PaperSizes[size_t(r.paper)];
    EXPECT_EQ(prj.PaperSize(), r.paper);
    EXPECT_EQ(int(prj.PaperOrientation()), r.orientation);
    EXPECT_EQ(prj.PageWidth(), r.orientation ? paper.Height : paper.Width);
    EXPECT_EQ(prj.PageHeight(), r.orientation ? paper.Width : paper.Height);
    EXPECT_EQ(prj.Maket().PaperSize, r.paper);
    // The preview has the page's shape.
    const TBitmap32& preview = t.IPreMaket->Bitmap;
    ASSERT_FALSE(preview.Empty());
    EXPECT_NEAR(double(preview.Width()) / preview.Height(), double(prj.PageWidth()) / prj.PageHeight(),
                1.5 / preview.Height());
    ExpectPersonEvents(csMove);
  }
  EXPECT_EQ(t.pnlcaption_2->text(), "Вид макета rows.alm (макет назначен проекту)");
  // A template without background is drawn on a white sheet.
  EXPECT_EQ(t.IPreMaket->Bitmap.Pixel(3, 3), 0xFFFFFFFFu);
}

TEST_F(LayoutChoiceTest, PaperChangesKeepALoadedBackgroundAndAChosenTemplateBringsItsOwn) {
  // The project's template has a red background; the user loaded a blue one.
  TLayoutChoiceTab& t = OpenTab(1, 2, "column.alm");
  TalbProject& prj = *CurrentProject;
  TBitmap32 mine(30, 20);
  mine.Clear(Color32(20, 40, 200));
  prj.SetGround(mine, 0);
  const QByteArray loaded = prj.GroundJPEGBuf;
  ASSERT_FALSE(loaded.isEmpty());

  t.cbPaperSize->setCurrentIndex(5);
  emit t.cbPaperSize->activated(5);
  t.RGOrientationButtons->button(1)->click();
  EXPECT_EQ(prj.PaperSize(), 5);
  EXPECT_EQ(prj.PaperOrientation(), TPaperOrientation::poLandScape);
  EXPECT_EQ(prj.GroundJPEGBuf, loaded);

  // Choosing the template, keeping the tab's parameters, brings its background.
  ScriptChooser("Столбец", false);
  t.btnChooseMaket->click();
  EXPECT_EQ(prj.FileMaket(), "column.alm");
  EXPECT_EQ(prj.PaperSize(), 5);
  TBitmap32 ground;
  ASSERT_TRUE(prj.GetGround(ground));
  EXPECT_EQ(ground.Width(), 40);
  const TColor32 c = ground.Pixel(20, 15);
  EXPECT_GT(int((c >> 16) & 0xFF), 180);  // red
  EXPECT_LT(int(c & 0xFF), 80);           // blue
}

TEST_F(LayoutChoiceTest, ADefaultFrameGoesToTheProjectThePersonsAndThePreview) {
  TLayoutChoiceTab& t = OpenTab(2, 2);
  TalbProject& prj = *CurrentProject;
  TFrameCatalogue& cat = form->Catalogue();
  const int narrow = cat.FrameIndexOf("narrow.alf");
  ASSERT_GE(narrow, 0);
  struct Row {
    const char* name;
    QComboBox* box;
    int level;  // 2: one-for-all
  } rows[] = {{"teachers", t.cbFrames0, 0}, {"pupils", t.cbFrames1, 1}, {"one for all", t.cbFramesOneForAll, 2}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    prj.ChangesList().Clear();
    prj.SetChanged(false);
    QStringList before;
    for (int i = 0; i < prj.FileList().Count(); ++i) before << prj.FileList().Get(i)->FileFrame;
    r.box->setCurrentIndex(narrow);
    emit r.box->activated(narrow);
    const QString file[3] = {prj.DefFileFrame0(), prj.DefFileFrame1(), prj.DefFileFrame_O2A()};
    const int index[3] = {cat.DefFrameIndex0, cat.DefFrameIndex1, cat.DefFrameIndexO2A};
    EXPECT_EQ(file[r.level], "narrow.alf");
    EXPECT_EQ(index[r.level], narrow);
    EXPECT_TRUE(prj.Changed());
    const TBitmap32& want = r.level == 0 ? cat.bmpLFrameMaster()[size_t(narrow)] : cat.bmpLFrameSlave()[size_t(narrow)];
    EXPECT_TRUE(SameBitmap(form->Context().bmpLFramedPeople[size_t(r.level)], want));
    // The persons of the level that use the default frame take it, and redraw.
    const TChangeEventsList& q = prj.ChangesList();
    for (int i = 0; i < prj.FileList().Count(); ++i) {
      const TalbPerson* p = prj.FileList().Get(i);
      const bool affected = r.level == 2 ? p->Level() == 1 : p->Level() == r.level;
      EXPECT_EQ(p->FileFrame, affected && r.level < 2 ? QStringLiteral("narrow.alf") : before[i]) << i;
      bool redraw = false;
      for (int e = 0; e < q.Count(); ++e)
        if (q.GetEvent(e)->Group == ggPhoto && q.GetEvent(e)->Item == i && q.GetEvent(e)->State == csAll) redraw = true;
      EXPECT_EQ(redraw, affected) << i;
    }
  }
  EXPECT_TRUE(ui->messages.empty());
}

TEST_F(LayoutChoiceTest, LeavingTheTabRefitsTheCropsOfPersonsWhoseDefaultFrameChanged) {
  // From the fixture's frames (0.6, 0.1, -0.25) to narrow.alf (0.3, 0, 0), a
  // crop (100, 100)-(200, 225) doubles about its centre and takes the old
  // frame's face shift back.
  const QPoint lt(100, 100), rb(200, 225);
  const QPoint refitLt(45, 22), refitRb(245, 272);
  struct Step {
    int level;  // 2: one-for-all
    QString frame;
  };
  struct Row {
    const char* name;
    std::vector<Step> steps;
    bool teacherRefit, pupilRefit;
  } rows[] = {
      {"pupil frame changed", {{1, "narrow.alf"}}, false, true},
      {"teacher frame changed", {{0, "narrow.alf"}}, true, false},
      {"changed twice and back", {{1, "narrow.alf"}, {1, "gold.alf"}, {1, "default.alf"}}, false, false},
      {"one-for-all frame changed", {{2, "narrow.alf"}}, false, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    TLayoutChoiceTab& t = OpenTab(1, 2);
    TalbProject& prj = *CurrentProject;
    // Teacher 0 and pupil 1 use the default frame; pupil 2 has its own.
    prj.FileList().Get(2)->isDefFileFrame = false;
    for (int i = 0; i < 3; ++i) {
      prj.FileList().Get(i)->FrameLeftTop = lt;
      prj.FileList().Get(i)->FrameRightBottom = rb;
    }
    QComboBox* boxes[3] = {t.cbFrames0, t.cbFrames1, t.cbFramesOneForAll};
    for (const Step& s : r.steps) {
      const int index = form->Catalogue().FrameIndexOf(s.frame);
      boxes[s.level]->setCurrentIndex(index);
      emit boxes[s.level]->activated(index);
    }
    prj.SetChanged(false);
    form->RequestTab(tabProject);
    ASSERT_EQ(form->ActiveTab(), tabProject);
    const bool refit[3] = {r.teacherRefit, r.pupilRefit, false};
    for (int i = 0; i < 3; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(prj.FileList().Get(i)->FrameLeftTop, refit[i] ? refitLt : lt);
      EXPECT_EQ(prj.FileList().Get(i)->FrameRightBottom, refit[i] ? refitRb : rb);
    }
    EXPECT_EQ(prj.Changed(), r.teacherRefit || r.pupilRefit);
    EXPECT_EQ(form->Context().PrevFrameIndex0, form->Catalogue().DefFrameIndex0);
    EXPECT_EQ(form->Context().PrevFrameIndex1, form->Catalogue().DefFrameIndex1);
    DestroyForm();
  }
}

TEST_F(LayoutChoiceTest, AutomaticPositionsComeFromThePageWhateverThePreviewSize) {
  TLayoutChoiceTab& t = OpenTab(2, 3);
  form->show();
  TalbProject& prj = *CurrentProject;
  ASSERT_TRUE(t.IPreMaket->isVisible());
  // The teachers share the upper row, the pupils the lower one, from end to end.
  const double wantX[5] = {-0.5, 0.5, -0.8, 0, 0.8};
  const double wantY[5] = {0.5, 0.5, -0.5, -0.5, -0.5};
  const QSize sizes[] = {{900, 600}, {6, 6}, {5, 5}, {0, 0}, {1, 700}, {37, 3}};
  for (const QSize& s : sizes) {
    SCOPED_TRACE(QStringLiteral("%1 x %2").arg(s.width()).arg(s.height()).toStdString());
    t.IPreMaket->resize(s);
    t.PreDrawMaket();
    for (int i = 0; i < 5; ++i) {
      const TalbPerson* p = prj.FileList().Get(i);
      ASSERT_TRUE(std::isfinite(p->autoX) && std::isfinite(p->autoY)) << i;
      EXPECT_NEAR(p->autoX, wantX[i], 0.005) << i;
      EXPECT_NEAR(p->autoY, wantY[i], 0.005) << i;
    }
  }
  EXPECT_EQ(prj.O2A_Index, -1);
}

TEST_F(LayoutChoiceTest, ChoosingATemplateAsksWhetherToTakeItsParameters) {
  struct Row {
    const char* name;
    QString choose;  // empty: the chooser is cancelled
    bool take;
    QString wantFile;
    int wantPaper;
    TPaperOrientation wantOrientation;
    double wantW1, wantH1;
    QString wantPupilFrame;
    QStringList wantShown;
    bool wantPending;
  } rows[] = {
      {"keep the tab's parameters", "Столбец", false, "column.alm", 7, TPaperOrientation::poLandScape, 24, 30,
       "default.alf", {"chooser", "question"}, true},
      {"take the template's parameters", "Столбец", true, "column.alm", 3, TPaperOrientation::poPortrait, 20, 25,
       "gold.alf", {"chooser", "question"}, true},
      // Found in the user's Additions folder, also when its parameters are taken.
      {"the user's own template", "Свой", true, "mine.alm", 4, TPaperOrientation::poPortrait, 24, 30, "narrow.alf",
       {"chooser", "question"}, true},
      {"cancelled", "", false, "rows.alm", 7, TPaperOrientation::poLandScape, 24, 30, "default.alf", {"chooser"},
       false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    TLayoutChoiceTab& t = OpenTab(1, 2);
    // The tab's values as the rows template set them when the project took it.
    t.cbPaperSize->setCurrentIndex(7);
    emit t.cbPaperSize->activated(7);
    t.seFW1->SetValue(24);
    TalbProject& prj = *CurrentProject;
    shown.clear();
    listed.clear();
    ui->messages.clear();
    ScriptChooser(r.choose, r.take);
    t.btnChooseMaket->click();
    EXPECT_EQ(shown, r.wantShown);
    // Every template of both folders, the user's after the common ones.
    EXPECT_EQ(listed, (QStringList{"Столбец", "Один ряд", "Два ряда", "Второй", "Свой"}));
    EXPECT_EQ(prj.FileMaket(), r.wantFile);
    EXPECT_EQ(prj.PaperSize(), r.wantPaper);
    EXPECT_EQ(prj.PaperOrientation(), r.wantOrientation);
    EXPECT_DOUBLE_EQ(prj.FrameWidth1(), r.wantW1);
    EXPECT_DOUBLE_EQ(prj.FrameHeight1(), r.wantH1);
    EXPECT_DOUBLE_EQ(t.seFW1->Value(), r.wantW1);
    EXPECT_EQ(prj.DefFileFrame1(), r.wantPupilFrame);
    EXPECT_EQ(t.cbFrames1->currentIndex(), form->Catalogue().FrameIndexOf(r.wantPupilFrame));
    EXPECT_EQ(t.cbPaperSize->currentIndex(), r.wantPaper);
    EXPECT_EQ(form->Context().AutoPlacePending, r.wantPending);
    EXPECT_EQ(t.lblActiveMaketFile->Path(), r.wantFile);
    EXPECT_EQ(t.lblActiveMaketName->text(), prj.Maket().Name);
    EXPECT_TRUE(MessageTexts().isEmpty()) << MessageTexts().join(" | ").toStdString();
    DestroyForm();
  }
}

TEST_F(LayoutChoiceTest, TheQuestionShowsThePresentAndTheTemplatesParameters) {
  TLayoutChoiceTab& t = OpenTab(1, 1);
  t.cbPaperSize->setCurrentIndex(7);
  emit t.cbPaperSize->activated(7);
  t.seFW0->SetValue(30);
  t.seFW1->SetValue(25);
  t.seFHOneForAll->SetValue(150);
  ScriptChooser("Столбец", false);
  t.btnChooseMaket->click();
  // Each line ends in a line break on screen.
  EXPECT_EQ(oldText, QStringLiteral("Размер листа: A3 (Альбомная)\n"
                                    "Размер рамки педагога: 30,00 x 37,50\n"
                                    "Размер рамки ученика: 25,00 x 31,25\n"
                                    "Размер рамки \"Одна для всех\": 120,00 x 150,00\n"));
  EXPECT_EQ(newText, QStringLiteral("Размер листа: A5 (Книжная)\n"
                                    "Размер рамки педагога: 40,00 x 50,00\n"
                                    "Размер рамки ученика: 20,00 x 25,00\n"
                                    "Размер рамки \"Одна для всех\": 100,00 x 125,00\n"));
}

TEST_F(LayoutChoiceTest, TheChosenTemplatesTracksPlaceThePeople) {
  TLayoutChoiceTab& t = OpenTab(1, 3);
  ScriptChooser("Столбец", false);
  t.btnChooseMaket->click();
  ASSERT_EQ(CurrentProject->FileMaket(), "column.alm");
  // The pupils now stand in a column at the right.
  for (int i = 1; i < 4; ++i) {
    const TalbPerson* p = CurrentProject->FileList().Get(i);
    EXPECT_NEAR(p->autoX, 0.6, 0.005) << i;
  }
  EXPECT_NEAR(CurrentProject->FileList().Get(1)->autoY, 0.8, 0.005);
  EXPECT_NEAR(CurrentProject->FileList().Get(3)->autoY, -0.8, 0.005);
  EXPECT_FALSE(t.IPreMaket->Bitmap.Empty());
}

TEST_F(LayoutChoiceTest, WithoutAReadableTemplateTheChooserIsNotShown) {
  TLayoutChoiceTab& t = OpenTab(1, 1);
  for (const QString& folder : {CommonAdditions(), UserAdditions()})
    for (const QString& f : QDir(folder).entryList({"*.alm"}, QDir::Files))
      catfix::WriteBytes(JoinPath(folder, f), "not a template");
  shown.clear();
  ScriptChooser("Столбец", false);
  t.btnChooseMaket->click();
  EXPECT_TRUE(shown.isEmpty());
  EXPECT_EQ(CurrentProject->FileMaket(), "rows.alm");
  EXPECT_FALSE(form->Context().AutoPlacePending);
}

// The templates and frames the program ships, in the common folder, beside the
// fixture's "second.alm".
class ShippedTemplatesTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    fOldLocale = QLocale();
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    const QDir shipped(Shipped());
    const QStringList files = shipped.entryList({QStringLiteral("*.alm"), QStringLiteral("*.alf")}, QDir::Files);
    ASSERT_TRUE(files.contains("class_arc.alm"));
    for (const QString& name : files) {
      QFile::remove(JoinPath(CommonAdditions(), name));
      ASSERT_TRUE(QFile::copy(shipped.filePath(name), JoinPath(CommonAdditions(), name)));
    }
  }
  void TearDown() override {
    QLocale::setDefault(fOldLocale);
    MainWindowTest::TearDown();
  }
  static QString Shipped() { return QStringLiteral(ALBUMORA_BUILD_DATA_DIR "/Additions"); }

  // The chooser picks the template of file `file`; the question keeps or
  // takes its parameters; the placement window of the layout tab places.
  void Script(const QString& file, bool takeParameters) {
    execModal = [this, file, takeParameters](QDialog* d) {
      if (auto* chooser = qobject_cast<TFormMakets*>(d)) {
        for (int i = 0; i < chooser->lvMakets->count(); ++i)
          if (chooser->Maket(i)->FileName == file) {
            chooser->lvMakets->setCurrentRow(i);
            return int(QDialog::Accepted);
          }
        ADD_FAILURE() << "not listed: " << file.toStdString();
        return int(QDialog::Rejected);
      }
      if (auto* question = qobject_cast<TFormSetMaketPars*>(d)) {
        oldText = question->lblOld->text();
        newText = question->lblNew->text();
        (takeParameters ? question->rbDoChange : question->rbDontChange)->setChecked(true);
        return int(QDialog::Accepted);
      }
      if (auto* placement = qobject_cast<TFormAutoCoords*>(d)) {
        placementCaptions << placement->lblCaption->text();
        return int(QDialog::Accepted);
      }
      return int(QDialog::Rejected);
    };
  }

  // Chooses template `file` on the layout-choice tab, then enters the layout tab.
  void ChooseAndEnterTheLayoutTab(const QString& file, bool takeParameters) {
    form->RequestTab(tabLayoutChoice);
    ASSERT_EQ(form->ActiveTab(), tabLayoutChoice);
    Script(file, takeParameters);
    placementCaptions.clear();
    form->LayoutChoiceTab()->btnChooseMaket->click();
    form->RequestTab(tabLayout);
    ASSERT_EQ(form->ActiveTab(), tabLayout);
  }

  // The four lines of a page set-up as the question shows them.
  static QString ShownPars(int paper, TPaperOrientation orientation, const std::array<double, 6>& sizes) {
    return DisplayText(MaketParsText(paper, orientation, sizes));
  }
  static QString ProjectPars(const TalbProject& p) {
    return ShownPars(p.PaperSize(), p.PaperOrientation(),
                     {p.FrameWidth0(), p.FrameHeight0(), p.FrameWidth1(), p.FrameHeight1(), p.FrameWidth_O2A(),
                      p.FrameHeight_O2A()});
  }

  QString oldText, newText;
  QStringList placementCaptions;

 private:
  QLocale fOldLocale;
};

TEST_F(ShippedTemplatesTest, TheProjectsOwnTemplateChosenAgainShowsWhatItsParametersWouldMake) {
  const QString kMessage = QStringLiteral("Была выбрана другая схема расположения виньеток.");
  struct Row {
    const char* name;
    QString has;     // the project's template, its parameters not taken
    QString choose;  // chosen on the tab
    bool take;
    bool wantPlacement;  // the layout tab offers to place the photos anew
  } rows[] = {
      // A new project's own template, on the project's A4 landscape page.
      {"class_arc kept", "class_arc.alm", "class_arc.alm", false, false},
      // Larger frames on the same page: nobody's place moves.
      {"class_arc taken", "class_arc.alm", "class_arc.alm", true, false},
      {"default kept", "default.alm", "default.alm", false, false},
      // The page turns to portrait: the places move with it.
      {"default taken", "default.alm", "default.alm", true, true},
      {"one-for-all kept", "one_for_all.alm", "one_for_all.alm", false, false},
      {"one-for-all taken", "one_for_all.alm", "one_for_all.alm", true, true},
      {"large class kept", "large_class_a3.alm", "large_class_a3.alm", false, false},
      {"large class taken", "large_class_a3.alm", "large_class_a3.alm", true, true},
      {"another template", "class_arc.alm", "default.alm", false, true},
      {"another template taken", "default.alm", "class_arc.alm", true, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    MakeForm();
    NewProject(Projects() + "/shipped.alw");
    ASSERT_EQ(CurrentProject->FileMaket(), "class_arc.alm");  // the first by name
    for (int i = 0; i < 2; ++i) AddPerson(0, QStringLiteral("Учитель %1").arg(i + 1));
    for (int i = 0; i < 7; ++i) AddPerson(1, QStringLiteral("Ученик %1").arg(i + 1));
    if (r.has != CurrentProject->FileMaket()) ChooseAndEnterTheLayoutTab(r.has, false);
    // Everybody placed once, as the layout tab offers (and the user accepts).
    form->RequestTab(tabLayout);
    ASSERT_EQ(CurrentProject->FileMaket(), r.has);
    ASSERT_FALSE(CurrentProject->HaveUncoord());
    TalbProject& prj = *CurrentProject;
    const QString projectBefore = ProjectPars(prj);

    TAlboMaket file;
    ASSERT_TRUE(file.ReadFromFile(JoinPath(Shipped(), r.choose)));
    const FrameSizesArr& fs = file.FrameSizes;
    const QString fileText =
        ShownPars(file.PaperSize, file.PaperOrientation, {fs[0], fs[1], fs[2], fs[3], fs[8], fs[9]});
    // The fixture makes sense only where the project and the file differ.
    ASSERT_NE(projectBefore, fileText);

    ui->messages.clear();
    ChooseAndEnterTheLayoutTab(r.choose, r.take);
    EXPECT_EQ(oldText.toStdString(), projectBefore.toStdString());
    EXPECT_EQ(newText.toStdString(), fileText.toStdString());
    // What the template's column showed is what its parameters made.
    EXPECT_EQ(ProjectPars(prj).toStdString(), (r.take ? newText : oldText).toStdString());
    EXPECT_EQ(placementCaptions.join(" | ").toStdString(), r.wantPlacement ? kMessage.toStdString() : "");
    EXPECT_TRUE(MessageTexts().isEmpty()) << MessageTexts().join(" | ").toStdString();
    DestroyForm();
  }
}

}  // namespace
}  // namespace mwtest
