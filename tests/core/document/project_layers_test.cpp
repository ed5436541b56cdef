// The layer index space of a project (graphics, then texts, then persons) and
// the editing operations on layers, with the events they queue.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

#include "core/base/numeric.h"
#include "core/document/project.h"
#include "core/image/image_file.h"
#include "tests/core/document/project_test_env.h"

namespace {

using albumora::test::TProjectEnv;

const TChangeEvent* FindEvent(const TalbProject& p, TGraphGroup g, TChangeState s) {
  for (int i = 0; i < p.ChangesList().Count(); ++i) {
    const TChangeEvent* e = p.ChangesList().GetEvent(i);
    if (e->Group == g && e->State == s) return e;
  }
  return nullptr;
}

// 2 graphics, 1 text, 2 teachers and 2 pupils (persons named by their caption).
class LayersTest : public ::testing::Test {
 protected:
  TProjectEnv env;
  TalbProject p{env.Projects() + "layers.alw"};

  void SetUp() override {
    TProjectEnv::WriteFrame(env.CommonAdditions() + "pupil.alf", 60, 30);
    p.SetDefFileFrame0("default.alf");
    p.SetDefFileFrame1("pupil.alf");
    TBitmap32 pict(20, 10);
    pict.Clear(Color32(200, 10, 10));
    ASSERT_TRUE(SaveImageFile(env.Root() + "g.png", pict));
    ASSERT_TRUE(p.AddGraph(env.Root() + "g.png"));
    ASSERT_TRUE(p.AddGraph(env.Root() + "g.png"));
    p.AddText();
    const char* names[] = {"T1", "T2", "P1", "P2"};
    for (int i = 0; i < 4; ++i) {
      const QString path = env.Root() + QString::fromLatin1(names[i]) + ".jpg";
      env.WritePhoto(path, 40, 50, i);
      const int index = p.AddPhoto(path, i < 2 ? 0 : 1);
      ASSERT_GE(index, 0);
      p.FileList().GetPhFile(index)->Scribe = QStringList{QString::fromLatin1(names[i])};
      p.FileList().GetPhFile(index)->X = 0.1 * i;
      p.FileList().GetPhFile(index)->Y = -0.1 * i;
    }
    p.ChangesList().Clear();
    p.SetChanged(false);
  }
  QString Who(int person) const { return p.FileList().GetPhFile(person)->Caption(); }
};

TEST_F(LayersTest, IndexSpace) {
  EXPECT_EQ(p.FileListIndent(), 3);
  struct Case {
    int index;
    bool graph, text, photo;
  };
  const Case cases[] = {{-1, false, false, false}, {-5, false, false, false}, {0, true, false, false},
                        {1, true, false, false},   {2, false, true, false},   {3, false, false, true},
                        {6, false, false, true},   {7, false, false, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(p.isGraphLayer(c.index), c.graph) << c.index;
    EXPECT_EQ(p.isTextLayer(c.index), c.text) << c.index;
    EXPECT_EQ(p.isPhotoLayer(c.index), c.photo) << c.index;
  }
  EXPECT_EQ(p.CountInLevel(0), 2);
  EXPECT_EQ(p.GetIconSmall(3), &p.FileList().GetPhFile(0)->IconSmall());
  EXPECT_EQ(p.GetIconSmall(2), &p.TextList().GetPhText(0)->IconSmall);
  EXPECT_EQ(p.GetIconSmall(7), nullptr);
}

TEST_F(LayersTest, AddedItemsAreCentredAndQueued) {
  // Set up added graphics and the text centred.
  EXPECT_EQ(p.GraphList().GetPhFile(1)->X, 0);
  EXPECT_EQ(p.TextList().GetPhText(0)->Y, 0);
  EXPECT_EQ(p.TextList().GetPhText(0)->Text, QStringList{"НОВЫЙ ТЕКСТ"});
  // The graphic is sized against the page in pixels at the project's DPI.
  EXPECT_DOUBLE_EQ(p.GraphList().GetPhFile(0)->Width, 20.0 / MmToPxRound(p.PageWidth(), p.DPI()));

  p.ChangesList().Clear();
  const QString path = env.Root() + "T3.jpg";
  env.WritePhoto(path);
  EXPECT_EQ(p.AddPhoto(path, 0), 2);  // behind the last teacher
  EXPECT_EQ(Who(3), "P1");
  ASSERT_NE(FindEvent(p, ggPhoto, csNew), nullptr);
  EXPECT_EQ(FindEvent(p, ggPhoto, csNew)->Item, 2);
  EXPECT_TRUE(p.Changed());

  // A file that cannot be loaded raises before anything changes.
  p.SetChanged(false);
  EXPECT_THROW(p.AddPhoto(env.Root() + "missing.jpg", 1), std::exception);
  EXPECT_THROW(p.AddGraph(env.Root() + "missing.png"), std::exception);
  EXPECT_EQ(p.FileList().Count(), 5);
  EXPECT_EQ(p.GraphList().Count(), 2);
  EXPECT_FALSE(p.Changed());
}

TEST_F(LayersTest, DeletingQueuesAndIgnoresBadIndices) {
  p.DeletePhoto(9);
  p.DeleteGraph(-1);
  p.DeleteText(1);
  EXPECT_EQ(p.ChangesList().Count(), 0);
  EXPECT_FALSE(p.Changed());
  p.O2A_Index = 3;
  p.DeletePhoto(1);
  EXPECT_EQ(p.FileList().Count(), 3);
  EXPECT_EQ(Who(1), "P1");
  ASSERT_NE(FindEvent(p, ggPhoto, csDelete), nullptr);
  EXPECT_EQ(FindEvent(p, ggPhoto, csDelete)->Item, 1);
  EXPECT_EQ(p.O2A_Index, 2);  // the one-for-all pupil is followed to its new index
  p.DeleteText(0);
  EXPECT_EQ(p.FileListIndent(), 2);
  EXPECT_TRUE(p.Changed());
}

// Every edit of the person list keeps the one-for-all index on the same pupil,
// or drops it when that pupil is deleted; it never points past the list.
TEST_F(LayersTest, OneForAllPupilIsFollowedThroughEdits) {
  struct Row {
    const char* name;
    std::function<void(TalbProject&)> edit;
    QString expected;  // the caption of the one-for-all pupil afterwards, empty: none
  };
  const Row rows[] = {
      {"delete the pupil itself", [](TalbProject& q) { q.DeletePhoto(3); }, ""},
      {"delete one before it", [](TalbProject& q) { q.DeletePhoto(0); }, "P2"},
      {"delete one after it", [](TalbProject& q) { q.DeletePhoto(2); }, "P2"},
      {"move it up", [](TalbProject& q) { q.MoveLayer(6, 5, false); }, "P2"},
      {"move another over it", [](TalbProject& q) { q.MoveLayer(3, 6, false); }, "P2"},
      {"exchange it", [](TalbProject& q) { q.ExchangeLayers(5, 6, false); }, "P2"},
      {"delete everybody", [](TalbProject& q) { for (int i = 3; i >= 0; --i) q.DeletePhoto(i); }, ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    TalbProject q{env.Projects() + "o2a.alw"};
    q.SetDefFileFrame0("default.alf");
    q.SetDefFileFrame1("pupil.alf");
    const char* names[] = {"T1", "T2", "P1", "P2"};
    for (int i = 0; i < 4; ++i) {
      const QString path = env.Root() + QString::fromLatin1(names[i]) + ".jpg";
      env.WritePhoto(path, 40, 50, i);
      q.FileList().GetPhFile(q.AddPhoto(path, i < 2 ? 0 : 1))->Scribe = QStringList{QString::fromLatin1(names[i])};
    }
    // 2 graphics and a text below the persons, as in the fixture.
    q.AddText();
    q.AddText();
    q.AddText();
    q.O2A_Index = 3;
    r.edit(q);
    if (r.expected.isEmpty()) {
      EXPECT_EQ(q.O2A_Index, -1);
    } else {
      ASSERT_TRUE(q.FileList().Valid(q.O2A_Index));
      EXPECT_EQ(q.FileList().GetPhFile(q.O2A_Index)->Caption(), r.expected);
    }
  }
}

TEST_F(LayersTest, MoveLayerKeepsKindsApart) {
  struct Case {
    int from, to;
    bool ok;
  };
  const Case refused[] = {{1, 2, false}, {2, 3, false}, {-1, 0, false}, {3, 7, false}, {0, 4, false}};
  for (const Case& c : refused) EXPECT_EQ(p.MoveLayer(c.from, c.to, false), c.ok) << c.from << "->" << c.to;
  EXPECT_FALSE(p.Changed());
  EXPECT_EQ(p.ChangesList().Count(), 0);

  // Within the pupils: the list order changes.
  ASSERT_TRUE(p.MoveLayer(6, 5, false));
  EXPECT_EQ(Who(2), "P2");
  EXPECT_EQ(Who(3), "P1");
  const TChangeEvent* e = FindEvent(p, ggPhoto, csExchange);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->Item, 3);
  EXPECT_EQ(e->Tag, 2);

  // A teacher dragged among the pupils becomes a pupil with the pupils' default frame.
  ASSERT_TRUE(p.MoveLayer(3, 5, false));
  const TalbPerson* moved = p.FileList().GetPhFile(2);
  EXPECT_EQ(moved->Caption(), "T1");
  EXPECT_EQ(moved->Level(), 1);
  EXPECT_EQ(moved->FileFrame, "pupil.alf");
  EXPECT_DOUBLE_EQ(moved->TextCenterX, p.DefFrame1().TextCenterX);
  // mustChangeLevel turns a pupil into a teacher where it stands.
  ASSERT_TRUE(p.MoveLayer(6, 6, true));
  EXPECT_EQ(p.FileList().GetPhFile(3)->Level(), 0);
  EXPECT_EQ(p.FileList().GetPhFile(3)->FileFrame, "default.alf");
  EXPECT_TRUE(p.Changed());
}

TEST_F(LayersTest, ExchangeLayers) {
  EXPECT_FALSE(p.ExchangeLayers(5, 5, false));
  EXPECT_FALSE(p.ExchangeLayers(0, 2, false));
  EXPECT_FALSE(p.ExchangeLayers(2, 4, false));
  ASSERT_TRUE(p.ExchangeLayers(0, 1, false));
  EXPECT_NE(FindEvent(p, ggGraph, csExchange), nullptr);

  // Teacher (first) with pupil: positions swap, the teacher becomes a pupil,
  // the list order stays.
  p.ChangesList().Clear();
  ASSERT_TRUE(p.ExchangeLayers(3, 6, false));
  const TalbPerson* t1 = p.FileList().GetPhFile(0);
  const TalbPerson* p2 = p.FileList().GetPhFile(3);
  EXPECT_EQ(t1->Caption(), "T1");
  EXPECT_EQ(p2->Caption(), "P2");
  EXPECT_DOUBLE_EQ(t1->X, 0.1 * 3);
  EXPECT_DOUBLE_EQ(p2->X, 0.0);
  EXPECT_EQ(t1->Level(), 1);
  EXPECT_EQ(t1->FileFrame, "pupil.alf");
  EXPECT_EQ(p2->Level(), 1);
  EXPECT_NE(FindEvent(p, ggPhoto, csExchange), nullptr);

  // Same level: places in the list change too; the caller may handle the events.
  p.ChangesList().Clear();
  ASSERT_TRUE(p.ExchangeLayers(5, 6, true));
  EXPECT_EQ(Who(2), "P2");
  EXPECT_EQ(p.ChangesList().Count(), 0);
}

TEST_F(LayersTest, AnglesAndTheOneForAllPupil) {
  p.O2A_Index = 2;
  p.SetLayerAngle(5, 30);
  EXPECT_EQ(p.O2A_Angle, 30);
  EXPECT_EQ(p.FileList().GetPhFile(2)->Angle(), 0);
  EXPECT_EQ(p.GetLayerAngle(5), 30);
  p.SetLayerAngle(2, 3605);
  EXPECT_EQ(p.TextList().GetPhText(0)->Angle(), 5);
  EXPECT_NE(FindEvent(p, ggText, csRotate), nullptr);
  EXPECT_NE(FindEvent(p, ggPhoto, csRotate), nullptr);
  p.SetLayerAngle(9, 10);
  EXPECT_EQ(p.GetLayerAngle(9), 0);
  EXPECT_EQ(p.GetLayerAngle(-1), 0);
  EXPECT_FALSE(p.Changed());
}

// The persons' places are the page's: computed on the template at the page's
// size in pixels at the project's resolution, whatever size a preview left the
// template at. Only the persons whose place or slot changes are drawn anew.
TEST_F(LayersTest, TemplatePlacesAreThePagesWhateverSizeAPreviewLeft) {
  TAlboMaket& maket = p.Maket();
  maket.Track.clear();
  const auto track = [&](double x0, double y0, double x1, double y1, int level, TCurveKind kind) {
    TPline knots(2);
    knots.AddVertex({x0, y0});
    knots.AddVertex({x1, y1});
    maket.AddTrack(std::move(knots));
    maket.Track.back().SetLevel(uint8_t(level));
    maket.Track.back().SetKind(kind);
  };
  track(-0.5, 0.75, 0.5, 0.75, 0, TCurveKind::ckSimple);      // the teachers
  track(-0.05, 0, 0.05, 0, 1, TCurveKind::ckOneForAll);        // the large frame: the first pupil
  track(-0.7, -0.6, 0.7, -0.6, 1, TCurveKind::ckSimple);      // the other pupils
  const auto places = [&] {
    std::vector<std::pair<double, double>> out;
    for (int i = 0; i < p.FileList().Count(); ++i)
      out.emplace_back(p.FileList().GetPhFile(i)->autoX, p.FileList().GetPhFile(i)->autoY);
    return out;
  };
  const auto redrawn = [&] {
    std::vector<int> out;
    for (int i = 0; i < p.ChangesList().Count(); ++i)
      if (p.ChangesList().GetEvent(i)->Group == ggPhoto) out.push_back(p.ChangesList().GetEvent(i)->Item);
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
  };

  maket.SetSize(80, 56);  // as a small preview leaves it
  p.TakeTemplatePlaces();
  EXPECT_EQ(maket.Width(), MmToPxRound(p.PageWidth(), p.DPI()));
  EXPECT_EQ(maket.Height(), MmToPxRound(p.PageHeight(), p.DPI()));
  EXPECT_EQ(p.O2A_Index, 2);
  const auto first = places();
  ASSERT_EQ(first.size(), 4u);
  for (const auto& [x, y] : first) {
    EXPECT_GE(x, -1);
    EXPECT_LE(x, 1);
  }
  EXPECT_GT(first[0].second, first[2].second);  // teachers above pupils
  EXPECT_GT(first[2].second, first[3].second);  // the large frame above the row
  EXPECT_EQ(redrawn(), (std::vector<int>{0, 1, 2, 3}));

  // From a preview of another size: the same places, nothing to draw again.
  p.ChangesList().Clear();
  maket.SetSize(3000, 700);
  p.TakeTemplatePlaces();
  EXPECT_EQ(places(), first);
  EXPECT_TRUE(redrawn().empty());

  // A template without the large frame: the pupil who had it is drawn anew,
  // the teachers, whose row stays, are not.
  maket.Track.erase(maket.Track.begin() + 1);
  p.ChangesList().Clear();
  p.TakeTemplatePlaces();
  EXPECT_EQ(p.O2A_Index, -1);
  const std::vector<int> now = redrawn();
  EXPECT_TRUE(std::binary_search(now.begin(), now.end(), 2));
  EXPECT_FALSE(std::binary_search(now.begin(), now.end(), 0));
  EXPECT_FALSE(std::binary_search(now.begin(), now.end(), 1));
}

TEST_F(LayersTest, ReadyBitmaps) {
  p.O2A_Index = 3;
  for (int i : {2, 3}) {
    p.FileList().GetPhFile(i)->ReadyWithText.SetSize(400, 500);
    p.FileList().GetPhFile(i)->ReadyWithText.Clear(Color32(1, 2, 3));
  }
  struct Case {
    int layer;
    bool fine;
    bool ok;
    int w, h;
  };
  const Case cases[] = {{5, false, true, 200, 250}, {5, true, true, 400, 500}, {6, false, true, 100, 125},
                        {6, true, true, 200, 250},  {0, true, true, 20, 10},   {0, false, true, 10, 5},
                        {7, true, false, 0, 0}};
  for (const Case& c : cases) {
    TBitmap32 dst;
    EXPECT_EQ(p.GetReadyBitmap(c.layer, dst, c.fine), c.ok) << c.layer;
    EXPECT_EQ(dst.Width(), c.w) << c.layer;
    EXPECT_EQ(dst.Height(), c.h) << c.layer;
    EXPECT_EQ(dst.DrawMode, TDrawMode::dmBlend);
  }
  TBitmap32 untouched(3, 3);
  EXPECT_FALSE(p.GetReadyBitmap(-1, untouched, true));
  EXPECT_EQ(untouched.Width(), 3);
}

TEST_F(LayersTest, FrameGeometryOfLayers) {
  p.O2A_Index = 3;
  p.O2A_Angle = 90;
  TalbPerson* o2a = p.FileList().GetPhFile(3);
  o2a->ReadyWithText.SetSize(100, 50);
  o2a->X = 0;
  o2a->Y = 0;
  TFloatPoint lt, lb, rt, rb;
  p.GetFrameCoords(6, lt, lb, rt, rb, 200, 200, 1.0);
  // Turned by the one-for-all angle, not by the person's own.
  EXPECT_NEAR(lt.X, 75, 1e-3);
  EXPECT_NEAR(lt.Y, 150, 1e-3);
  TFloatPoint centre{-7, -7};
  EXPECT_EQ(p.GetFrameRect(6, 200, 200, centre, 1.0), (TIntRect{50, 75, 150, 125}));
  EXPECT_EQ(centre.X, 100);
  centre = {-7, -7};
  EXPECT_EQ(p.GetFrameRect(8, 200, 200, centre, 1.0), TIntRect{});
  EXPECT_EQ(centre.X, -7);
  p.GetFrameCoords(-3, lt, lb, rt, rb, 200, 200, 1.0);
  EXPECT_EQ(rb, TFloatPoint{});
}

TEST(LayersAutoCoords, PlacesComeFromTheTemplateLevelByLevel) {
  TProjectEnv env;
  // One teacher track so short that it holds only its two end places, one
  // pupil track, one one-for-all track.
  TAlboMaket m;
  auto track = [&](std::initializer_list<std::pair<double, double>> pts, uint8_t level, TCurveKind kind) {
    TPline pl(2);
    for (auto [x, y] : pts) pl.AddVertex({x, y});
    m.AddTrack(std::move(pl));
    m.Track.back().SetLevel(level);
    m.Track.back().SetKind(kind);
  };
  track({{-0.5, 0.8}, {-0.498, 0.8}}, 0, TCurveKind::ckSimple);
  track({{-0.8, 0.0}, {0.8, 0.0}}, 1, TCurveKind::ckSimple);
  ASSERT_TRUE(WriteMaketFile(env.UserAdditions() + "short.alm", m, 2));

  TalbProject p(env.Projects() + "auto.alw");
  p.SetFileMaket("short.alm");
  p.SetSameParsToMaket();
  for (int i = 0; i < 5; ++i) {
    const QString path = env.Root() + QString::number(i) + ".jpg";
    env.WritePhoto(path);
    p.AddPhoto(path, i < 3 ? 0 : 1);
  }
  EXPECT_TRUE(p.HaveUncoord());
  p.ChangesList().Clear();
  p.DefineAutoCoords();
  const TPline& rows = p.Maket().FrCoord;
  ASSERT_EQ(rows.Count(), 4);  // two teacher places, two pupil places
  const double w = p.Maket().Width(), h = p.Maket().Height();
  for (int i = 0; i < 2; ++i) {
    EXPECT_DOUBLE_EQ(p.FileList().GetPhFile(i)->autoX, rows.GetVertex(i)[0] / w * 2 - 1);
    EXPECT_DOUBLE_EQ(p.FileList().GetPhFile(i)->autoY, 1 - rows.GetVertex(i)[1] / h * 2);
  }
  // The third teacher finds no place of its level and keeps what it had.
  EXPECT_EQ(p.FileList().GetPhFile(2)->autoX, -2);
  EXPECT_DOUBLE_EQ(p.FileList().GetPhFile(3)->autoX, rows.GetVertex(2)[0] / w * 2 - 1);
  EXPECT_DOUBLE_EQ(p.FileList().GetPhFile(4)->autoX, rows.GetVertex(3)[0] / w * 2 - 1);
  EXPECT_EQ(p.ChangesList().Count(), 4);
  // Unchanged positions queue nothing the second time.
  p.ChangesList().Clear();
  p.DefineAutoCoords();
  EXPECT_EQ(p.ChangesList().Count(), 0);

  p.FileList().GetPhFile(0)->Scale = 2;
  p.FileList().GetPhFile(0)->SetAngle(15);
  p.O2A_Angle = 20;
  p.O2A_Scale = 3;
  p.SetChanged(false);
  p.AssignAutoCoords(11, 12, 21, 22, true, true);
  const TalbPerson* t0 = p.FileList().GetPhFile(0);
  EXPECT_EQ(t0->X, t0->autoX);
  EXPECT_DOUBLE_EQ(t0->Width_mm(), 11);
  EXPECT_DOUBLE_EQ(p.FileList().GetPhFile(4)->Height_mm(), 22);
  EXPECT_EQ(t0->Angle(), 0);
  EXPECT_EQ(p.O2A_Angle, 0);
  EXPECT_EQ(p.O2A_Scale, 1.0);
  EXPECT_EQ(p.ChangesList().Count(), 5);
  EXPECT_FALSE(p.Changed());
  // The third teacher had no place: it is still unplaced.
  EXPECT_TRUE(p.HaveUncoord());
}

}  // namespace
