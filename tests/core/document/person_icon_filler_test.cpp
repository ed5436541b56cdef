// Icons made in the background after a project was read without them: they
// come out exactly as when the project is read with them, they reach the
// right persons however the list changed meanwhile, and a run cancelled or
// left behind by a deleted project touches nothing.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <memory>

#include "core/document/person_icon_filler.h"
#include "core/document/project.h"
#include "tests/core/document/project_test_env.h"

namespace {

using albumora::test::TinyJpeg;
using albumora::test::TProjectEnv;

struct TPersonRow {
  const char* name;
  TFloatRect head;
  int angle;
  QByteArray photo;  // empty: an ordinary 480 x 400 photo
};

// The JPEG with its frame header claiming another size: far too many pixels
// for its bytes, so its header reads but the photo is refused.
QByteArray ClaimingSize(QByteArray jpeg, int w, int h) {
  const qsizetype sof = jpeg.indexOf("\xFF\xC0");
  if (sof < 0) return jpeg;
  jpeg[sof + 5] = char(h >> 8);
  jpeg[sof + 6] = char(h & 255);
  jpeg[sof + 7] = char(w >> 8);
  jpeg[sof + 8] = char(w & 255);
  return jpeg;
}

// Spins the event loop until `done` or a few seconds went by.
template <class F>
bool WaitFor(F done) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < 20000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  return done();
}

class PersonIconFillerTest : public ::testing::Test {
 protected:
  TProjectEnv env;

  // Persons large enough for the icons to come from a reduced decode, with
  // and without head areas, in every quarter turn, and photos that cannot be
  // decoded.
  QString WriteProject(const QString& name, int seed) {
    const TFloatRect none{-1, -1, -1, -1};
    const QByteArray claiming = ClaimingSize(TinyJpeg(480, 400, seed + 7), 30000, 20000);
    const std::vector<TPersonRow> rows = {
        {"whole photo", none, 0, {}},
        {"head", {0.3f, 0.2f, 0.6f, 0.55f}, 0, {}},
        {"head, a quarter turn", {0.25f, 0.1f, 0.5f, 0.4f}, 1, {}},
        {"whole photo, half a turn", none, 2, {}},
        {"head, three quarters", {0.4f, 0.3f, 0.7f, 0.6f}, 3, {}},
        {"a size its bytes cannot hold", {0.3f, 0.2f, 0.6f, 0.55f}, 1, claiming},
        {"no photo at all", none, 0, QByteArray("\xFF\xD8\xFF\xE0" " not a photo")},
    };
    const QString path = env.Projects() + name;
    TalbProject p(path);
    for (size_t i = 0; i < rows.size(); ++i) {
      const QString file = env.Root() + QStringLiteral("in/%1-%2.jpg").arg(name).arg(i);
      env.WritePhoto(file, 480, 400, seed + int(i));
      TalbPerson* s = p.FileList().GetPhFile(p.AddPhoto(file, 1));
      if (!rows[i].photo.isEmpty()) s->JPEGBuf = rows[i].photo;
      s->SetHeadRect(rows[i].head);
      s->SetAngleOfSrcFile(rows[i].angle);
      s->Scribe = QStringList{QString::fromUtf8(rows[i].name)};
    }
    EXPECT_TRUE(p.Save());
    return path;
  }
};

void ExpectSameIcons(const TalbPerson& made, const TalbPerson& expected) {
  SCOPED_TRACE(expected.Caption().toStdString());
  EXPECT_FALSE(made.IconsPending());
  EXPECT_TRUE(made.IconSmall() == expected.IconSmall());
  EXPECT_TRUE(made.IconLarge() == expected.IconLarge());
  EXPECT_EQ(made.BitmapWidth, expected.BitmapWidth);
  EXPECT_EQ(made.BitmapHeight, expected.BitmapHeight);
}

TEST_F(PersonIconFillerTest, BackgroundIconsEqualThoseMadeWhileReading) {
  const QString path = WriteProject("class.alw", 0);
  auto now = TalbProject::CreateFromFile(path, nullptr);
  auto later = TalbProject::CreateFromFile(path, nullptr, true);
  ASSERT_TRUE(now && later);
  const int n = now->FileList().Count();
  ASSERT_EQ(later->FileList().Count(), n);
  for (int i = 0; i < n; ++i) {
    const TalbPerson& p = *later->FileList().Get(i);
    // Nothing was decoded, yet drawing knows each readable photo's size.
    EXPECT_TRUE(p.IconsPending()) << i;
    EXPECT_TRUE(p.IconLarge() == TBitmap32(IconLargeSize, IconLargeSize)) << i;
    if (now->FileList().Get(i)->BitmapWidth > 0) {
      EXPECT_EQ(p.BitmapWidth, now->FileList().Get(i)->BitmapWidth) << i;
    }
  }
  // The photos that can be decoded make icons that differ from the blank.
  EXPECT_FALSE(now->FileList().Get(1)->IconLarge() == TBitmap32(IconLargeSize, IconLargeSize));

  TPersonIconFiller filler([&] { return &later->FileList(); });
  std::vector<int> applied;
  bool finished = false;
  filler.OnIconsApplied = [&](int i) { applied.push_back(i); };
  filler.OnFinished = [&] { finished = true; };
  filler.Start();
  EXPECT_TRUE(filler.Running());
  ASSERT_TRUE(WaitFor([&] { return finished; }));
  EXPECT_FALSE(filler.Running());
  std::vector<int> inOrder(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) inOrder[size_t(i)] = i;
  EXPECT_EQ(applied, inOrder);
  for (int i = 0; i < n; ++i) ExpectSameIcons(*later->FileList().Get(i), *now->FileList().Get(i));
}

TEST_F(PersonIconFillerTest, IconsReachTheirPersonsHoweverTheListChanged) {
  const QString path = WriteProject("class.alw", 3);
  auto now = TalbProject::CreateFromFile(path, nullptr);
  auto later = TalbProject::CreateFromFile(path, nullptr, true);
  ASSERT_TRUE(now && later);
  TalbPersonList& list = later->FileList();
  TPersonIconFiller filler([&] { return &list; });
  std::vector<const TalbPerson*> shown;
  filler.OnIconsApplied = [&](int i) { shown.push_back(list.Get(i)); };
  filler.Start();

  // Changes made before any icon arrives (the event loop has not run yet).
  const TalbPerson* first = list.Get(0);
  list.Move(0, list.Count() - 1);
  list.Delete(1);  // "head, a quarter turn"
  TalbPerson* turned = list.Get(1);
  ASSERT_EQ(turned->Caption(), QStringLiteral("whole photo, half a turn"));
  turned->SetAngleOfSrcFile(3);  // turned without its icons being remade
  TalbPerson* edited = list.Get(2);
  ASSERT_EQ(edited->Caption(), QStringLiteral("head, three quarters"));
  TBitmap32 picture(300, 200);
  picture.Clear(Color32(10, 200, 30));
  edited->ReplacePhoto(picture);
  const TBitmap32 editedIcon = edited->IconLarge();

  ASSERT_TRUE(WaitFor([&] { return !filler.Running(); }));
  for (int i = 0; i < list.Count(); ++i) EXPECT_FALSE(list.Get(i)->IconsPending()) << i;
  // The moved person has its own icons at its new place.
  ASSERT_EQ(list.Get(list.Count() - 1), first);
  ExpectSameIcons(*first, *now->FileList().Get(0));
  // The turned one has the icons of its new turn, as reading it would give.
  TalbPerson fresh(path);
  fresh.JPEGBuf = turned->JPEGBuf;
  fresh.SetAngleOfSrcFile(3);
  fresh.SetHeadRect(turned->HeadRect());
  fresh.Scribe = turned->Scribe;
  fresh.ReloadIcons();
  ExpectSameIcons(*turned, fresh);
  // The one with a new photo keeps the icons of that photo.
  EXPECT_TRUE(edited->IconLarge() == editedIcon);
  // Every person shown was still in the list, none twice.
  std::vector<const TalbPerson*> sorted = shown;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(std::unique(sorted.begin(), sorted.end()), sorted.end());
  EXPECT_EQ(shown.size(), size_t(list.Count() - 1));  // all but the one with a new photo
}

TEST_F(PersonIconFillerTest, IconsNeededAtOnceAreMadeThereAndKept) {
  const QString path = WriteProject("class.alw", 5);
  auto now = TalbProject::CreateFromFile(path, nullptr);
  auto later = TalbProject::CreateFromFile(path, nullptr, true);
  ASSERT_TRUE(now && later);
  TPersonIconFiller filler([&] { return &later->FileList(); });
  filler.Start();
  // A list asks for a person's icon before the background got to it.
  TalbPerson* p = later->FileList().Get(1);
  EXPECT_TRUE(p->IconsPending());
  p->EnsureIcons();
  ExpectSameIcons(*p, *now->FileList().Get(1));
  ASSERT_TRUE(WaitFor([&] { return !filler.Running(); }));
  ExpectSameIcons(*p, *now->FileList().Get(1));
}

TEST_F(PersonIconFillerTest, ACancelledOrOrphanedRunTouchesNothing) {
  const QString a = WriteProject("a.alw", 0);
  const QString b = WriteProject("b.alw", 11);
  auto bNow = TalbProject::CreateFromFile(b, nullptr);
  ASSERT_TRUE(bNow);
  for (bool cancelFirst : {true, false}) {
    SCOPED_TRACE(cancelFirst ? "cancelled, then deleted" : "deleted under a running run");
    std::unique_ptr<TalbProject> current = TalbProject::CreateFromFile(a, nullptr, true);
    ASSERT_TRUE(current);
    TPersonIconFiller filler([&]() -> TalbPersonList* { return current ? &current->FileList() : nullptr; });
    int applied = 0;
    filler.OnIconsApplied = [&](int) { ++applied; };
    filler.Start();
    if (cancelFirst) {
      filler.Cancel();
      EXPECT_FALSE(filler.Running());
    }
    current.reset();  // the project goes while its icons are being made
    // The workers end and nothing arrives anywhere.
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 300) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_EQ(applied, 0);
    ASSERT_TRUE(WaitFor([&] { return !filler.Running(); }));

    // Another project opened afterwards gets its own icons only.
    current = TalbProject::CreateFromFile(b, nullptr, true);
    ASSERT_TRUE(current);
    filler.Start();
    ASSERT_TRUE(WaitFor([&] { return !filler.Running(); }));
    EXPECT_EQ(applied, current->FileList().Count());
    for (int i = 0; i < current->FileList().Count(); ++i)
      ExpectSameIcons(*current->FileList().Get(i), *bNow->FileList().Get(i));
  }
  // A filler destroyed while its workers run waits for them.
  auto project = TalbProject::CreateFromFile(a, nullptr, true);
  ASSERT_TRUE(project);
  auto filler = std::make_unique<TPersonIconFiller>([&] { return &project->FileList(); });
  filler->Start();
  filler.reset();
  project.reset();
}

}  // namespace
