// Copying one portrait's framing settings to the other portraits of its
// level, headless: which persons change and how, what happens to portraits
// without a head area, and the redraw events queued.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/document/project.h"
#include "mainwindow/tabs/framing/clone_settings.h"

namespace {

// Teacher 0; pupils: 1 the source, 2 with a crop, 3 without a crop, 4
// without a head area; photos 1000 x 800 except pupil 3's 2000 x 1600.
struct CloneFixture {
  TalbProject prj{QStringLiteral("class.alw")};
  std::vector<QString> questions;
  std::vector<int> progress;
  bool answer = false;     // the user's answer to the head-area question
  bool detectable = true;  // whether a head area is found
  TFloatRect found{0.2f, 0.1f, 0.4f, 0.4f};

  TalbPerson& Add(int level, QSize photo, const TFloatRect& head, QPoint lt, QPoint rb, const QString& caption) {
    auto p = std::make_unique<TalbPerson>(prj.FileName(), 25.0, 31.25, QString());
    p->SetLevel(level);
    p->BitmapWidth = photo.width();
    p->BitmapHeight = photo.height();
    p->SetHeadRect(head);
    p->FrameLeftTop = lt;
    p->FrameRightBottom = rb;
    p->Scribe = QStringList{caption};
    p->FileFrame = QStringLiteral("default.alf");
    p->isDefFileFrame = true;
    p->TextCenterX = 0;
    p->TextCenterY = 0.8;
    TalbPerson& ref = *p;
    prj.FileList().Add(std::move(p));
    return ref;
  }

  CloneFixture() {
    const TFloatRect none{-1, -1, -1, -1};
    Add(0, {1000, 800}, {0.4f, 0.2f, 0.6f, 0.5f}, {5, 5}, {105, 130}, QStringLiteral("Учитель"));
    TalbPerson& s = Add(1, {1000, 800}, {0.4f, 0.2f, 0.6f, 0.5f}, {100, 50}, {300, 300}, QStringLiteral("Источник"));
    s.FileFrame = QStringLiteral("gold.alf");
    s.isDefFileFrame = false;
    s.SetRGBBright(20, -10, 5, -30);
    s.EFont.Glow = true;
    s.EFont.GlowColor = 0x00FFFF;
    s.EFont.Bold = true;
    s.TextAngle = 10;
    s.TextArc = 30;
    s.TextCenterX = 0.1;
    s.TextCenterY = 0.7;
    Add(1, {1000, 800}, {0.3f, 0.1f, 0.5f, 0.4f}, {10, 10}, {110, 135}, QStringLiteral("С рамкой"));
    Add(1, {2000, 1600}, {0.45f, 0.15f, 0.55f, 0.45f}, {0, 0}, {0, 0}, QStringLiteral("Без рамки"));
    Add(1, {1000, 800}, none, {40, 40}, {140, 165}, QStringLiteral("Без лица"));
    prj.ChangesList().Clear();
    prj.SetChanged(false);
  }

  TCloneHooks Hooks() {
    TCloneHooks h;
    h.AskDetect = [this](const QString& q) {
      questions.push_back(q);
      return answer;
    };
    h.DetectHead = [this](int, TFloatRect& head) {
      if (detectable) head = found;
      return detectable;
    };
    h.Progress = [this](int percent) { progress.push_back(percent); };
    return h;
  }

  TalbPerson& P(int i) { return *prj.FileList().Get(i); }
  // The state of the one event queued for person i, or -1.
  int EventOf(int i) const {
    int state = -1;
    for (int k = 0; k < prj.ChangesList().Count(); ++k) {
      const TChangeEvent* e = prj.ChangesList().GetEvent(k);
      if (e->Group == ggPhoto && e->Item == i) {
        EXPECT_EQ(state, -1) << "two events for person " << i;
        state = e->State;
      }
    }
    return state;
  }
};

TCloneChoice Only(bool kind, bool coord, bool color, bool signCoord, bool signFont) {
  TCloneChoice c;
  c.FrameKind = kind;
  c.FrameCoord = coord;
  c.FrameColor = color;
  c.SignCoord = signCoord;
  c.SignFont = signFont;
  return c;
}

void ExpectCrop(const TalbPerson& p, QPoint lt, QPoint rb, const char* what) {
  EXPECT_EQ(p.FrameLeftTop, lt) << what;
  EXPECT_EQ(p.FrameRightBottom, rb) << what;
}

TEST(CloneSettings, EverythingGoesToTheOtherPupilsOnly) {
  CloneFixture f;
  f.answer = false;  // pupil 4 keeps its place
  const TCloneResult r = CloneSettings(f.prj, 1, TCloneChoice(), f.Hooks());
  EXPECT_TRUE(r.SourceReady);
  EXPECT_EQ(r.Changed, 3);
  EXPECT_EQ(r.Skipped, 0);
  // The source's crop lies 0.3, 0.1375 and 0.3 off its head's left, top and
  // right; each pupil's crop keeps its own proportions.
  ExpectCrop(f.P(2), {0, -30}, {200, 220}, "pupil with a crop");
  ExpectCrop(f.P(3), {300, 20}, {500, 270}, "pupil without a crop takes the source's, then its own head's place");
  ExpectCrop(f.P(4), {40, 40}, {140, 165}, "pupil without a head area, declined");
  for (int i : {2, 3, 4}) {
    const TalbPerson& t = f.P(i);
    EXPECT_EQ(t.RCorr(), 20) << i;
    EXPECT_EQ(t.GCorr(), -10) << i;
    EXPECT_EQ(t.BCorr(), 5) << i;
    EXPECT_EQ(t.Bright(), -30) << i;
    EXPECT_EQ(t.RLut()[100], 90) << i;  // the tables follow the corrections
    EXPECT_EQ(t.FileFrame, QStringLiteral("gold.alf")) << i;
    EXPECT_FALSE(t.isDefFileFrame) << i;  // it shows the source's frame
    EXPECT_EQ(t.EFont, f.P(1).EFont) << i;
    EXPECT_EQ(t.TextAngle, 10) << i;
    EXPECT_EQ(t.TextArc, 30) << i;
    EXPECT_DOUBLE_EQ(t.TextCenterX, 0.1) << i;
    EXPECT_DOUBLE_EQ(t.TextCenterY, 0.7) << i;
    EXPECT_EQ(f.EventOf(i), csAll) << i;
  }
  EXPECT_FALSE(f.P(2).Sized);
  // The teacher and the source are left alone.
  ExpectCrop(f.P(0), {5, 5}, {105, 130}, "teacher");
  EXPECT_EQ(f.P(0).RCorr(), 0);
  EXPECT_EQ(f.P(0).FileFrame, QStringLiteral("default.alf"));
  EXPECT_FALSE(f.P(0).EFont.Glow);
  ExpectCrop(f.P(1), {100, 50}, {300, 300}, "source");
  EXPECT_EQ(f.EventOf(0), -1);
  EXPECT_EQ(f.EventOf(1), -1);
  EXPECT_TRUE(f.prj.Changed());
  ASSERT_EQ(f.questions.size(), 1u);
  EXPECT_EQ(f.questions[0], QStringLiteral(
                                "Положение лица для фотографии 'Без лица' не определено. Определить его автоматически?"));
  EXPECT_EQ(f.progress, (std::vector<int>{50, 75, 100}));
}

TEST(CloneSettings, TargetsWithoutAHeadArea) {
  struct Row {
    const char* name;
    bool answer, detectable;
    QPoint lt, rb;     // pupil 4's crop afterwards
    bool restCopied;   // the frame colour reached it
    int skipped;
  };
  const Row rows[] = {
      {"declined: the place stays, the rest is copied", false, true, {40, 40}, {140, 165}, true, 0},
      {"not found: left out entirely", true, false, {40, 40}, {140, 165}, false, 1},
      // Found (0.2, 0.1, 0.4, 0.4): placed like the others, in its own crop's proportions.
      {"found: placed by its new head area", true, true, {-100, -30}, {100, 220}, true, 0},
  };
  for (const Row& r : rows) {
    CloneFixture f;
    f.answer = r.answer;
    f.detectable = r.detectable;
    const TCloneResult res = CloneSettings(f.prj, 1, TCloneChoice(), f.Hooks());
    EXPECT_EQ(res.Skipped, r.skipped) << r.name;
    ExpectCrop(f.P(4), r.lt, r.rb, r.name);
    EXPECT_EQ(f.P(4).RCorr(), r.restCopied ? 20 : 0) << r.name;
    EXPECT_EQ(f.P(4).TextArc, r.restCopied ? 30 : 0) << r.name;
    EXPECT_EQ(f.EventOf(4), r.restCopied ? int(csAll) : -1) << r.name;
    EXPECT_EQ(f.P(4).HeadDefined(), r.answer && r.detectable) << r.name;
    // The others are served whatever happened to pupil 4.
    ExpectCrop(f.P(2), {0, -30}, {200, 220}, r.name);
  }
}

TEST(CloneSettings, SourceWithoutAHeadAreaCopiesNothingUnlessOneIsFound) {
  struct Row {
    const char* name;
    bool answer, detectable;
    bool copied;
  };
  const Row rows[] = {
      {"declined", false, true, false},
      {"not found", true, false, false},
      {"found", true, true, true},
  };
  for (const Row& r : rows) {
    CloneFixture f;
    f.P(1).SetHeadRect({-1, -1, -1, -1});
    f.answer = r.answer;
    f.detectable = r.detectable;
    f.found = {0.4f, 0.2f, 0.6f, 0.5f};
    const TCloneResult res = CloneSettings(f.prj, 1, Only(false, false, true, false, true), f.Hooks());
    EXPECT_EQ(res.SourceReady, r.copied) << r.name;
    EXPECT_EQ(f.P(2).RCorr(), r.copied ? 20 : 0) << r.name;
    EXPECT_EQ(f.prj.ChangesList().Count(), r.copied ? 3 : 0) << r.name;
    EXPECT_EQ(f.prj.Changed(), r.copied) << r.name;
    EXPECT_EQ(f.P(1).HeadDefined(), r.copied) << r.name;
    ASSERT_FALSE(f.questions.empty()) << r.name;
    EXPECT_EQ(f.questions[0], QStringLiteral(
                                  "Положение лица для фотографии 'Источник' не определено. Определить его автоматически?"))
        << r.name;
  }
}

TEST(CloneSettings, CaptionSettingsAloneRedrawOnlyCaptions) {
  CloneFixture f;
  CloneSettings(f.prj, 1, Only(false, false, false, true, true), f.Hooks());
  for (int i : {2, 3, 4}) {
    EXPECT_EQ(f.EventOf(i), csSign) << i;
    EXPECT_EQ(f.P(i).TextArc, 30) << i;
    EXPECT_EQ(f.P(i).RCorr(), 0) << i;
    EXPECT_EQ(f.P(i).FileFrame, QStringLiteral("default.alf")) << i;
  }
  ExpectCrop(f.P(2), {10, 10}, {110, 135}, "place not chosen");
  ExpectCrop(f.P(3), {0, 0}, {0, 0}, "place not chosen");
  // The place was not chosen, so nobody was asked about pupil 4's head.
  EXPECT_TRUE(f.questions.empty());
}

TEST(CloneSettings, ASourceFramedFromItsHeadLetsTheTargetsBeFramedFromTheirs) {
  // The source has no crop of its own, or one without an area: every drawing
  // frames it from its head.
  const struct {
    const char* name;
    QPoint lt, rb;
  } sources[] = {
      {"never set", {0, 0}, {0, 0}},
      {"a point", {200, 100}, {200, 100}},
      {"no width", {200, 50}, {200, 300}},
      {"inside out", {300, 300}, {100, 50}},
  };
  for (const auto& src : sources) {
    SCOPED_TRACE(src.name);
    CloneFixture f;
    f.P(1).FrameLeftTop = src.lt;
    f.P(1).FrameRightBottom = src.rb;
    f.answer = false;  // pupil 4's head area is not searched
    CloneSettings(f.prj, 1, TCloneChoice(), f.Hooks());
    // The targets with a head area lose their crops and are framed the same way.
    ExpectCrop(f.P(2), {0, 0}, {0, 0}, "pupil with a crop");
    ExpectCrop(f.P(3), {0, 0}, {0, 0}, "pupil without a crop");
    EXPECT_EQ(f.EventOf(2), csAll);
    // Declined: pupil 4 keeps its place and takes the rest.
    ExpectCrop(f.P(4), {40, 40}, {140, 165}, "pupil without a head area");
    EXPECT_EQ(f.P(4).RCorr(), 20);
    EXPECT_EQ(f.P(2).RCorr(), 20);
    // The source keeps what it had.
    ExpectCrop(f.P(1), src.lt, src.rb, "source");
    // Without the place chosen nothing moves.
    CloneFixture g;
    g.P(1).FrameLeftTop = src.lt;
    g.P(1).FrameRightBottom = src.rb;
    CloneSettings(g.prj, 1, Only(true, false, true, true, true), g.Hooks());
    ExpectCrop(g.P(2), {10, 10}, {110, 135}, "place not chosen");
  }
}

TEST(CloneSettings, ATargetWhoseCropHasNoAreaIsPlacedLikeOneWithout) {
  // Pupil 3 takes the source's crop, then the place its head gives it.
  const struct {
    const char* name;
    QPoint lt, rb;
  } targets[] = {
      {"never set", {0, 0}, {0, 0}},
      {"a point", {70, 70}, {70, 70}},
      {"inside out", {400, 400}, {300, 300}},
  };
  for (const auto& t : targets) {
    CloneFixture f;
    f.P(3).FrameLeftTop = t.lt;
    f.P(3).FrameRightBottom = t.rb;
    CloneSettings(f.prj, 1, Only(false, true, false, false, false), f.Hooks());
    ExpectCrop(f.P(3), {300, 20}, {500, 270}, t.name);
    EXPECT_EQ(f.EventOf(3), csAll) << t.name;
  }
}

// A source without a head area whose head is found now is drawn anew when it
// is framed from its head; framed by hand it keeps its picture, but the head
// area found is still a change to save.
TEST(CloneSettings, ASourceWhoseHeadIsFoundIsRedrawnWhenFramedFromIt) {
  const struct {
    const char* name;
    QPoint lt, rb;  // the source's crop
    bool hasHead;   // its head area before
    int event;      // the source's redraw event, -1: none
  } rows[] = {
      {"no crop, head found", {0, 0}, {0, 0}, false, csAll},
      {"a crop without an area, head found", {200, 100}, {200, 100}, false, csAll},
      {"framed by hand, head found", {100, 50}, {300, 300}, false, -1},
      {"no crop, head known", {0, 0}, {0, 0}, true, -1},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    // Only the caption's place is copied, and there is no one to copy it to.
    for (const bool alone : {false, true}) {
      CloneFixture f;
      if (alone)
        for (int i : {4, 3, 2}) f.prj.FileList().Delete(i);
      f.P(1).FrameLeftTop = r.lt;
      f.P(1).FrameRightBottom = r.rb;
      if (!r.hasHead) f.P(1).SetHeadRect({-1, -1, -1, -1});
      f.answer = true;
      f.found = {0.4f, 0.2f, 0.6f, 0.5f};
      const TCloneResult res = CloneSettings(f.prj, 1, Only(false, false, false, true, false), f.Hooks());
      EXPECT_TRUE(res.SourceReady);
      EXPECT_EQ(res.SourceHeadFound, !r.hasHead);
      EXPECT_EQ(f.EventOf(1), r.event) << (alone ? "alone" : "with pupils");
      EXPECT_EQ(f.prj.Changed(), !r.hasHead || !alone) << (alone ? "alone" : "with pupils");
      ExpectCrop(f.P(1), r.lt, r.rb, "the source's own crop stays");
    }
  }
}

}  // namespace
