// The page compositor: queued changes applied to the canvas layers give what
// a full rebuild gives, pixel for pixel; canvas layer k is always project
// layer k; the first call, the empty queue, persons never placed, persons that
// cannot be drawn, the one-for-all slot, exchanges with a selection, and the
// page a save's preview is made from.

#include <gtest/gtest.h>

#include <functional>

#include "core/page/page_render.h"
#include "core/page/page_routines.h"
#include "mainwindow/page_frames.h"
#include "mainwindow/person_trees.h"
#include "mainwindow/tabs/framing/caption_panel.h"
#include "mainwindow/tabs/print_tab.h"
#include "tests/mainwindow/layout_env.h"

using mwtest::LayoutTest;

namespace {

// A class with every kind of layer: 2 teachers, 6 pupils, two graphics (one
// turned), two texts (one turned), a coloured background.
class CompositorTest : public LayoutTest {
 public:
  void MakePage() {
    MakeClass(2, 6);
    AddGraphic(300, 200, -0.4, -0.6, 0);
    AddGraphic(160, 240, 0.5, -0.7, 25);
    AddTextLayer(QStringLiteral("Выпуск 2024"), 0, 0.92);
    AddTextLayer(QStringLiteral("11 «Б»"), 0.6, -0.3, -15);
    Prj().GroundDrawStyle = 4;
    Prj().GroundColor = 0xE0F0FF;
    EnterLayout();
  }

  void AddPlacedPerson(int level, const QString& caption, double x, double y) {
    const int k = AddPerson(level, caption);
    TalbPerson* p = Prj().FileList().Get(k);
    p->SetFileFrame(QStringLiteral("default.alf"), 0, 0.8);
    p->FrameLeftTop = QPoint(96, 64);
    p->FrameRightBottom = QPoint(416, 464);
    p->X = x;
    p->Y = y;
  }
  // The page as the print renders it, at a small resolution; no failure.
  TBitmap32 PrintAt120Dpi() {
    TCacheFrames source(form->Context().FrameCache, &form->Catalogue());
    TPageRenderOptions options;
    options.Dpi = 120;
    TBitmap32 page;
    std::vector<TPageFailure> failures;
    EXPECT_TRUE(MakeResultBitmap(Prj(), source, options, page, failures));
    EXPECT_TRUE(failures.empty());
    return page;
  }
};

}  // namespace

TEST_F(CompositorTest, QueueScriptsGiveWhatAFullRebuildGives) {
  struct TScript {
    const char* name;
    std::function<void(CompositorTest&)> edit;
  };
  const TScript scripts[] = {
      {"insert a graphic", [](CompositorTest& t) { t.AddGraphic(120, 90, 0.2, 0.1, 40); }},
      {"insert a text", [](CompositorTest& t) { t.AddTextLayer(QStringLiteral("Новый"), -0.3, 0.1); }},
      {"insert a pupil and a teacher",
       [](CompositorTest& t) {
         t.AddPlacedPerson(1, QStringLiteral("Новенький"), 0.1, -0.1);
         t.AddPlacedPerson(0, QStringLiteral("Завуч"), -0.1, 0.2);
       }},
      {"delete a graphic, a text and a person",
       [](CompositorTest& t) {
         t.Prj().DeleteGraph(0);
         t.Prj().DeleteText(1);
         t.Prj().DeletePhoto(3);
       }},
      {"delete and insert in one call",
       [](CompositorTest& t) {
         t.Prj().DeletePhoto(1);
         t.AddPlacedPerson(1, QStringLiteral("Вместо"), 0.3, 0.3);
         t.Prj().DeleteGraph(1);
         t.AddGraphic(80, 80, 0, 0, 10);
       }},
      {"exchange graphics and texts",
       [](CompositorTest& t) {
         ASSERT_TRUE(t.Prj().ExchangeLayers(0, 1, false));
         ASSERT_TRUE(t.Prj().ExchangeLayers(2, 3, false));
       }},
      {"exchange two pupils",
       [](CompositorTest& t) {
         const int first = t.Prj().FileListIndent();
         ASSERT_TRUE(t.Prj().ExchangeLayers(first + 3, first + 4, false));
       }},
      {"a pupil becomes a teacher and a new pupil comes before the redraw",
       [](CompositorTest& t) {
         const int first = t.Prj().FileListIndent();
         ASSERT_TRUE(t.Prj().MoveLayer(first + 5, first + 1, false));
         t.AddPlacedPerson(1, QStringLiteral("Ещё один"), -0.6, -0.6);
       }},
      {"move items of every group",
       [](CompositorTest& t) {
         TalbPerson* p = t.Prj().FileList().Get(2);
         p->X += 0.1;
         p->Y -= 0.05;
         t.Prj().ChangesList().AddEvent(2, ggPhoto, csMove);
         t.Prj().GraphList().GetPhFile(1)->X = -0.1;
         t.Prj().ChangesList().AddEvent(1, ggGraph, csMove);
         t.Prj().TextList().GetPhText(0)->Y = 0.8;
         t.Prj().ChangesList().AddEvent(0, ggText, csMove);
       }},
      {"turn items of every group",
       [](CompositorTest& t) {
         const int first = t.Prj().FileListIndent();
         t.Prj().SetLayerAngle(first + 4, 30);
         t.Prj().SetLayerAngle(0, -60);
         t.Prj().SetLayerAngle(2, 90);
       }},
      {"edit across groups",
       [](CompositorTest& t) {
         TalbPerson* p = t.Prj().FileList().Get(1);
         p->Scribe = QStringList{QStringLiteral("Иванов"), QStringLiteral("Пётр")};
         p->EFont.Glow = true;
         t.Prj().ChangesList().AddEvent(1, ggPhoto, csSign);
         t.Prj().FileList().Get(5)->Transparent = 120;
         t.Prj().ChangesList().AddEvent(5, ggPhoto, csAll);
         TalbText* text = t.Prj().TextList().GetPhText(1);
         text->EFont.Bold = !text->EFont.Bold;
         text->TextArc = 40;
         t.Prj().ChangesList().AddEvent(1, ggText, csAll);
         t.Prj().GraphList().GetPhFile(0)->SetRCorr(60);
         t.Prj().GraphList().GetPhFile(0)->Transparent = 150;
         t.Prj().ChangesList().AddEvent(0, ggGraph, csAll);
         t.Prj().GroundColor = 0x405060;
         t.Prj().ChangesList().AddEvent(0, ggGround, csAll);
       }},
      {"a caption cleared",
       [](CompositorTest& t) {
         t.Prj().FileList().Get(4)->Scribe.clear();
         t.Prj().ChangesList().AddEvent(4, ggPhoto, csSign);
       }},
  };
  for (const TScript& s : scripts) {
    SCOPED_TRACE(s.name);
    MakePage();
    ASSERT_TRUE(ui->messages.empty());
    s.edit(*this);
    Tab().MakeEditView(true, false);
    EXPECT_EQ(Prj().ChangesList().Count(), 0);
    ExpectLayersMatchProject();
    ExpectSameAsFullRebuild();
    EXPECT_TRUE(ui->messages.empty()) << MessageTexts().join(u'|').toStdString();
    DestroyForm();
    delete CurrentProject;
    CurrentProject = nullptr;
  }
}

TEST_F(CompositorTest, FirstCallSizesThePageAddsTheBackgroundEntryAndFits) {
  MakeForm();
  form->resize(1000, 800);
  NewProject(Projects() + "/empty.alw");
  Prj().SetPaperSize(210, 297);
  Prj().SetDPI(200);
  Prj().ChangesList().Clear();  // nothing queued, no global change
  ASSERT_FALSE(form->Context().EditViewReady);
  EXPECT_TRUE(Tab().MakeEditView(true, false));
  EXPECT_EQ(Canvas().PageWidth(), 1653);
  EXPECT_EQ(Canvas().PageHeight(), 2338);
  EXPECT_EQ(Entries(), QStringList{QStringLiteral("Фон")});
  const double fit = 0.9 * std::min(double(Canvas().ivCanvas->width()) / 1653, double(Canvas().ivCanvas->height()) / 2338);
  EXPECT_NEAR(Canvas().ivCanvas->Scale(), fit, 1e-9);
  EXPECT_TRUE(form->Context().EditViewReady);

  // Later calls with nothing queued change nothing.
  Canvas().ivCanvas->SetScale(1.5);
  EXPECT_FALSE(Tab().MakeEditView(true, false));
  EXPECT_EQ(Canvas().ivCanvas->Scale(), 1.5);
  EXPECT_EQ(Entries(), QStringList{QStringLiteral("Фон")});
}

TEST_F(CompositorTest, TheFirstViewOfThePageFitsTheCanvasAsItIsLaidOut) {
  MakeClass(1, 3);
  form->show();
  QCoreApplication::processEvents();
  // The tab is shown for the first time: its canvas gets its size from the
  // layout after the page was built.
  EnterLayout();
  QCoreApplication::processEvents();
  auto fit = [this] {
    return 0.9 * std::min(double(Canvas().ivCanvas->width()) / Canvas().PageWidth(),
                          double(Canvas().ivCanvas->height()) / Canvas().PageHeight());
  };
  EXPECT_GT(Canvas().ivCanvas->width(), 300);
  EXPECT_NEAR(Canvas().ivCanvas->Scale(), fit(), 1e-9);
  // It stays fitted as the window changes its size...
  form->resize(1400, 1000);
  QCoreApplication::processEvents();
  EXPECT_NEAR(Canvas().ivCanvas->Scale(), fit(), 1e-9);
  // ...until the user zooms.
  Canvas().ZoomInc();
  const double zoomed = Canvas().ivCanvas->Scale();
  form->resize(1100, 850);
  QCoreApplication::processEvents();
  EXPECT_DOUBLE_EQ(Canvas().ivCanvas->Scale(), zoomed);
}

// Another paper or orientation makes a page of another shape: a view that
// still shows the whole page fits the new one; a view the user zoomed keeps
// its zoom.
TEST_F(CompositorTest, APageOfAnotherSizeIsFittedAgainUnlessTheUserZoomed) {
  MakeClass(1, 3);
  form->show();
  EnterLayout();
  QCoreApplication::processEvents();
  auto fit = [this] {
    return 0.9 * std::min(double(Canvas().ivCanvas->width()) / Canvas().PageWidth(),
                          double(Canvas().ivCanvas->height()) / Canvas().PageHeight());
  };
  auto turnPaper = [this] {
    Prj().SetPaperOrientation(Prj().PaperOrientation() == TPaperOrientation::poPortrait
                                  ? TPaperOrientation::poLandScape
                                  : TPaperOrientation::poPortrait);
    form->RequestTab(tabLayoutChoice);
    EnterLayout();
    QCoreApplication::processEvents();
  };
  const double before = Canvas().ivCanvas->Scale();
  ASSERT_NEAR(before, fit(), 1e-9);
  turnPaper();
  EXPECT_NEAR(Canvas().ivCanvas->Scale(), fit(), 1e-9);
  EXPECT_NE(Canvas().ivCanvas->Scale(), before);

  Canvas().ZoomInc();
  const double zoomed = Canvas().ivCanvas->Scale();
  turnPaper();
  EXPECT_DOUBLE_EQ(Canvas().ivCanvas->Scale(), zoomed);
}

TEST_F(CompositorTest, OneProjectGivesTheSamePagesAroundAnUnrelatedEdit) {
  MakeClass(1, 4);
  Prj().SetDefFileFrame_O2A(QStringLiteral("gold.alf"));
  Prj().SetFrameSize_O2A(60, 75);
  Prj().O2A_Index = 2;
  EnterLayout();
  const int slot = Prj().FileListIndent() + 2;
  const TBitmap32 canvasBefore = Canvas().PageLayer(slot)->Bitmap;
  const TBitmap32 printBefore = PrintAt120Dpi();

  // The print tab's page made with another pupil in the slot; on the framing
  // tab the slot's pupil is looked at, then another pupil's caption is
  // changed and changed back: the project is what it was.
  form->RequestTab(tabPrint);
  form->PrintTab()->cbStudents->setCurrentIndex(2);
  form->PrintTab()->SBPreview->click();
  form->PrintTab()->cbStudents->setCurrentIndex(1);
  ui->answers.push_back(mbNo);
  form->RequestTab(tabFraming);
  TFramingTab& framing = *form->FramingTab();
  for (int i : {2, 3}) framing.tv3_Files->Select(form->Trees().NodeOfPerson(framing.tv3_Files, i));
  const QString caption = framing.CaptionPanel->MemoScribe->toPlainText();
  framing.CaptionPanel->MemoScribe->setPlainText(QStringLiteral("Другая подпись"));
  framing.CaptionPanel->MemoScribe->setPlainText(caption);
  EnterLayout();

  EXPECT_TRUE(Canvas().PageLayer(slot)->Bitmap == canvasBefore);
  EXPECT_TRUE(PrintAt120Dpi() == printBefore);
  ExpectSameAsFullRebuild();

  // The layout-choice tab gives the slot to the template's pupil (this
  // template has none): the pupil leaving the slot is drawn as the others.
  form->RequestTab(tabLayoutChoice);
  ASSERT_EQ(Prj().O2A_Index, -1);
  EnterLayout();
  EXPECT_EQ(Canvas().PageLayer(slot)->Bitmap.Width(), Canvas().PageLayer(slot + 1)->Bitmap.Width());
  ExpectSameAsFullRebuild();
}

// Pupils on their level's default frame may keep the name of a frame the level
// had before (older project files name one for every person). What they show
// is the level's frame, on the canvas and the print alike, and the one-for-all
// refit starts from that frame's face placement: bringing the kept names up
// to date, or editing a caption on the framing tab, changes no pixel.
TEST_F(CompositorTest, DefaultFramePupilsLookTheSameWhateverFrameNameTheyKeep) {
  // A frame of its own colour that places the face otherwise than the others.
  TAlboFrame wide = catfix::MakeFrame(QStringLiteral("Широкая"), 40, 50, Color32(40, 160, 200));
  wide.FaceScale = 1.0;
  wide.FaceShiftX = 0;
  wide.FaceShiftY = 0;
  WriteFrameFile(JoinPath(CommonAdditions(), QStringLiteral("wide.alf")), wide, 4);
  MakeClass(1, 4);
  Prj().SetDefFileFrame1(QStringLiteral("wide.alf"));
  Prj().SetDefFileFrame_O2A(QStringLiteral("gold.alf"));
  Prj().SetFrameSize_O2A(60, 75);
  Prj().O2A_Index = 2;
  // Pupil 2 holds the one-for-all slot, pupil 3 is drawn as the others.
  for (int i : {2, 3}) Prj().FileList().Get(i)->FileFrame = QStringLiteral("default.alf");
  EnterLayout();
  const int first = Prj().FileListIndent();
  EXPECT_TRUE(Prj().FileList().Get(3)->ReadyBMP == Prj().FileList().Get(4)->ReadyBMP);
  const TBitmap32 slotBefore = Canvas().PageLayer(first + 2)->Bitmap;
  const TBitmap32 pupilBefore = Canvas().PageLayer(first + 3)->Bitmap;
  const TBitmap32 printBefore = PrintAt120Dpi();

  struct Edit {
    const char* what;
    std::function<void()> apply;
  } edits[] = {
      {"caption changed and changed back on the framing tab",
       [&] {
         ui->answers.push_back(mbNo);
         form->RequestTab(tabFraming);
         TFramingTab& framing = *form->FramingTab();
         framing.tv3_Files->Select(form->Trees().NodeOfPerson(framing.tv3_Files, 2));
         const QString caption = framing.CaptionPanel->MemoScribe->toPlainText();
         framing.CaptionPanel->MemoScribe->setPlainText(QStringLiteral("Другая подпись"));
         framing.CaptionPanel->MemoScribe->setPlainText(caption);
       }},
      {"kept frame names brought up to date",
       [&] {
         for (int i : {2, 3}) {
           Prj().FileList().Get(i)->FileFrame = QStringLiteral("wide.alf");
           Prj().ChangesList().AddEvent(i, ggPhoto, csAll);
         }
       }},
  };
  for (const Edit& e : edits) {
    SCOPED_TRACE(e.what);
    e.apply();
    EnterLayout();
    Tab().MakeEditView(false, true);  // what is queued while the tab stays open
    EXPECT_TRUE(Canvas().PageLayer(first + 2)->Bitmap == slotBefore);
    EXPECT_TRUE(Canvas().PageLayer(first + 3)->Bitmap == pupilBefore);
    EXPECT_TRUE(PrintAt120Dpi() == printBefore);
    ExpectSameAsFullRebuild();
  }
}

TEST_F(CompositorTest, PersonNeverPlacedGoesToThePageCentre) {
  MakeClass(0, 2);
  EnterLayout();
  TalbPerson* p = Prj().FileList().Get(1);
  p->X = -2;
  p->Y = 0.5;
  Prj().ChangesList().AddEvent(1, ggPhoto, csAll);
  Tab().MakeEditView(true, false);
  EXPECT_EQ(p->X, 0);
  EXPECT_EQ(p->Y, 0);
  const QRectF loc = Canvas().PageLayer(1)->Location;
  EXPECT_NEAR(loc.center().x(), Canvas().PageWidth() / 2.0, 1e-6);
  EXPECT_NEAR(loc.center().y(), Canvas().PageHeight() / 2.0, 1e-6);
}

TEST_F(CompositorTest, PersonThatCannotBeDrawnKeepsItsLayer) {
  MakeClass(1, 3);
  Prj().FileList().Get(2)->JPEGBuf = QByteArray("not a photo");
  EnterLayout();
  // Told once; the layer is there, empty, at the person's place, and the
  // layers above it are still the persons they were.
  ASSERT_EQ(ui->messages.size(), 1u);
  EXPECT_TRUE(ui->messages[0].text.contains(QStringLiteral(" Кадр Ученик 2 не подготовлен!"))) << ui->messages[0].text.toStdString();
  ExpectLayersMatchProject();
  EXPECT_TRUE(Canvas().PageLayer(2)->Bitmap.Empty());
  EXPECT_FALSE(Canvas().PageLayer(3)->Bitmap.Empty());
  EXPECT_EQ(Canvas().PageLayer(3)->Location.center(),
            PageCentrePx(Prj().FileList().Get(3)->X, Prj().FileList().Get(3)->Y, Canvas().PageWidth(), Canvas().PageHeight()));

  // In silent mode nothing is shown and the list's choice is left alone.
  ui->messages.clear();
  Tab().SelectEntry(2);
  Prj().ChangesList().AddEvent(2, ggPhoto, csAll);
  EXPECT_FALSE(Tab().MakeEditView(true, true));
  EXPECT_TRUE(ui->messages.empty());
  EXPECT_EQ(Tab().lb5Files->currentRow(), 2);
  ExpectLayersMatchProject();

  // A person without the frame size of its level is told as such.
  ui->messages.clear();
  Prj().FileList().Get(2)->JPEGBuf = Prj().FileList().Get(1)->JPEGBuf;
  Prj().FileList().Get(1)->SetMmSize(0, 0);
  Prj().ChangesList().AddEvent(1, ggPhoto, csAll);
  Prj().ChangesList().AddEvent(2, ggPhoto, csAll);
  EXPECT_FALSE(Tab().MakeEditView(true, false));
  ASSERT_EQ(ui->messages.size(), 1u);
  EXPECT_TRUE(ui->messages[0].text.contains(QStringLiteral("Не определены размеры рамки")));
  EXPECT_TRUE(Canvas().PageLayer(1)->Bitmap.Empty());
  EXPECT_FALSE(Canvas().PageLayer(2)->Bitmap.Empty());
  ExpectLayersMatchProject();
}

TEST_F(CompositorTest, ExchangeDropsTheSelectionAndRemovesOnlyThePersonLayers) {
  MakePage();
  const int first = Prj().FileListIndent();
  // A pupil chosen in the list and on the canvas.
  Tab().SelectEntry(first + 4);
  Tab().lb5FilesClick();
  ASSERT_EQ(Canvas().SelectedIndex(), first + 3);
  TBitmapLayer* textLayer = Canvas().PageLayer(first - 1);
  ASSERT_TRUE(Prj().ExchangeLayers(first + 3, first + 4, false));
  Tab().MakeEditView(true, false);
  ExpectLayersMatchProject();
  // The graphics and texts are the layers they were; the selection layer
  // lies on top and carries the chosen entry's layer again.
  EXPECT_EQ(Canvas().PageLayer(first - 1), textLayer);
  ASSERT_NE(Canvas().GraphRBLayer(), nullptr);
  EXPECT_EQ(Canvas().ivCanvas->Layers.IndexOf(Canvas().GraphRBLayer()), Canvas().ivCanvas->Layers.Count() - 1);
  EXPECT_EQ(Canvas().GraphSelection(), Canvas().PageLayer(first + 3));
  EXPECT_EQ(Canvas().GraphRBLayer()->ChildLayer(), Canvas().GraphSelection());
  ExpectSameAsFullRebuild();
}

TEST_F(CompositorTest, OneForAllSlotIsDrawnWithItsOwnSettingsAndItsCropIsKept) {
  MakeClass(1, 3);
  Prj().SetDefFileFrame_O2A(QStringLiteral("gold.alf"));
  Prj().SetFrameSize_O2A(60, 75);
  Prj().O2A_Index = 2;
  Prj().O2A_Angle = 12;
  Prj().O2A_Transparent = 200;
  const QPoint lt = Prj().FileList().Get(2)->FrameLeftTop, rb = Prj().FileList().Get(2)->FrameRightBottom;
  EnterLayout();
  const TalbPerson* slot = Prj().FileList().Get(2);
  const TalbPerson* other = Prj().FileList().Get(3);
  // 60 mm at 200 DPI against the pupils' 25 mm.
  EXPECT_EQ(slot->ReadyBMP.Width(), MmToPxTrunc(60, Prj().DPI()));
  EXPECT_EQ(other->ReadyBMP.Width(), MmToPxTrunc(other->Width_mm(), Prj().DPI()));
  EXPECT_EQ(Canvas().PageLayer(Prj().FileListIndent() + 2)->Bitmap.MasterAlpha, 200);
  EXPECT_EQ(Canvas().PageLayer(Prj().FileListIndent() + 3)->Bitmap.MasterAlpha, 255);
  EXPECT_EQ(slot->FrameLeftTop, lt);
  EXPECT_EQ(slot->FrameRightBottom, rb);
  ExpectSameAsFullRebuild();
}

// Edits made on the framing tab after the page was drawn: a save's preview is
// the page with them, the very preview the project makes once reopened, and
// photos deleted or reordered by them are still asked about when the layout
// tab is entered.
TEST_F(CompositorTest, ASavesPreviewShowsTheEditsMadeOnOtherTabsSinceThePageWasDrawn) {
  MakePage();
  const QString file = Prj().FileName();
  TFramingTab& framing = *form->FramingTab();
  auto select = [&](int i) {
    framing.tv3_Files->Select(form->Trees().NodeOfPerson(framing.tv3_Files, i));
    ASSERT_EQ(form->Context().CurPhotoIndex, i);
  };
  const struct {
    const char* name;
    int person;
    std::function<void()> edit;
    bool seen;        // the preview changes (the pupils do not overlap)
    bool rearranged;  // the placement question follows
  } rows[] = {
      {"a photo turned", 3, [&] { framing.sb3RotateCW->click(); }, true, false},
      {"a caption typed", 4,
       [&] { framing.CaptionPanel->MemoScribe->setPlainText(QStringLiteral("Совсем другая подпись")); }, true, false},
      {"a pupil moved down", 2, [&] { framing.sb3MoveDown->click(); }, false, true},
      {"a pupil deleted", 5, [&] { framing.sb3DeletePhoto->click(); }, true, true},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    EnterLayout();
    form->MakePreview();
    const TBitmap32 before = Prj().PreView;
    form->RequestTab(tabFraming);
    select(r.person);
    r.edit();
    ASSERT_TRUE(Prj().Changed());
    ui->messages.clear();
    form->aSaveProject->trigger();
    ASSERT_FALSE(Prj().Changed());
    const TBitmap32 saved = Prj().PreView;
    if (r.seen) {
      EXPECT_FALSE(saved == before);
    }

    ui->answers = {mbNo};
    form->RequestTab(tabLayout);
    ASSERT_EQ(form->ActiveTab(), tabLayout);
    EXPECT_EQ(ui->messages.size(), r.rearranged ? 1u : 0u);
    ui->answers.clear();

    form->OpenProject(file);
    ASSERT_NE(CurrentProject, nullptr);
    form->MakePreview();
    EXPECT_TRUE(Prj().PreView == saved);
  }
  EXPECT_EQ(Prj().FileList().Count(), 7);
}
