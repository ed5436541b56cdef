// The project object: defaults, property writers with the events they queue,
// the lookup of templates and default frames, the background and the paper
// and frame-size parameters.

#include <gtest/gtest.h>

#include "core/document/project.h"
#include "core/image/image_file.h"
#include "tests/core/document/project_test_env.h"

namespace {

using albumora::test::TProjectEnv;

// Scans the whole change queue and counts the events that match both group and state. It returns 0
// when nothing matches, so callers can check that a writer queued exactly the expected number.
int CountEvents(const TalbProject& p, TGraphGroup g, TChangeState s) {
  int n = 0;
  for (int i = 0; i < p.ChangesList().Count(); ++i) {
    const TChangeEvent* e = p.ChangesList().GetEvent(i);
    if (e->Group == g && e->State == s) ++n;
  }
  return n;
}

// Each test builds its own TalbProject in the environment's projects folder. Photo writes an image
// of the given size under the root's photos folder and returns its path, so AddPhoto has a real
// file to load.
class ProjectTest : public ::testing::Test {
 protected:
  TProjectEnv env;
  QString Photo(const QString& name, int w = 40, int h = 50) {
    const QString path = env.Root() + "photos/" + name;
    env.WritePhoto(path, w, h);
    return path;
  }
};

// The project root is the file name without its ".alw" extension, and the file list root adds a
// trailing slash to it.
TEST_F(ProjectTest, NewProjectDefaults) {
  TalbProject p(env.Projects() + "Класс 5А.alw");
  EXPECT_EQ(p.FileName(), env.Projects() + "Класс 5А.alw");
  EXPECT_EQ(p.Root(), env.Projects() + "Класс 5А");
  EXPECT_EQ(p.FileList().Root(), env.Projects() + "Класс 5А/");
  EXPECT_FALSE(p.Changed());
  EXPECT_EQ(p.PaperOrientation(), TPaperOrientation::poLandScape);
  EXPECT_EQ(p.PaperSize(), 5);
  EXPECT_EQ(p.PageWidth(), 210);
  EXPECT_EQ(p.PageHeight(), 297);
  EXPECT_EQ(p.DPI(), 200);
  EXPECT_EQ(p.PrnDPI(), 300);
  EXPECT_DOUBLE_EQ(p.FrameHeight1(), 31.25);
  EXPECT_DOUBLE_EQ(p.FrameHeight_O2A(), 156.25);
  EXPECT_EQ(p.O2A_Index, -1);
  EXPECT_EQ(p.O2A_Transparent, 255);  // the one-for-all vignette starts opaque
  EXPECT_EQ(p.GroundColor, 0xFFFFFF);
  EXPECT_TRUE(p.FileMaket().isEmpty());
  // NeedRedraw depends on the change queue: it is 0 on a fresh project and -1 once the queue has
  // been cleared.
  EXPECT_EQ(p.NeedRedraw(), 0);
  EXPECT_TRUE(env.Ui().messages.empty());
  p.ChangesList().Clear();
  EXPECT_EQ(p.NeedRedraw(), -1);
}

TEST_F(ProjectTest, OrientationSwapsThePageAndMaketParsLayItOut) {
  TalbProject p(env.Projects() + "a.alw");
  // Going to portrait swaps the page sides, 210x297 becoming 297x210, and marks the project
  // changed.
  p.SetPaperOrientation(TPaperOrientation::poPortrait);
  EXPECT_EQ(p.PageWidth(), 297);
  EXPECT_EQ(p.PageHeight(), 210);
  EXPECT_TRUE(p.Changed());

  // Paper 7 with orientation argument 1 gives a 420x297 page. The frame sizes are taken in this
  // order: teacher, pupil, one-for-all, width then height.
  p.SetMaketPars(7, 1, 30, 37.5, 20, 25, 100, 125, nullptr, 0);
  EXPECT_EQ(p.PaperOrientation(), TPaperOrientation::poLandScape);
  EXPECT_EQ(p.PageWidth(), 420);
  EXPECT_EQ(p.PageHeight(), 297);
  EXPECT_DOUBLE_EQ(p.FrameWidth0(), 30);
  EXPECT_DOUBLE_EQ(p.FrameHeight1(), 25);
  EXPECT_DOUBLE_EQ(p.FrameWidth_O2A(), 100);
  // The template follows the page.
  EXPECT_EQ(p.Maket().PaperSize, 7);
  // 420 mm * 200 dpi / 25.4 = 3307.09, which rounds to 3307. The height is 297 * 200 / 25.4 =
  // 2338.58, which rounds to 2339.
  EXPECT_EQ(p.Maket().Width(), 3307);  // Round(420 * 200 / 25.4)
  EXPECT_EQ(p.Maket().Height(), 2339);
  EXPECT_DOUBLE_EQ(p.Maket().FrameSizes[2], 20);
  EXPECT_DOUBLE_EQ(p.Maket().FrameSizes[9], 125);

  // A paper number outside the table keeps the project's paper.
  p.SetMaketPars(42, 0, 30, 37.5, 20, 25, 100, 125, nullptr, 0);
  // The paper size stays 7, but the orientation argument 0 still takes effect, so the width
  // becomes 297.
  EXPECT_EQ(p.PaperSize(), 7);
  EXPECT_EQ(p.PageWidth(), 297);

  // Without a background the drawing style is the user's; a template's
  // background covers the page stretched, as the template's previews show it.
  p.GroundDrawStyle = 1;
  // A null background leaves GroundDrawStyle as the user set it. A bitmap switches the style to
  // kGroundStretch and is stored, so GetGround returns it.
  p.SetMaketPars(5, 0, 30, 37.5, 20, 25, 100, 125, nullptr, 0);
  EXPECT_EQ(p.GroundDrawStyle, 1);
  TBitmap32 ground(40, 60);
  ground.Clear(0xFF8080C0u);
  p.SetMaketPars(5, 0, 30, 37.5, 20, 25, 100, 125, &ground, 0);
  EXPECT_EQ(p.GroundDrawStyle, kGroundStretch);
  TBitmap32 stored;
  ASSERT_TRUE(p.GetGround(stored));
  EXPECT_EQ(stored.Width(), 40);
}

TEST_F(ProjectTest, FrameSizesReachPersonsOfTheirLevelOnly) {
  TalbProject p(env.Projects() + "a.alw");
  ASSERT_EQ(p.AddPhoto(Photo("t.jpg"), 0), 0);
  ASSERT_EQ(p.AddPhoto(Photo("s.jpg"), 1), 1);
  p.FileList().GetPhFile(0)->Sized = true;
  p.FileList().GetPhFile(1)->Sized = true;
  p.ChangesList().Clear();

  struct Case {
    double w, h;
    bool applies;
  };
  // The first size queues nothing on this project. A zero or negative side is not applied. Only
  // 40x50 reaches the teacher, queuing two events.
  const Case cases[] = {{25.0, 31.25, false}, {0, 40, false}, {30, -1, false}, {40, 50, true}};
  for (const Case& c : cases) {
    p.ChangesList().Clear();
    p.SetFrameSize0(c.w, c.h);
    EXPECT_EQ(p.ChangesList().Count(), c.applies ? 2 : 0) << c.w << "x" << c.h;
  }
  // The teacher is resized and loses its Sized flag. The pupil keeps its 25 mm width and its flag.
  EXPECT_DOUBLE_EQ(p.FileList().GetPhFile(0)->Width_mm(), 40);
  EXPECT_FALSE(p.FileList().GetPhFile(0)->Sized);
  EXPECT_TRUE(p.FileList().GetPhFile(1)->Sized);
  EXPECT_DOUBLE_EQ(p.FileList().GetPhFile(1)->Width_mm(), 25);
}

TEST_F(ProjectTest, DpiWriterRedrawsEveryLayerOnce) {
  TalbProject p(env.Projects() + "a.alw");
  p.AddPhoto(Photo("s.jpg"), 1);
  p.AddText();
  p.ChangesList().Clear();
  // Setting the DPI the project already has (200) queues nothing. A new value queues one csAll
  // event each for photos, texts and the background, and clears the text's Sized flag.
  p.SetDPI(200);
  EXPECT_EQ(p.ChangesList().Count(), 0);
  p.SetDPI(150);
  EXPECT_EQ(CountEvents(p, ggPhoto, csAll), 1);
  EXPECT_EQ(CountEvents(p, ggText, csAll), 1);
  EXPECT_EQ(CountEvents(p, ggGround, csAll), 1);
  EXPECT_FALSE(p.TextList().GetPhText(0)->Sized);
}

TEST_F(ProjectTest, TemplateLookupTakesTheUserFolderFirst) {
  TProjectEnv::WriteMaket(env.CommonAdditions() + "class.alm", QStringLiteral("общий"));
  TProjectEnv::WriteMaket(env.UserAdditions() + "Class.ALM", QStringLiteral("свой"));
  TProjectEnv::WriteMaket(env.CommonAdditions() + "only_common.alm", QStringLiteral("только общий"));
  // A file outside the Additions folders that a name from a file tries to reach.
  TProjectEnv::WriteMaket(env.Root() + "outside.alm", QStringLiteral("снаружи"));

  struct Case {
    QString value;
    QString stored;
    QString maketName;
    bool message;
  };
  // The names are matched without regard to case, and the user folder wins: "class.alm" loads the
  // user's "Class.ALM". A relative path leading out of the folders is refused like a missing file.
  // Both refused cases fall back to "default.alm" with one message.
  const Case cases[] = {
      {"class.alm", "class.alm", "свой", false},
      {"only_common.alm", "only_common.alm", "только общий", false},
      {"../../outside.alm", "default.alm", "Макет по умолчанию", true},
      {"missing.alm", "default.alm", "Макет по умолчанию", true},
  };
  // Each case uses a fresh project, so Changed and the message count reflect one call only. Even a
  // fallback marks the project changed.
  for (const Case& c : cases) {
    TalbProject p(env.Projects() + "a.alw");
    env.Ui().messages.clear();
    p.SetFileMaket(c.value);
    EXPECT_EQ(p.FileMaket(), c.stored) << c.value.toStdString();
    EXPECT_EQ(p.Maket().Name, c.maketName) << c.value.toStdString();
    EXPECT_TRUE(p.Changed());
    ASSERT_EQ(env.Ui().messages.size(), c.message ? 1u : 0u) << c.value.toStdString();
    if (c.message) {
      EXPECT_EQ(env.Ui().messages[0].text,
                "Шаблон " + c.value + " не найден. Проекту установлен шаблон по умолчанию.");
      EXPECT_EQ(env.Ui().messages[0].caption, "Ошибка");
    }
  }

  // The same missing name again differs from "default.alm": the message comes again.
  TalbProject p(env.Projects() + "a.alw");
  env.Ui().messages.clear();
  p.SetFileMaket("missing.alm");
  // The stored name is "default.alm", not the requested one, so the second identical call is not
  // seen as a repeat and shows the message again.
  p.SetFileMaket("missing.alm");
  EXPECT_EQ(env.Ui().messages.size(), 2u);
  // "Take the template's own parameters" searches the same folders in the same order.
  p.SetFileMaketForced("class.alm");
  EXPECT_EQ(p.Maket().Name, "свой");
  EXPECT_EQ(env.Ui().messages.size(), 2u);
}

TEST_F(ProjectTest, DefaultFrameLookupAndItsPersons) {
  TProjectEnv::WriteFrame(env.CommonAdditions() + "teacher.alf", 100, 50);
  TalbProject p(env.Projects() + "a.alw");
  ASSERT_EQ(p.AddPhoto(Photo("t.jpg"), 0), 0);
  ASSERT_EQ(p.AddPhoto(Photo("s.jpg"), 1), 1);
  for (int i = 0; i < 2; ++i) {
    p.FileList().GetPhFile(i)->isDefFileFrame = true;
    p.FileList().GetPhFile(i)->FileFrame = "old.alf";
  }
  p.ChangesList().Clear();

  // "TEACHER.alf" finds teacher.alf in the common folder. The stored name keeps the spelling
  // given. Only persons of level 0 that use the default frame take it, queuing one photo event.
  p.SetDefFileFrame0("TEACHER.alf");
  EXPECT_EQ(p.DefFileFrame0(), "TEACHER.alf");
  EXPECT_EQ(p.DefFrame0().Frame.Width(), 100);
  EXPECT_TRUE(env.Ui().messages.empty());
  // Only the teacher that uses the default frame takes it, with its caption centre.
  EXPECT_EQ(p.FileList().GetPhFile(0)->FileFrame, "TEACHER.alf");
  EXPECT_DOUBLE_EQ(p.FileList().GetPhFile(0)->TextCenterX, p.DefFrame0().TextCenterX);
  EXPECT_EQ(p.FileList().GetPhFile(1)->FileFrame, "old.alf");
  EXPECT_EQ(CountEvents(p, ggPhoto, csAll), 1);

  struct Case {
    int which;
    QString text;
  };
  const Case cases[] = {
      {0, "Виньетка учителя nope.alf не найдена. Проекту установлена виньетка по умолчанию."},
      {1, "Виньетка ученика nope.alf не найдена. Проекту установлена виньетка по умолчанию."},
      {2, "Виньетка вида: \"одна для всех\" nope.alf не найдена. Проекту установлена виньетка по умолчанию."},
  };
  // Each missing frame gives a message naming its kind and falls back to default.alf, which is 40
  // pixels wide.
  for (const Case& c : cases) {
    env.Ui().messages.clear();
    p.ChangesList().Clear();
    if (c.which == 0) p.SetDefFileFrame0("nope.alf");
    if (c.which == 1) p.SetDefFileFrame1("nope.alf");
    if (c.which == 2) p.SetDefFileFrame_O2A("nope.alf");
    ASSERT_EQ(env.Ui().messages.size(), 1u);
    EXPECT_EQ(env.Ui().messages[0].text, c.text);
    const TAlboFrame& f = c.which == 0 ? p.DefFrame0() : c.which == 1 ? p.DefFrame1() : p.DefFrame_O2A();
    EXPECT_EQ(f.FileName, "default.alf");
    EXPECT_EQ(f.Frame.Width(), 40);
  }
  // The one-for-all frame redraws the pupils and changes no frame.
  EXPECT_EQ(CountEvents(p, ggPhoto, csAll), 1);
  EXPECT_EQ(p.FileList().GetPhFile(1)->FileFrame, "default.alf");
}

TEST_F(ProjectTest, TheOneForAllFrameBringsItsCaptionPlace) {
  // Both frames keep their caption on a ribbon at the bottom (rows 40..48 of
  // 50); the wide one has it on its left.
  TProjectEnv::WriteFrame(env.CommonAdditions() + "ribbon.alf", 40, 50);
  TProjectEnv::WriteFrame(env.CommonAdditions() + "wide.alf", 100, 50);
  TalbProject p(env.Projects() + "a.alw");
  struct Row {
    const char* name;
    const char* frame;
    // For the ribbon, the expected 0.76 matches its middle row 44 mapped as 44 / 50 * 2 - 1.
    double wantX, wantY;
  } rows[] = {
      {"a frame chosen", "ribbon.alf", 0.0, 0.76},
      {"another frame", "wide.alf", -0.6, 0.76},
      // Choosing the frame it has keeps a caption the user moved.
      {"the same frame again", "wide.alf", 0.3, -0.5},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // The caption centre is set by hand before the already chosen frame is selected again. The
    // setter leaves it alone, so the hand-set values are expected.
    if (std::string(r.name) == "the same frame again") {
      p.O2A_TextCenterX = 0.3;
      p.O2A_TextCenterY = -0.5;
    }
    p.SetDefFileFrame_O2A(r.frame);
    EXPECT_NEAR(p.O2A_TextCenterX, r.wantX, 1e-9);
    EXPECT_NEAR(p.O2A_TextCenterY, r.wantY, 1e-9);
  }
}

TEST_F(ProjectTest, Background) {
  TalbProject p(env.Projects() + "a.alw");
  // A file that cannot be loaded returns false and leaves Changed unset.
  EXPECT_FALSE(p.SetGround(env.Root() + "none.png"));
  EXPECT_FALSE(p.Changed());
  TBitmap32 pict(30, 20);
  pict.Clear(Color32(10, 200, 30));
  ASSERT_TRUE(SaveImageFile(env.Root() + "ground.png", pict));
  p.ChangesList().Clear();
  // A loaded background queues one csAll ground event. Its colour is checked with a tolerance of
  // 4.
  ASSERT_TRUE(p.SetGround(env.Root() + "ground.png"));
  EXPECT_TRUE(p.Changed());
  EXPECT_EQ(CountEvents(p, ggGround, csAll), 1);
  TBitmap32 back;
  ASSERT_TRUE(p.GetGround(back));
  EXPECT_EQ(back.Width(), 30);
  EXPECT_NEAR(GreenOf(back.Pixel(15, 10)), 200, 4);

  p.SetChanged(false);
  // The bitmap overload stores the rotation and leaves Changed false. ClearGround then queues
  // csDelete and sets Changed.
  p.SetGround(pict, 3);  // from a template: the change flag stays
  EXPECT_EQ(p.GroundRotate, 3);
  EXPECT_FALSE(p.Changed());
  p.ClearGround();
  EXPECT_FALSE(p.GetGround(back));
  EXPECT_EQ(CountEvents(p, ggGround, csDelete), 1);
  EXPECT_TRUE(p.Changed());
}

TEST_F(ProjectTest, BackgroundCorrectionTables) {
  TalbProject p(env.Projects() + "a.alw");
  // The red correction (+20) and the brightness (-10) combine and are clipped to 0..255. For
  // example, RLut[0] = 0 + 20 - 10 = 10, RLut[250] clips to 255, GLut[5] = 5 - 10 clips to 0, and
  // BLut[100] = 90.
  p.SetRCorr(20);
  p.SetBright(-10);
  EXPECT_EQ(p.RLut()[0], 10);
  EXPECT_EQ(p.RLut()[250], 255);
  EXPECT_EQ(p.GLut()[5], 0);
  EXPECT_EQ(p.BLut()[100], 90);
}

TEST_F(ProjectTest, ProgressIsReportedInPercent) {
  TalbProject p(env.Projects() + "a.alw");
  std::vector<int> seen;
  TalbProject* sender = nullptr;
  p.OnProgressChanged = [&](TalbProject* s, int percent) {
    sender = s;
    seen.push_back(percent);
  };
  // 1 of 3 reports 33, a whole percent. A total of 0 reports nothing. The callback receives the
  // project itself as sender.
  p.ReportProgress(1, 3);
  p.ReportProgress(5, 0);
  EXPECT_EQ(seen, std::vector<int>{33});
  EXPECT_EQ(sender, &p);
}

}  // namespace
