// The project file: a full round trip, files of every older version read with
// their gates, damaged and foreign files refused without harm, and saves that
// fail leaving the previous file intact.

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

// clang-format off
#include <cstdio>  // jpeglib.h needs FILE and size_t first
#include <jpeglib.h>
// clang-format on

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <optional>

#include "core/base/atomicfile.h"
#include "core/base/file_read.h"
#include "core/base/sysreason.h"
#include "core/document/project.h"
#include "core/document/project_file.h"
#include "core/image/image_file.h"
#include "tests/core/base/hidden_name.h"
#include "tests/core/document/project_test_env.h"

namespace {

using albumora::test::AlphaPicture;
using albumora::test::BuildProjectFile;
using albumora::test::TinyJpeg;
using albumora::test::TPersonRec;
using albumora::test::TProjectEnv;
using albumora::test::TProjectImage;
using albumora::test::TTextRec;
using albumora::test::TGraphRec;

using albumora::test::TPermissionsApply;
using albumora::test::THiddenName;

// What an open in a process of its own did.
struct TOpenRun {
  bool ended = false;  // on its own, with the exit status 0 or 1
  bool opened = false;
  int peakMb = -1;  // the most it held beyond what it held before the open
  QString read;     // the number of persons opened, or the preview's size
  QStringList messages;
};

// Opens `path` in the helper program, with at most `memoryMb` more memory
// than before the open when given; with `previewOnly`, reads only its
// preview as the welcome panel does; with `iconsLater`, leaves the persons'
// icons to be made later, as the main window opens a project.
TOpenRun OpenInOwnProcess(const QString& path, std::optional<int> memoryMb = std::nullopt, bool previewOnly = false,
                          bool iconsLater = false) {
  QProcess proc;
  proc.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  QStringList args{path};
  if (previewOnly) args.prepend(QStringLiteral("--preview"));
  if (iconsLater) args.prepend(QStringLiteral("--icons-later"));
  if (memoryMb) {
    args << QString::number(*memoryMb);
    // Built with the address sanitizer, no address space limit can be set:
    // each allocation is capped instead, and a failed one returns nothing.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString asan = env.value(QStringLiteral("ASAN_OPTIONS"));
    env.insert(QStringLiteral("ASAN_OPTIONS"),
               (asan.isEmpty() ? QString() : asan + u':') +
                   QStringLiteral("allocator_may_return_null=1:max_allocation_size_mb=%1").arg(*memoryMb));
    proc.setProcessEnvironment(env);
  }
  proc.start(QStringLiteral(ALBUMORA_OPEN_PROJECT_PATH), args);
  TOpenRun run;
  if (!proc.waitForStarted(10000)) return run;
  if (!proc.waitForFinished(120000)) {
    proc.kill();
    proc.waitForFinished();
    return run;
  }
  run.ended = proc.exitStatus() == QProcess::NormalExit && (proc.exitCode() == 0 || proc.exitCode() == 1);
  run.opened = run.ended && proc.exitCode() == 0;
  QStringList lines = QString::fromUtf8(proc.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
  if (!lines.isEmpty()) run.peakMb = lines.takeFirst().toInt();
  if (!lines.isEmpty()) run.read = lines.takeFirst();
  run.messages = lines;
  return run;
}

// Writes `head` and makes the file `size` bytes long; what follows the head
// takes no room on the disk.
bool WriteSparse(const QString& path, const QByteArray& head, qint64 size) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(head) == head.size() && f.resize(size);
}

TEFont StyledFont(int n) {
  TEFont f;
  f.Name = QStringLiteral("Шрифт %1").arg(n);
  f.Size = 3.5 + n;
  f.Italic = n % 2;
  f.Bold = true;
  f.UnderLine = n % 3 == 0;
  f.Color = 0x102030 + n;
  f.Shadow = true;
  f.ShadDist = -3 - n;
  f.ShadColor = 0x00FF00;
  f.ShadBlur = true;
  f.Glow = n % 2 == 0;
  f.GlowDist = 4;
  f.GlowColor = 0x0000FF;
  f.GlowBlur = true;
  f.TextAlign = static_cast<TTextAlign>(n % 3);
  return f;
}

void ExpectSamePerson(const TalbPerson& a, const TalbPerson& b, const std::string& who) {
  SCOPED_TRACE(who);
  EXPECT_EQ(a.JPEGBuf, b.JPEGBuf);
  EXPECT_EQ(a.X, b.X);
  EXPECT_EQ(a.Y, b.Y);
  EXPECT_EQ(a.Transparent, b.Transparent);
  EXPECT_EQ(a.Angle(), b.Angle());
  EXPECT_EQ(a.FileName, b.FileName);
  EXPECT_EQ(a.FileFrame, b.FileFrame);
  EXPECT_EQ(a.isDefFileFrame, b.isDefFileFrame);
  EXPECT_EQ(a.Scribe, b.Scribe);
  EXPECT_EQ(a.AngleOfSrcFile(), b.AngleOfSrcFile());
  EXPECT_EQ(a.Number, b.Number);
  EXPECT_EQ(a.Level(), b.Level());
  EXPECT_EQ(a.autoX, b.autoX);
  EXPECT_EQ(a.autoY, b.autoY);
  EXPECT_EQ(a.EFont, b.EFont);
  EXPECT_EQ(a.FrameLeftTop, b.FrameLeftTop);
  EXPECT_EQ(a.FrameRightBottom, b.FrameRightBottom);
  EXPECT_EQ(a.TextAngle, b.TextAngle);
  EXPECT_EQ(a.TextArc, b.TextArc);
  EXPECT_EQ(a.RCorr(), b.RCorr());
  EXPECT_EQ(a.GCorr(), b.GCorr());
  EXPECT_EQ(a.BCorr(), b.BCorr());
  EXPECT_EQ(a.Bright(), b.Bright());
  EXPECT_EQ(a.HeadRect().Left, b.HeadRect().Left);
  EXPECT_EQ(a.HeadRect().Top, b.HeadRect().Top);
  EXPECT_EQ(a.HeadRect().Right, b.HeadRect().Right);
  EXPECT_EQ(a.HeadRect().Bottom, b.HeadRect().Bottom);
  EXPECT_EQ(a.TextCenterX, b.TextCenterX);
  EXPECT_EQ(a.TextCenterY, b.TextCenterY);
  EXPECT_EQ(a.Scale, b.Scale);
  EXPECT_EQ(a.RLut(), b.RLut());
  EXPECT_EQ(b.IconLarge().Width(), IconLargeSize);  // rebuilt from the photo
}

class ProjectFileTest : public ::testing::Test {
 protected:
  TProjectEnv env;

  void SetUp() override {
    TProjectEnv::WriteMaket(env.UserAdditions() + "class.alm", QStringLiteral("Класс"));
    TProjectEnv::WriteFrame(env.CommonAdditions() + "teacher.alf", 60, 75);
    TProjectEnv::WriteFrame(env.CommonAdditions() + "pupil.alf", 40, 50);
    TProjectEnv::WriteFrame(env.UserAdditions() + "all.alf", 80, 100);
  }

  // A project with teachers and pupils (turned photos, head areas, crops,
  // captions, scales), graphics with partial alpha, text layers, a
  // background and a one-for-all pupil.
  std::unique_ptr<TalbProject> RichProject(const QString& path) {
    auto p = std::make_unique<TalbProject>(path);
    p->SetName(QStringLiteral("Выпуск 2024 «А»"));
    p->SetFileMaket("class.alm");
    p->SetDefFileFrame0("teacher.alf");
    p->SetDefFileFrame1("pupil.alf");
    p->SetDefFileFrame_O2A("all.alf");
    p->SetMaketPars(7, 0, 30, 37.5, 22, 27.5, 90, 112.5, nullptr, 0);
    p->SetPrnDPI(600);
    p->GroundDrawStyle = 3;
    p->GroundColor = 0x123456;
    TBitmap32 ground(24, 16);
    ground.Clear(Color32(120, 130, 140));
    p->SetGround(ground, 0);
    p->SetRCorr(5);
    p->SetGCorr(-6);
    p->SetBCorr(7);
    p->SetBright(-8);
    p->DefPrjEFont = StyledFont(1);
    for (int i = 0; i < 5; ++i) {
      const QString photo = env.Root() + QStringLiteral("in/photo%1.jpg").arg(i);
      env.WritePhoto(photo, 24 + 4 * i, 30, i);
      const int level = i == 1 || i == 3 ? 0 : 1;  // teachers come in between pupils
      const int index = p->AddPhoto(photo, level);
      TalbPerson* s = p->FileList().GetPhFile(index);
      s->SetHeadRect({0.2f + 0.01f * i, 0.1f, 0.6f, 0.5f});
      s->SetAngleOfSrcFile(i % 4);
      s->Scribe = QStringList{QStringLiteral("Иванов %1").arg(i), QStringLiteral("Пётр")};
      s->EFont = StyledFont(i);
      s->FrameLeftTop = QPoint(2 + i, 3);
      s->FrameRightBottom = QPoint(2 + i + 16, 23);  // 16 x 20: the 0.8 proportion
      s->TextAngle = -12 + i;
      s->TextArc = 30 - i;
      s->SetRGBBright(i, -i, 2 * i, 10);
      s->TextCenterX = 0.125 * i;
      s->TextCenterY = -0.5;
      s->Scale = 1.0 + 0.25 * i;
      s->X = -0.5 + 0.2 * i;
      s->Y = 0.3;
      s->autoX = 0.1 * i;
      s->autoY = -0.1 * i;
      s->Transparent = static_cast<uint8_t>(200 + i);
      s->SetAngle(5 * i);
      s->isDefFileFrame = i % 2 == 0;
      s->FileFrame = i % 2 == 0 ? QStringLiteral("pupil.alf") : QStringLiteral("own.alf");
    }
    const QString pic = env.Root() + "in/alpha.png";
    SaveImageFile(pic, AlphaPicture(13, 7));
    p->AddGraph(pic);
    p->AddGraph(pic);
    TalbImage* g = p->GraphList().GetPhFile(1);
    g->X = 0.25;
    g->Y = -0.75;
    g->SetAngle(-30);
    g->Transparent = 77;
    g->SetRCorr(9);
    g->SetBright(-4);
    p->AddText();
    p->AddText();
    TalbText* t = p->TextList().GetPhText(1);
    t->Text = QStringList{QStringLiteral("Наш класс"), QString(), QStringLiteral("2024")};
    t->EFont = StyledFont(2);
    t->TextArc = -40;
    t->X = 0.5;
    t->Y = 0.9;
    t->SetAngle(7);
    t->Transparent = 128;
    p->O2A_Index = 4;
    p->O2A_Angle = 12;
    p->O2A_Scale = 1.75;
    p->O2A_Transparent = 90;
    p->O2A_EFont = StyledFont(4);
    p->O2A_TextCenterX = 0.3;
    p->O2A_TextCenterY = 0.6;
    p->O2A_TextAngle = -9;
    p->O2A_TextArc = 25;
    p->PreView.SetSize(30, 20);
    p->PreView.Clear(Color32(250, 250, 250, 127));
    return p;
  }

  QString Saved(const QString& name) {
    const QString path = env.Projects() + name;
    auto p = RichProject(path);
    EXPECT_TRUE(p->Save());
    return path;
  }
};

TEST_F(ProjectFileTest, RoundTripKeepsEveryFieldAndPhoto) {
  const QString path = env.Projects() + "Выпуск.alw";
  auto a = RichProject(path);
  ASSERT_TRUE(a->Changed());
  std::vector<int> progress;
  a->OnProgressChanged = [&](TalbProject* s, int percent) {
    EXPECT_EQ(s, a.get());
    progress.push_back(percent);
  };
  ASSERT_TRUE(a->Save());
  EXPECT_FALSE(a->Changed());
  EXPECT_EQ(a->LastError, prjErrNone);
  EXPECT_FALSE(progress.empty());

  env.Ui().messages.clear();
  progress.clear();
  auto b = TalbProject::CreateFromFile(path, [&](TalbProject*, int percent) { progress.push_back(percent); });
  ASSERT_TRUE(b);
  EXPECT_TRUE(env.Ui().messages.empty());
  EXPECT_FALSE(progress.empty());
  EXPECT_FALSE(b->Changed());
  EXPECT_EQ(b->LastError, prjErrNone);
  EXPECT_EQ(b->FileName(), path);
  EXPECT_EQ(b->name(), a->name());
  EXPECT_EQ(b->FileMaket(), "class.alm");
  EXPECT_EQ(b->Maket().Name, "Класс");
  EXPECT_EQ(b->DefFileFrame0(), "teacher.alf");
  EXPECT_EQ(b->DefFileFrame1(), "pupil.alf");
  EXPECT_EQ(b->DefFileFrame_O2A(), "all.alf");
  EXPECT_EQ(b->DefFrame_O2A().Frame.Width(), 80);
  EXPECT_EQ(b->PaperOrientation(), TPaperOrientation::poPortrait);
  EXPECT_EQ(b->PaperSize(), 7);
  EXPECT_EQ(b->PageWidth(), 297);
  EXPECT_EQ(b->PageHeight(), 420);
  EXPECT_EQ(b->DPI(), 200);
  EXPECT_EQ(b->PrnDPI(), 600);
  EXPECT_EQ(b->GroundDrawStyle, 3);
  EXPECT_EQ(b->GroundColor, 0x123456);
  EXPECT_EQ(b->GroundJPEGBuf, a->GroundJPEGBuf);
  EXPECT_EQ(b->DefPrjEFont, a->DefPrjEFont);
  EXPECT_EQ(b->RCorr(), 5);
  EXPECT_EQ(b->Bright(), -8);
  EXPECT_EQ(b->RLut(), a->RLut());
  EXPECT_EQ(b->FrameWidth0(), 30);
  EXPECT_EQ(b->FrameHeight0(), 37.5);
  EXPECT_EQ(b->FrameWidth1(), 22);
  EXPECT_EQ(b->FrameHeight1(), 27.5);
  EXPECT_EQ(b->FrameWidth_O2A(), 90);
  EXPECT_EQ(b->FrameHeight_O2A(), 112.5);
  EXPECT_EQ(b->O2A_Index, 4);
  EXPECT_EQ(b->O2A_Angle, 12);
  EXPECT_EQ(b->O2A_Scale, 1.75);
  EXPECT_EQ(b->O2A_Transparent, 90);
  EXPECT_EQ(b->O2A_EFont, a->O2A_EFont);
  EXPECT_EQ(b->O2A_TextCenterX, 0.3);
  EXPECT_EQ(b->O2A_TextCenterY, 0.6);
  EXPECT_EQ(b->O2A_TextAngle, -9);
  EXPECT_EQ(b->O2A_TextArc, 25);
  EXPECT_EQ(b->PreView.Width(), 30);
  EXPECT_EQ(b->PreView.Height(), 20);

  ASSERT_EQ(b->FileList().Count(), 5);
  for (int i = 0; i < 5; ++i) {
    const TalbPerson& pa = *a->FileList().GetPhFile(i);
    const TalbPerson& pb = *b->FileList().GetPhFile(i);
    ExpectSamePerson(pa, pb, "person " + std::to_string(i));
    // The mm size comes from the level's frame size.
    EXPECT_DOUBLE_EQ(pb.Width_mm(), (pb.Level() == 0 ? 30 : 22) * pb.Scale);
    EXPECT_FALSE(pb.Sized);
  }
  EXPECT_EQ(b->FileList().GetPhFile(0)->Level(), 0);
  EXPECT_EQ(b->FileList().GetPhFile(1)->Level(), 0);

  ASSERT_EQ(b->GraphList().Count(), 2);
  for (int j = 0; j < 2; ++j) {
    const TalbImage& ga = *a->GraphList().GetPhFile(j);
    const TalbImage& gb = *b->GraphList().GetPhFile(j);
    EXPECT_EQ(gb.OrigBMP, ga.OrigBMP) << j;  // partial alpha kept exactly
    EXPECT_EQ(gb.X, ga.X);
    EXPECT_EQ(gb.Y, ga.Y);
    EXPECT_EQ(gb.Angle(), ga.Angle());
    EXPECT_EQ(gb.Transparent, ga.Transparent);
    EXPECT_EQ(gb.Width, ga.Width);
    EXPECT_EQ(gb.Height, ga.Height);
    EXPECT_EQ(gb.FileName, ga.FileName);
    EXPECT_EQ(gb.Number, ga.Number);
    EXPECT_EQ(gb.RCorr(), ga.RCorr());
    EXPECT_EQ(gb.Bright(), ga.Bright());
  }
  ASSERT_EQ(b->TextList().Count(), 2);
  for (int k = 0; k < 2; ++k) {
    const TalbText& ta = *a->TextList().GetPhText(k);
    const TalbText& tb = *b->TextList().GetPhText(k);
    EXPECT_EQ(tb.Text, ta.Text);
    EXPECT_EQ(tb.EFont, ta.EFont);
    EXPECT_EQ(tb.TextArc, ta.TextArc);
    EXPECT_EQ(tb.X, ta.X);
    EXPECT_EQ(tb.Y, ta.Y);
    EXPECT_EQ(tb.Angle(), ta.Angle());
    EXPECT_EQ(tb.Transparent, ta.Transparent);
    EXPECT_EQ(tb.Number, ta.Number);
    EXPECT_EQ(tb.fDPI, 200);
  }
  // A full redraw is asked for, and every item is announced as new.
  EXPECT_EQ(b->NeedRedraw(), 0);
  EXPECT_EQ(b->ChangesList().Count(), 5 + 2 + 2 + 1);

  // Saving the reopened project writes the same bytes again (given the same
  // preview picture: the stored one went through JPEG).
  const QByteArray first = TProjectEnv::ReadBytes(path);
  const QString again = env.Projects() + "again.alw";
  b->PreView = a->PreView;
  ASSERT_TRUE(b->SaveAs(again));
  EXPECT_EQ(b->FileName(), again);
  EXPECT_EQ(TProjectEnv::ReadBytes(again), first);

  // The preview alone.
  TBitmap32 preview(5, 5);
  EXPECT_TRUE(ReadProjectPreview(path, preview));
  EXPECT_EQ(preview.Width(), 30);
}

// The file is written in pieces straight from the items; the result must be
// the layout itself, byte for byte, for every kind of record, a person
// without a photo included.
TEST_F(ProjectFileTest, SavedBytesAreTheLayoutExactly) {
  const QString path = env.Projects() + "layout.alw";
  auto a = RichProject(path);
  auto bare = std::make_unique<TalbPerson>(path, 22, 27.5, a->FileList().Root());
  bare->Number = 7;
  bare->Scribe = QStringList{QStringLiteral("без фото")};
  a->FileList().Add(std::move(bare));
  ASSERT_TRUE(a->Save());
  const QByteArray saved = TProjectEnv::ReadBytes(path);

  TProjectImage img;
  // The preview is encoded while saving: its bytes are taken from the file.
  const int64_t previewBytes = fixtures::GetInt32(saved, 46);
  ASSERT_GT(previewBytes, 0);
  img.Preview = saved.mid(54, static_cast<qsizetype>(previewBytes));
  img.Name = a->name();
  img.Maket = a->FileMaket();
  img.Frame0 = a->DefFileFrame0();
  img.Frame1 = a->DefFileFrame1();
  img.FrameO2A = a->DefFileFrame_O2A();
  img.Orientation = a->PaperOrientation() == TPaperOrientation::poPortrait ? 0 : 1;
  img.DPI = a->DPI();
  img.PrnDPI = a->PrnDPI();
  img.GroundDrawStyle = a->GroundDrawStyle;
  img.GroundColor = a->GroundColor;
  img.Ground = a->GroundJPEGBuf;
  img.PaperSize = a->PaperSize();
  img.PageWidth = a->PageWidth();
  img.PageHeight = a->PageHeight();
  img.DefFont = a->DefPrjEFont;
  const int32_t corr[4] = {a->RCorr(), a->GCorr(), a->BCorr(), a->Bright()};
  std::copy(std::begin(corr), std::end(corr), img.Corr);
  const double sizes[6] = {a->FrameWidth0(), a->FrameHeight0(),     a->FrameWidth1(),
                           a->FrameHeight1(), a->FrameWidth_O2A(), a->FrameHeight_O2A()};
  std::copy(std::begin(sizes), std::end(sizes), img.Sizes);
  for (const auto& t : a->TextList()) {
    TTextRec r;
    r.X = t->X;
    r.Y = t->Y;
    r.Transparent = t->Transparent;
    r.Angle = t->Angle();
    r.Number = t->Number;
    r.Lines = t->Text;
    r.EFont = t->EFont;
    r.TextArc = t->TextArc;
    img.Texts.push_back(r);
  }
  for (const auto& s : a->FileList()) {
    TPersonRec r;
    r.jpeg = s->JPEGBuf;
    r.X = s->X;
    r.Y = s->Y;
    r.Transparent = s->Transparent;
    r.Angle = s->Angle();
    r.FileName = s->FileName;
    r.FileFrame = s->FileFrame;
    r.isDefFileFrame = s->isDefFileFrame;
    r.Scribe = s->Scribe;
    r.AngleOfSrcFile = static_cast<uint8_t>(s->AngleOfSrcFile());
    r.Number = s->Number;
    r.Level = s->Level();
    r.autoX = s->autoX;
    r.autoY = s->autoY;
    r.EFont = s->EFont;
    const int32_t crop[4] = {s->FrameLeftTop.x(), s->FrameLeftTop.y(), s->FrameRightBottom.x(),
                             s->FrameRightBottom.y()};
    std::copy(std::begin(crop), std::end(crop), r.Crop);
    r.TextAngle = s->TextAngle;
    r.TextArc = s->TextArc;
    const int32_t pc[4] = {s->RCorr(), s->GCorr(), s->BCorr(), s->Bright()};
    std::copy(std::begin(pc), std::end(pc), r.Corr);
    const float head[4] = {s->HeadRect().Left, s->HeadRect().Top, s->HeadRect().Right, s->HeadRect().Bottom};
    std::copy(std::begin(head), std::end(head), r.Head);
    r.TextCenterX = s->TextCenterX;
    r.TextCenterY = s->TextCenterY;
    r.Scale = s->Scale;
    img.Persons.push_back(r);
  }
  ASSERT_TRUE(img.Persons.back().jpeg.isEmpty());
  for (const auto& g : a->GraphList()) {
    TGraphRec r;
    r.X = g->X;
    r.Y = g->Y;
    r.Transparent = g->Transparent;
    r.Angle = g->Angle();
    r.FileName = g->FileName;
    r.Number = g->Number;
    r.Width = g->Width;
    r.Height = g->Height;
    const int32_t gc[4] = {g->RCorr(), g->GCorr(), g->BCorr(), g->Bright()};
    std::copy(std::begin(gc), std::end(gc), r.Corr);
    r.Picture = g->OrigBMP;
    img.Graphs.push_back(r);
  }
  img.O2A_Angle = a->O2A_Angle;
  img.O2A_Scale = a->O2A_Scale;
  img.O2A_Index = a->O2A_Index;
  img.O2A_Transparent = a->O2A_Transparent;
  img.O2A_EFont = a->O2A_EFont;
  img.O2A_TextCenterX = a->O2A_TextCenterX;
  img.O2A_TextCenterY = a->O2A_TextCenterY;
  img.O2A_TextAngle = a->O2A_TextAngle;
  img.O2A_TextArc = a->O2A_TextArc;
  const QByteArray expected = BuildProjectFile(img);
  ASSERT_EQ(saved.size(), expected.size());
  for (qsizetype i = 0; i < saved.size(); ++i)
    ASSERT_EQ(saved[i], expected[i]) << "first difference at byte " << i;
}

// An open project holds its photos itself: the file cut short or replaced
// underneath changes nothing in it, and saving over it writes it whole.
TEST_F(ProjectFileTest, OpenProjectOutlivesItsFileCutShort) {
  const QString path = Saved("cut-under.alw");
  const QByteArray full = TProjectEnv::ReadBytes(path);
  auto p = TalbProject::CreateFromFile(path, nullptr);
  ASSERT_TRUE(p);
  std::vector<QByteArray> photos;
  for (const auto& s : p->FileList()) photos.push_back(s->JPEGBuf);
  TProjectEnv::WriteBytes(path, full.left(full.size() / 3));
  TBitmap32 decoded;
  ASSERT_TRUE(p->FileList().GetPhFile(4)->GetBitmap(decoded));
  EXPECT_GT(decoded.Width(), 0);
  p->PreView = TBitmap32();
  ASSERT_TRUE(p->Save());
  auto q = TalbProject::CreateFromFile(path, nullptr);
  ASSERT_TRUE(q);
  ASSERT_EQ(q->FileList().Count(), static_cast<int>(photos.size()));
  for (int i = 0; i < q->FileList().Count(); ++i) EXPECT_EQ(q->FileList().GetPhFile(i)->JPEGBuf, photos[size_t(i)]);
}

TEST_F(ProjectFileTest, OpenReplacesAnExistingProjectWhole) {
  const QString path = Saved("whole.alw");
  TalbProject p(env.Projects() + "other.alw");
  p.SetName("прежний");
  p.AddText();
  ASSERT_TRUE(p.Open(path));
  EXPECT_EQ(p.name(), "Выпуск 2024 «А»");
  EXPECT_EQ(p.FileName(), path);
  EXPECT_EQ(p.TextList().Count(), 2);
  // The person list belongs to this project now: new persons get its frame sizes.
  const QString photo = env.Root() + "late.jpg";
  env.WritePhoto(photo);
  const int i = p.AddPhoto(photo, 1);
  EXPECT_DOUBLE_EQ(p.FileList().GetPhFile(i)->Width_mm(), 22);
}

TEST_F(ProjectFileTest, EmptyProjectWritesEmptyTables) {
  const QString path = env.Projects() + "empty.alw";
  TalbProject p(path);
  ASSERT_TRUE(p.Save());
  const QByteArray b = TProjectEnv::ReadBytes(path);
  ASSERT_GT(b.size(), 70);
  EXPECT_TRUE(HasProjectMagic(b));
  EXPECT_EQ(fixtures::GetInt32(b, 42), 8);
  EXPECT_EQ(fixtures::GetInt32(b, 46), 0);  // preview block count (low half)
  EXPECT_EQ(fixtures::GetInt32(b, 54), 0);  // P
  EXPECT_EQ(fixtures::GetInt32(b, 58), 0);  // G
  EXPECT_EQ(fixtures::GetInt32(b, 62), 0);  // the name: count 0, nothing after it
  auto q = TalbProject::CreateFromFile(path, nullptr);
  ASSERT_TRUE(q);
  EXPECT_EQ(q->FileList().Count(), 0);
  EXPECT_TRUE(q->GroundJPEGBuf.isEmpty());
  TBitmap32 preview;
  EXPECT_FALSE(ReadProjectPreview(path, preview));
}

// Files of every version the program ever wrote, with the fields that came
// later set to values other than their defaults.
TEST_F(ProjectFileTest, OlderVersionsReadWithTheirGates) {
  for (int v = 0; v <= 8; ++v) {
    SCOPED_TRACE("version " + std::to_string(v));
    TProjectImage img;
    img.Version = v;
    img.Preview = TinyJpeg(12, 9);
    img.Maket = "class.alm";
    img.Frame0 = "teacher.alf";
    img.Frame1 = "pupil.alf";
    img.FrameO2A = "all.alf";
    img.DefFont.TextAlign = TTextAlign::taRight;
    const double sizes[6] = {30, 40, 20, 25, 100, 125};
    std::copy(std::begin(sizes), std::end(sizes), img.Sizes);
    TPersonRec pupil;
    pupil.jpeg = TinyJpeg(16, 20, 1);
    pupil.Scribe = QStringList{"Пупкин"};
    pupil.Scale = 1.7;
    pupil.Crop[0] = 0;
    pupil.Crop[1] = 40;
    pupil.Crop[2] = 100;
    pupil.Crop[3] = 140;
    img.Persons.push_back(pupil);
    TTextRec text;
    text.Lines = QStringList{"текст"};
    img.Texts.push_back(text);
    TGraphRec graph;
    graph.Picture = AlphaPicture(5, 4);
    img.Graphs.push_back(graph);
    img.O2A_Index = 0;
    img.O2A_Scale = 2.5;
    img.O2A_Transparent = 90;
    img.O2A_TextCenterX = 0.25;
    img.O2A_TextArc = 40;
    const QString path = env.Projects() + QStringLiteral("v%1.alw").arg(v);
    TProjectEnv::WriteBytes(path, BuildProjectFile(img));

    env.Ui().messages.clear();
    auto p = TalbProject::CreateFromFile(path, nullptr);
    ASSERT_TRUE(p);
    EXPECT_TRUE(env.Ui().messages.empty());
    EXPECT_EQ(p->PreView.Empty(), v < 4);
    TBitmap32 preview;
    EXPECT_EQ(ReadProjectPreview(path, preview), v >= 4);
    EXPECT_EQ(p->DefPrjEFont.TextAlign, v >= 3 ? TTextAlign::taRight : TTextAlign::taLeft);
    EXPECT_EQ(p->FrameWidth0(), 30);
    EXPECT_EQ(p->FrameHeight_O2A(), 125);
    ASSERT_EQ(p->FileList().Count(), 1);
    const TalbPerson* s = p->FileList().GetPhFile(0);
    EXPECT_EQ(s->JPEGBuf, pupil.jpeg);
    EXPECT_EQ(s->Scribe, pupil.Scribe);
    EXPECT_EQ(s->Scale, v >= 5 ? 1.7 : 1.0);
    // The crop gets the 0.8 proportion about its vertical centre.
    EXPECT_EQ(s->FrameLeftTop, QPoint(0, 28));
    EXPECT_EQ(s->FrameRightBottom, QPoint(100, 152));
    EXPECT_EQ(p->GraphList().GetPhFile(0)->OrigBMP, graph.Picture);
    EXPECT_EQ(p->TextList().GetPhText(0)->Text, text.Lines);
    EXPECT_EQ(p->O2A_Index, v >= 6 ? 0 : -1);
    EXPECT_EQ(p->O2A_Scale, v >= 6 ? 2.5 : 1.0);
    EXPECT_EQ(p->O2A_Transparent, v >= 6 ? 90 : 255);  // opaque where the file has no opacity
    EXPECT_EQ(p->O2A_TextCenterX, v >= 7 ? 0.25 : 0.0);
    EXPECT_EQ(p->O2A_TextArc, v >= 8 ? 40 : 0);
  }
}

TEST_F(ProjectFileTest, TeachersStoredAfterPupilsComeFirst) {
  TProjectImage img;
  const char* names[] = {"pupil A", "teacher B", "pupil C", "teacher D"};
  for (int i = 0; i < 4; ++i) {
    TPersonRec r;
    r.Level = i % 2 == 1 ? 0 : 1;
    r.Scribe = QStringList{QString::fromLatin1(names[i])};
    img.Persons.push_back(r);
  }
  const QString path = env.Projects() + "order.alw";
  TProjectEnv::WriteBytes(path, BuildProjectFile(img));
  auto p = TalbProject::CreateFromFile(path, nullptr);
  ASSERT_TRUE(p);
  QStringList order;
  for (int i = 0; i < 4; ++i) order << p->FileList().GetPhFile(i)->Caption();
  EXPECT_EQ(order, (QStringList{"teacher B", "teacher D", "pupil A", "pupil C"}));
}

// Persons are read side by side when the offset table is right; a table that
// is wrong (zeros, swapped, off by some bytes) only costs that shortcut.
TEST_F(ProjectFileTest, OffsetTableIsOnlyAShortcut) {
  TProjectImage img;
  for (int i = 0; i < 4; ++i) {
    TPersonRec r;
    r.jpeg = TinyJpeg(8, 10, i);
    r.Scribe = QStringList{QStringLiteral("человек %1").arg(i)};
    img.Persons.push_back(r);
  }
  TGraphRec g;
  g.Picture = AlphaPicture(2, 3);
  img.Graphs = {g};
  const QByteArray good = BuildProjectFile(img);
  constexpr qsizetype kTable = 62;  // after the empty preview block, P and G
  const int64_t first = fixtures::GetInt32(good, kTable);
  const int64_t second = fixtures::GetInt32(good, kTable + 8);
  struct Case {
    const char* name;
    std::vector<std::pair<int, int64_t>> patches;  // slot, value
  };
  const Case cases[] = {
      {"right", {}},
      {"zeros", {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}},
      {"swapped", {{1, first}, {0, second}}},
      {"shifted", {{2, fixtures::GetInt32(good, kTable + 16) + 2}}},
      {"beyond", {{4, int64_t(1) << 40}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QByteArray bytes = good;
    for (auto [slot, value] : c.patches) fixtures::PutInt64(bytes, kTable + 8 * slot, value);
    const QString path = env.Projects() + "table.alw";
    TProjectEnv::WriteBytes(path, bytes);
    auto p = TalbProject::CreateFromFile(path, nullptr);
    ASSERT_TRUE(p);
    ASSERT_EQ(p->FileList().Count(), 4);
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(p->FileList().GetPhFile(i)->Caption(), QStringLiteral("человек %1").arg(i));
      EXPECT_EQ(p->FileList().GetPhFile(i)->JPEGBuf, img.Persons[static_cast<size_t>(i)].jpeg);
    }
    EXPECT_EQ(p->GraphList().GetPhFile(0)->OrigBMP, g.Picture);
  }
}

// A record found through the offset table counts only where reading the
// records one after the other finds it too: a table pointing at a
// well-formed record elsewhere (here one put after the project's last field,
// which no record claims) never brings it into the project.
TEST_F(ProjectFileTest, ARecordTheTableFindsCountsOnlyWhereTheRecordsInSequenceAre) {
  TPersonRec a, b, decoy;
  a.Scribe = QStringList{QStringLiteral("Аня")};
  a.jpeg = TinyJpeg(8, 10, 1);
  b.Scribe = QStringList{QStringLiteral("Борис")};
  b.jpeg = TinyJpeg(8, 10, 2);
  decoy.Scribe = QStringList{QStringLiteral("подмена")};
  decoy.jpeg = TinyJpeg(8, 10, 3);
  TProjectImage img;
  img.Persons = {a, b};
  const QByteArray real = BuildProjectFile(img);
  img.Persons = {a, decoy};
  const QByteArray other = BuildProjectFile(img);
  constexpr qsizetype kSecond = 62 + 8;  // the table's second slot, after the empty preview block, P and G
  // The decoy's record, and the fields after it, follow the real project;
  // the table's second slot points at it, behind the first record as a
  // table in order must be.
  QByteArray bytes = real + other.mid(qFromLittleEndian<qint64>(other.constData() + kSecond));
  qToLittleEndian<qint64>(real.size(), bytes.data() + kSecond);
  const QString path = env.Projects() + "decoy.alw";
  TProjectEnv::WriteBytes(path, bytes);

  auto p = TalbProject::CreateFromFile(path, nullptr);
  ASSERT_TRUE(p);
  ASSERT_EQ(p->FileList().Count(), 2);
  EXPECT_EQ(p->FileList().GetPhFile(0)->Caption().toStdString(), "Аня");
  EXPECT_EQ(p->FileList().GetPhFile(1)->Caption().toStdString(), "Борис");
  EXPECT_EQ(p->FileList().GetPhFile(1)->JPEGBuf, b.jpeg);
  EXPECT_TRUE(env.Ui().messages.empty());
  // Saved again, it is the real project, its table right.
  ASSERT_TRUE(p->SaveAs(env.Projects() + "saved.alw"));
  EXPECT_EQ(TProjectEnv::ReadBytes(env.Projects() + "saved.alw"), real);
}

TEST_F(ProjectFileTest, OutOfRangeValuesAreBroughtIntoRange) {
  TProjectImage img;
  img.Orientation = 7;
  img.DPI = 0;
  img.PrnDPI = 1 << 30;
  img.GroundDrawStyle = 9;
  img.PaperSize = 99;
  img.PageWidth = -5;
  img.Sizes[0] = std::numeric_limits<double>::quiet_NaN();
  img.Sizes[3] = -1;
  img.Persons.push_back(TPersonRec{});
  img.O2A_Index = 7;
  img.O2A_Scale = std::numeric_limits<double>::infinity();
  img.O2A_Transparent = 1000;
  const QString path = env.Projects() + "odd.alw";
  TProjectEnv::WriteBytes(path, BuildProjectFile(img));
  auto p = TalbProject::CreateFromFile(path, nullptr);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->PaperOrientation(), TPaperOrientation::poLandScape);
  EXPECT_EQ(p->DPI(), 200);
  EXPECT_EQ(p->PrnDPI(), 300);
  EXPECT_EQ(p->GroundDrawStyle, 0);
  EXPECT_EQ(p->PaperSize(), 5);
  EXPECT_EQ(p->PageWidth(), 297);  // A4 laid out landscape
  EXPECT_EQ(p->PageHeight(), 210);
  EXPECT_EQ(p->FrameWidth0(), 25);
  EXPECT_EQ(p->FrameHeight1(), 31.25);
  EXPECT_EQ(p->O2A_Index, -1);
  EXPECT_EQ(p->O2A_Scale, 1.0);
  EXPECT_EQ(p->O2A_Transparent, 255);
}

TEST_F(ProjectFileTest, VersionZeroFrameSizes) {
  struct Case {
    double stored[6];
    double expected0;
  };
  const Case cases[] = {{{30, 40, 20, 25, 100, 125}, 30}, {{0, 40, 20, 25, 100, 125}, 25}};
  for (const Case& c : cases) {
    TProjectImage img;
    img.Version = 0;
    std::copy(std::begin(c.stored), std::end(c.stored), img.Sizes);
    const QString path = env.Projects() + "v0.alw";
    TProjectEnv::WriteBytes(path, BuildProjectFile(img));
    auto p = TalbProject::CreateFromFile(path, nullptr);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->FrameWidth0(), c.expected0);
  }
}

// Every prefix of a valid file is refused, with a message, and leaves the
// project that tried to read it as it was.
TEST_F(ProjectFileTest, TruncatedFilesAreRefusedAtEveryOffset) {
  TProjectImage img;
  img.Preview = TinyJpeg(8, 6);
  img.Ground = TinyJpeg(6, 4, 3);
  TPersonRec r;
  r.jpeg = TinyJpeg(8, 10, 2);
  r.Scribe = QStringList{"a", "b"};
  img.Persons = {r, r};
  img.Persons[1].Level = 0;
  TTextRec t;
  t.Lines = QStringList{"x"};
  img.Texts = {t};
  TGraphRec g;
  g.Picture = AlphaPicture(3, 2);
  img.Graphs = {g};
  const QByteArray full = BuildProjectFile(img);
  const QString path = env.Projects() + "cut.alw";
  TProjectEnv::WriteBytes(path, full);
  TalbProject keeper(env.Projects() + "keeper.alw");
  ASSERT_TRUE(keeper.Open(path));
  keeper.SetName("уже открыт");

  int refused = 0;
  for (qsizetype n = 0; n < full.size(); ++n) {
    TProjectEnv::WriteBytes(path, full.left(n));
    env.Ui().messages.clear();
    ASSERT_FALSE(keeper.Open(path)) << "prefix of " << n << " bytes";
    ASSERT_EQ(keeper.LastError, prjErrRead);
    ASSERT_EQ(env.Ui().messages.size(), 1u) << n;
    ASSERT_EQ(env.Ui().messages[0].caption, "Ошибка");
    ASSERT_EQ(keeper.name(), "уже открыт");
    ASSERT_EQ(keeper.FileList().Count(), 2);
    ASSERT_EQ(keeper.FileName(), path);
    ++refused;
  }
  EXPECT_EQ(refused, full.size());
  // A project created from a refused file does not exist at all, so nothing
  // can ever be saved over the file.
  TProjectEnv::WriteBytes(path, full.left(full.size() / 2));
  EXPECT_EQ(TalbProject::CreateFromFile(path, nullptr), nullptr);
  EXPECT_EQ(TProjectEnv::ReadBytes(path), full.left(full.size() / 2));
}

TEST_F(ProjectFileTest, ForeignAndNewerFilesAreRefused) {
  TProjectImage newer;
  newer.Version = 9;
  QByteArray hugeCount = BuildProjectFile(TProjectImage{});
  fixtures::PutInt32(hugeCount, 54, 99999);  // P far beyond the bytes left
  TProjectImage unnamed;
  unnamed.Name.clear();
  QByteArray negativeString = BuildProjectFile(unnamed);
  fixtures::PutInt32(negativeString, 62, -1);  // the name: a count of -1 reads as empty and consumes only itself
  struct Case {
    const char* name;
    QByteArray bytes;
    QString message;  // empty: opens
  };
  const Case cases[] = {
      {"newer.alw", BuildProjectFile(newer), FormatMsg(MsgProjectTooNew, env.Projects() + "newer.alw")},
      {"photo.alw", TProjectEnv::ReadBytes(albumora::test::TestDataPath("portrait.jpg")),
       FormatMsg(MsgNotAProject, env.Projects() + "photo.alw")},
      {"empty.alw", QByteArray(), FormatMsg(MsgNotAProject, env.Projects() + "empty.alw")},
      {"text.alw", QByteArray("just some words\r\nno sections"), FormatMsg(MsgNotAProject, env.Projects() + "text.alw")},
      {"huge.alw", hugeCount, FormatMsg(MsgProjectUnreadable, env.Projects() + "huge.alw")},
      {"negative.alw", negativeString, QString()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = env.Projects() + QString::fromLatin1(c.name);
    TProjectEnv::WriteBytes(path, c.bytes);
    env.Ui().messages.clear();
    TalbProject p(path);
    const bool ok = p.Open(path);
    EXPECT_EQ(ok, c.message.isEmpty());
    if (c.message.isEmpty()) {
      EXPECT_TRUE(p.name().isEmpty());
      continue;
    }
    EXPECT_EQ(p.LastError, prjErrRead);
    ASSERT_EQ(env.Ui().messages.size(), 1u);
    EXPECT_EQ(env.Ui().messages[0].text, c.message);
    EXPECT_TRUE(p.FileMaket().isEmpty());
    TBitmap32 preview;
    EXPECT_FALSE(ReadProjectPreview(path, preview));
  }

  env.Ui().messages.clear();
  TalbProject p{QString()};
  EXPECT_FALSE(p.Open(env.Projects() + "absent.alw"));
  ASSERT_EQ(env.Ui().messages.size(), 1u);
  EXPECT_EQ(env.Ui().messages[0].text, "Имя файла не задано.");
  EXPECT_EQ(env.Ui().messages[0].buttons, mbOK | mbCancel);
  EXPECT_EQ(TalbProject::CreateFromFile(env.Projects() + "absent.alw", nullptr), nullptr);
}

// A project the system will not let us read, or that is gone or replaced by
// something else between the check that it is there and the open, is refused
// with what the system said, in Russian; the project that tried keeps what it
// held, and a named pipe is refused without waiting for a writer.
TEST_F(ProjectFileTest, AProjectThatCannotBeOpenedGivesTheSystemsReason) {
  const QString path = Saved("class.alw");
  const QByteArray bytes = TProjectEnv::ReadBytes(path);
  std::optional<albumora::test::TIdleFifo> fifo;
  const struct {
    const char* what;
    std::function<void()> before;  // right before the open
    QString reason;
  } cases[] = {
      {"not readable", nullptr, QStringLiteral("Нет прав доступа")},
      {"removed", [&] { QFile::remove(path); }, QStringLiteral("Папка или файл не существует")},
      {"replaced by a folder",
       [&] {
         QFile::remove(path);
         QDir().mkdir(path);
       },
       QStringLiteral("Указана папка, а не файл")},
      {"replaced by a named pipe",
       [&] {
         QFile::remove(path);
         fifo.emplace(path);
       },
       NotRegularFileReason()},
  };
  TalbProject keeper(env.Projects() + "keeper.alw");
  keeper.SetName("уже открыт");
  keeper.AddText();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fifo.reset();
    QDir().rmdir(path);
    TProjectEnv::WriteBytes(path, bytes);
    ASSERT_TRUE(QFile::setPermissions(path, c.before ? QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                     : QFileDevice::WriteOwner));
    SetBeforeReadOpenHook([&](const QString& name) {
      if (name == path && c.before) c.before();
    });
    env.Ui().messages.clear();
    QElapsedTimer timer;
    timer.start();
    bool opened;
    {
      const TPermissionsApply permissions;
      opened = keeper.Open(path);
    }
    SetBeforeReadOpenHook(nullptr);
    EXPECT_LT(timer.elapsed(), 1000);
    EXPECT_FALSE(opened);
    EXPECT_EQ(keeper.LastError, prjErrRead);
    EXPECT_EQ(keeper.LastErrorText.toStdString(), c.reason.toStdString());
    ASSERT_EQ(env.Ui().messages.size(), 1u);
    EXPECT_EQ(env.Ui().messages[0].text.toStdString(),
              (FormatMsg(MsgProjectNotOpened, path) + u'\r' + c.reason).toStdString());
    EXPECT_EQ(keeper.name(), "уже открыт");
    EXPECT_EQ(keeper.TextList().Count(), 1);
  }
  fifo.reset();
  QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// Another program saving the project renames its new file over the name,
// and a file system in user space may tell the name missing for a moment
// meanwhile. An open in that moment opens the project, whether the name is
// missing at the open's first look or right before the read; only a name
// missing look after look is told missing. A local disk tells a name missing
// only when it is, and is taken at its first word.
TEST_F(ProjectFileTest, AnOpenWhileAnotherProgramSavesOverTheProjectOpensIt) {
  const QString path = Saved("class.alw");
  const QByteArray bytes = TProjectEnv::ReadBytes(path);
  const struct {
    const char* what;
    bool mayHide;     // the file system is taken for one that hides names
    bool beforeRead;  // the name goes right before the read, else before the open
    int missedLooks;  // looks that miss it; -1: it never comes back
    bool opens;
  } cases[] = {
      {"missing at the first look", true, false, 3, true},
      {"missing right before the read", true, true, 3, true},
      {"missing look after look", true, false, -1, false},
      {"missing once on a local disk", false, false, 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TProjectEnv::WriteBytes(path, bytes);
    THiddenName hidden(path, c.mayHide);
    if (c.beforeRead) {
      SetBeforeReadOpenHook([&](const QString& name) {
        if (name == path) hidden.Hide(c.missedLooks);
      });
    } else {
      ASSERT_TRUE(hidden.Hide(c.missedLooks));
    }
    env.Ui().messages.clear();
    TalbProject p(path);
    const bool opened = p.Open(path);
    SetBeforeReadOpenHook(nullptr);
    EXPECT_EQ(opened, c.opens);
    if (c.opens) {
      EXPECT_EQ(env.Ui().messages.size(), 0u);
      EXPECT_EQ(p.name(), QStringLiteral("Выпуск 2024 «А»"));
    } else {
      ASSERT_EQ(env.Ui().messages.size(), 1u);
      EXPECT_EQ(env.Ui().messages[0].text, MsgNoFileName);
    }
    QFile::remove(path + ".aside");
  }
}

// However large a file is, the open looks at its head first: what is no
// project (nor a small text that could be an old ini project) is told so
// before the rest is read, and a project file is read no further than its
// own fields reach. The files are 3 GB, all but their heads taking no disk.
TEST_F(ProjectFileTest, AHugeFileIsReadNoFurtherThanItsHeadAndItsOwnSizes) {
  constexpr qint64 kHuge = qint64(3) << 30;
  const QByteArray empty = BuildProjectFile(TProjectImage{});
  const struct {
    const char* name;
    QByteArray head;
    bool opens;
  } cases[] = {
      {"zeros.alw", QByteArray(), false},
      {"text.alw", QByteArray("[Project]\r\nName=Класс\r\n[Paper]\r\nDPI=300\r\n"), false},
      {"empty.alw", empty, true},  // what follows the project's own bytes is never read
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = env.Projects() + QString::fromLatin1(c.name);
    ASSERT_TRUE(WriteSparse(path, c.head, kHuge));
    const TOpenRun run = OpenInOwnProcess(path);
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(run.opened, c.opens);
    EXPECT_GE(run.peakMb, 0);
    EXPECT_LT(run.peakMb, 200);
    EXPECT_EQ(run.messages, c.opens ? QStringList() : QStringList{FormatMsg(MsgNotAProject, path)});
    QFile::remove(path);
  }
}

// A project whose photo needs more memory than there is is refused with that
// reason, never with an exception's own text or an end of the program.
TEST_F(ProjectFileTest, MemoryRunningOutIsToldAsSuch) {
  TProjectImage img;
  TPersonRec person;
  person.jpeg = TinyJpeg(8, 10);
  img.Persons = {person};
  const QByteArray small = BuildProjectFile(img);
  // The photo of the one person grows to 1 GB (zeros that take no disk); the
  // open may take 512 MB.
  constexpr qint64 kPhoto = qint64(1) << 30;
  const qint64 record = qFromLittleEndian<qint64>(small.constData() + kProjectMagicBytes + 4 + 8 + 8);
  ASSERT_EQ(qFromLittleEndian<qint64>(small.constData() + record), person.jpeg.size());
  const QByteArray after = small.mid(record + 8 + person.jpeg.size());
  QByteArray head = small.left(record + 8);
  qToLittleEndian<qint64>(kPhoto, head.data() + record);
  const QString path = env.Projects() + "big.alw";
  ASSERT_TRUE(WriteSparse(path, head, head.size() + kPhoto));
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.seek(head.size() + kPhoto));
    ASSERT_EQ(f.write(after), after.size());
  }
  const TOpenRun run = OpenInOwnProcess(path, 512);
  ASSERT_TRUE(run.ended);
  EXPECT_FALSE(run.opened);
  EXPECT_EQ(run.messages, QStringList{FormatMsg(MsgProjectNotOpened, path) + QStringLiteral("\rНедостаточно памяти")});
}

// A block size (a photo's, the background's) is checked against the bytes
// left before anything is allocated for it: one that claims 2^62 bytes is a
// damaged file, never memory running out. The persons are read side by side
// through the offset table, or one after the other when the table does not
// fit; the open may take 512 MB.
TEST_F(ProjectFileTest, ABlockClaimingMoreThanTheFileHoldsIsDamage) {
  TProjectImage img;
  img.Ground = TinyJpeg(6, 4, 3);
  TPersonRec person;
  person.jpeg = TinyJpeg(8, 10);
  img.Persons = {person, person};
  const QByteArray good = BuildProjectFile(img);
  constexpr qsizetype kTable = 62;  // after the empty preview block, P and G
  const qsizetype ground = good.indexOf(img.Ground) - 8;
  ASSERT_EQ(qFromLittleEndian<qint64>(good.constData() + ground), img.Ground.size());
  const struct {
    const char* name;
    int person;   // whose photo block claims too much; -1: the background's
    bool table;   // the offset table is kept
  } cases[] = {
      {"first photo.alw", 0, true},
      {"second photo.alw", 1, true},
      {"second photo, no table.alw", 1, false},
      {"background.alw", -1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QByteArray bytes = good;
    const qsizetype block =
        c.person < 0 ? ground : qsizetype(qFromLittleEndian<qint64>(good.constData() + kTable + 8 * c.person));
    qToLittleEndian<qint64>(qint64(1) << 62, bytes.data() + block);
    if (!c.table) std::fill(bytes.begin() + kTable, bytes.begin() + kTable + 16, '\0');
    const QString path = env.Projects() + QString::fromLatin1(c.name);
    TProjectEnv::WriteBytes(path, bytes);
    const TOpenRun run = OpenInOwnProcess(path, 512);
    ASSERT_TRUE(run.ended);
    EXPECT_FALSE(run.opened);
    EXPECT_EQ(run.messages.join(u'|').toStdString(), FormatMsg(MsgProjectUnreadable, path).toStdString());
  }
}

// What a person holds only to be shown (its icons, its colour tables) is
// made when it is first needed, and nothing is made for a count before the
// records it counts are read: a project of very many tiny persons opens
// within a fixed margin over its own size, with the icons made at the open
// (persons without a photo have none to make) and as the main window opens
// it, leaving them to be made later.
TEST_F(ProjectFileTest, ManyTinyPersonsOpenWithinAFixedMarginOverTheirFile) {
  constexpr int kPersons = 100000;
  constexpr qint64 kMarginMb = 200;
  const struct {
    const char* name;
    QByteArray photo;
    bool iconsLater;
  } cases[] = {
      {"without photos.alw", QByteArray(), false},
      {"tiny photos.alw", TinyJpeg(8, 10), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = env.Projects() + QString::fromLatin1(c.name);
    qint64 size = 0;
    {
      TProjectImage img;
      TPersonRec person;
      person.jpeg = c.photo;
      img.Persons.assign(kPersons, person);
      const QByteArray bytes = BuildProjectFile(img);
      size = bytes.size();
      TProjectEnv::WriteBytes(path, bytes);
    }
    const TOpenRun run = OpenInOwnProcess(path, std::nullopt, false, c.iconsLater);
    ASSERT_TRUE(run.ended);
    EXPECT_TRUE(run.opened);
    EXPECT_EQ(run.read, QString::number(kPersons));
    EXPECT_TRUE(run.messages.isEmpty()) << run.messages.join(u'|').toStdString();
    EXPECT_GE(run.peakMb, 0);
    EXPECT_LT(run.peakMb, kMarginMb + size / (1024 * 1024)) << "file of " << size / (1024 * 1024) << " MB";
    QFile::remove(path);
  }
}

// A file is read no further than its own records' sizes reach, each size
// checked against what is left before anything is read for it, and judged
// within a few megabytes however large it is. Zeros after a whole project
// (what a crash or a preallocating copy can leave at a file's end) belong to
// no record: the project opens as it was saved, its data intact, rather than
// being refused for bytes it never claimed. An offset table pointing far
// away is not followed: the records are read as they follow each other.
// The files are 1 GB, all but their heads taking no disk.
TEST_F(ProjectFileTest, AHugeFileIsJudgedByItsOwnRecordsAlone) {
  constexpr qint64 kHuge = qint64(1) << 30;
  TProjectImage img;
  TPersonRec person;
  person.jpeg = TinyJpeg(8, 10);
  img.Persons = {person, person};
  const QByteArray small = BuildProjectFile(img);
  const qsizetype counts = kProjectMagicBytes + 4 + 8;  // no preview
  ASSERT_EQ(qFromLittleEndian<int32_t>(small.constData() + counts), 2);
  QByteArray badCount = small.left(counts + 8);
  qToLittleEndian<int32_t>(kMaxProjectPersons + 1, badCount.data() + counts);
  QByteArray firstAtEnd = small;
  qToLittleEndian<qint64>(kHuge - 100, firstAtEnd.data() + counts + 8);
  QByteArray secondAtEnd = small;
  qToLittleEndian<qint64>(kHuge - 100, secondAtEnd.data() + counts + 16);
  // Text, as an old ini project is, for the whole of the first 64 KB.
  QByteArray ini = "[Project]\r\nName=Класс\r\n[Paper]\r\nDPI=300\r\n";
  while (ini.size() < 80 * 1024) ini += "; заметка\r\n";
  const struct {
    const char* name;
    QByteArray head;
    bool opens;
    const QString& message;
  } cases[] = {
      {"badcount.alw", badCount, false, MsgProjectUnreadable},
      {"zeros after.alw", small, true, QString()},
      {"first at the end.alw", firstAtEnd, true, QString()},
      {"second at the end.alw", secondAtEnd, true, QString()},
      {"ini text.alw", ini, false, MsgNotAProject},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = env.Projects() + QString::fromLatin1(c.name);
    ASSERT_TRUE(WriteSparse(path, c.head, kHuge));
    const TOpenRun run = OpenInOwnProcess(path);
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(run.opened, c.opens);
    EXPECT_GE(run.peakMb, 0);
    EXPECT_LT(run.peakMb, 200);
    if (c.opens) {
      EXPECT_EQ(run.read, "2");
      EXPECT_TRUE(run.messages.isEmpty()) << run.messages.join(u'|').toStdString();
    } else {
      EXPECT_EQ(run.messages, QStringList{FormatMsg(c.message, path)});
    }
    QFile::remove(path);
  }
}

// A progressive JPEG that says it is width x height: a small progressive
// picture with its size changed, and a comment that gives it the least bytes
// a picture of that size may have. Its scans end early; libjpeg decodes the
// rest as grey, holding the coefficients of the whole picture meanwhile,
// whatever the scale it decodes at (about 1.2 GB at 20000 x 20000).
QByteArray ProgressiveJpeg(int width, int height) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = 16;
  cinfo.image_height = 16;
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_simple_progression(&cinfo);
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<JSAMPLE> row(16 * 3, 128);
  JSAMPROW rows[1] = {row.data()};
  while (cinfo.next_scanline < cinfo.image_height) jpeg_write_scanlines(&cinfo, rows, 1);
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  QByteArray jpeg(reinterpret_cast<const char*>(buffer), static_cast<qsizetype>(size));
  std::free(buffer);
  const qsizetype sof = jpeg.indexOf("\xFF\xC2");
  if (sof < 0) return {};
  qToBigEndian<quint16>(quint16(height), jpeg.data() + sof + 5);
  qToBigEndian<quint16>(quint16(width), jpeg.data() + sof + 7);
  constexpr int kComment = 60000;
  QByteArray comment("\xFF\xFE");
  comment.append(char((kComment + 2) >> 8)).append(char((kComment + 2) & 0xFF)).append(kComment, ' ');
  return jpeg.insert(2, comment);
}

// A preview far larger than any the program makes is decoded only at the
// size it is shown, at the open and for the welcome panel, and one that is
// larger than that on a side even so is dropped, as is one that needs more
// memory than such a picture does (a progressive file holds its whole
// picture while it decodes it). Either way the project
// opens whole and saves again without losing anything.
TEST_F(ProjectFileTest, AHugePreviewIsReadAtTheSizeItIsShown) {
  TPersonRec person;
  person.jpeg = TinyJpeg(40, 50);
  person.FileName = QStringLiteral("ученик.jpg");
  const struct {
    const char* name;
    QByteArray preview;
    QSize shown;  // empty: dropped
  } cases[] = {
      {"huge.alw", albumora::test::FlatJpeg(20000, 20000, Color32(40, 90, 160)), QSize(2500, 2500)},
      {"wide.alw", albumora::test::FlatJpeg(40000, 8, Color32(40, 90, 160)), QSize()},
      {"progressive.alw", ProgressiveJpeg(20000, 20000), QSize()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TProjectImage img;
    img.Preview = c.preview;
    img.Persons = {person};
    const QString path = env.Projects() + QString::fromLatin1(c.name);
    TProjectEnv::WriteBytes(path, BuildProjectFile(img));

    for (const bool previewOnly : {false, true}) {
      const TOpenRun run = OpenInOwnProcess(path, std::nullopt, previewOnly);
      ASSERT_TRUE(run.ended);
      EXPECT_EQ(run.opened, !previewOnly || !c.shown.isEmpty());
      EXPECT_GE(run.peakMb, 0);
      EXPECT_LT(run.peakMb, 200);
      EXPECT_TRUE(run.messages.isEmpty());
    }

    TBitmap32 preview;
    EXPECT_EQ(ReadProjectPreview(path, preview), !c.shown.isEmpty());
    ASSERT_EQ(QSize(preview.Width(), preview.Height()), c.shown.isEmpty() ? QSize(0, 0) : c.shown);
    if (!c.shown.isEmpty()) {
      const TColor32 middle = preview.Pixel(1000, 1000);
      EXPECT_NEAR(RedOf(middle), 40, 4);
      EXPECT_NEAR(GreenOf(middle), 90, 4);
      EXPECT_NEAR(BlueOf(middle), 160, 4);
    }
    auto opened = TalbProject::CreateFromFile(path, nullptr);
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(QSize(opened->PreView.Width(), opened->PreView.Height()),
              c.shown.isEmpty() ? QSize(0, 0) : c.shown);
    ASSERT_EQ(opened->FileList().Count(), 1);
    ASSERT_TRUE(opened->Save());
    auto again = TalbProject::CreateFromFile(path, nullptr);
    ASSERT_NE(again, nullptr);
    ASSERT_EQ(again->FileList().Count(), 1);
    EXPECT_EQ(again->FileList().GetPhFile(0)->JPEGBuf, person.jpeg);
    EXPECT_EQ(again->FileList().GetPhFile(0)->FileName, person.FileName);
    QFile::remove(path);
  }
}

// A preview whose decode runs out of memory costs only the preview: the
// project opens whole, and the welcome panel's reader finds no preview.
TEST_F(ProjectFileTest, APreviewThatRunsOutOfMemoryCostsOnlyThePreview) {
  TProjectImage img;
  img.Preview = TinyJpeg(300, 200);
  TPersonRec person;
  person.jpeg = TinyJpeg(40, 50);
  img.Persons = {person};
  const QString path = env.Projects() + "preview.alw";
  TProjectEnv::WriteBytes(path, BuildProjectFile(img));
  TBitmap32 preview;
  ASSERT_TRUE(ReadProjectPreview(path, preview));

  InjectPreviewBadAlloc(1);
  EXPECT_FALSE(ReadProjectPreview(path, preview));
  EXPECT_TRUE(preview.Empty());
  InjectPreviewBadAlloc(1);
  env.Ui().messages.clear();
  const auto opened = TalbProject::CreateFromFile(path, nullptr);
  InjectPreviewBadAlloc(0);
  ASSERT_NE(opened, nullptr);
  EXPECT_TRUE(opened->PreView.Empty());
  ASSERT_EQ(opened->FileList().Count(), 1);
  EXPECT_EQ(opened->FileList().GetPhFile(0)->JPEGBuf, person.jpeg);
  EXPECT_TRUE(env.Ui().messages.empty());
}

// Text of the largest size an old ini project may have, made of millions of
// tiny sections or keys, is refused within a few dozen megabytes, with the
// reason the ini reader gives.
TEST_F(ProjectFileTest, AnIniTextOfMillionsOfTinyLinesIsRefusedWithinBounds) {
  constexpr qsizetype kBytes = 16 * 1024 * 1024 - 64;
  const struct {
    const char* name;
    QByteArray head, before, after;
    QString reason;
  } cases[] = {
      {"sections.alw", "", "[S", "]\r\n", QStringLiteral("В файле больше 16384 разделов")},
      {"keys.alw", "[Project]\r\n", "K", "=\r\n", QStringLiteral("В файле больше 262144 ключей")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QByteArray text = c.head;
    text.reserve(kBytes);
    for (int i = 0; text.size() < kBytes - 16; ++i) text.append(c.before).append(QByteArray::number(i)).append(c.after);
    const QString path = env.Projects() + QString::fromLatin1(c.name);
    TProjectEnv::WriteBytes(path, text);
    const TOpenRun run = OpenInOwnProcess(path);
    ASSERT_TRUE(run.ended);
    EXPECT_FALSE(run.opened);
    EXPECT_GE(run.peakMb, 0);
    EXPECT_LT(run.peakMb, 200);
    EXPECT_EQ(run.messages, QStringList{FormatMsg(MsgProjectNotOpened, path) + u'\r' + c.reason});
    QFile::remove(path);
  }
}

// A name that is there but is no file to read is refused at once with the
// system's reason, as any other file the open cannot read.
TEST_F(ProjectFileTest, ANameThatIsNoRegularFileIsRefusedWithTheReason) {
  const QString pipe = env.Projects() + "pipe.alw", folder = env.Projects() + "folder.alw";
  const albumora::test::TIdleFifo fifo(pipe);
  ASSERT_TRUE(fifo.Made());
  ASSERT_TRUE(QDir().mkdir(folder));
  const struct {
    const QString& path;
    QString reason;
  } cases[] = {
      {pipe, NotRegularFileReason()},
      {folder, QStringLiteral("Указана папка, а не файл")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.toStdString());
    env.Ui().messages.clear();
    TalbProject p{QString()};
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(p.Open(c.path));
    EXPECT_LT(timer.elapsed(), 1000);
    EXPECT_EQ(p.LastErrorText.toStdString(), c.reason.toStdString());
    ASSERT_EQ(env.Ui().messages.size(), 1u);
    EXPECT_EQ(env.Ui().messages[0].text.toStdString(),
              (FormatMsg(MsgProjectNotOpened, c.path) + u'\r' + c.reason).toStdString());
  }
}

TEST_F(ProjectFileTest, BrokenPreviewCostsOnlyThePreview) {
  TProjectImage img;
  img.Preview = QByteArray(200, '\x5A');  // a preview block that holds no picture
  img.Persons.push_back(TPersonRec{});
  const QString path = env.Projects() + "badpreview.alw";
  TProjectEnv::WriteBytes(path, BuildProjectFile(img));
  TBitmap32 preview(4, 4);
  EXPECT_FALSE(ReadProjectPreview(path, preview));
  EXPECT_TRUE(preview.Empty());
  auto p = TalbProject::CreateFromFile(path, nullptr);
  ASSERT_TRUE(p);
  EXPECT_TRUE(p->PreView.Empty());
  EXPECT_EQ(p->FileList().Count(), 1);
}

// ---- Saves that fail ----

TEST_F(ProjectFileTest, FailedSaveKeepsThePreviousFile) {
  const QString path = Saved("keep.alw");
  const QByteArray before = TProjectEnv::ReadBytes(path);
  auto p = TalbProject::CreateFromFile(path, nullptr);
  ASSERT_TRUE(p);
  p->SetName("изменён");

  InjectAtomicWriteFailures(1);  // a full disk in the middle of writing
  EXPECT_FALSE(p->Save());
  EXPECT_EQ(p->LastError, prjErrSave);
  EXPECT_FALSE(p->LastErrorText.isEmpty());
  EXPECT_TRUE(p->Changed());
  EXPECT_EQ(TProjectEnv::ReadBytes(path), before);

  // An encoder that refuses the preview fails the save the same way.
  p->PreView.SetSize(65535, 1);
  EXPECT_FALSE(p->Save());
  EXPECT_EQ(p->LastError, prjErrSave);
  EXPECT_TRUE(p->Changed());
  EXPECT_EQ(TProjectEnv::ReadBytes(path), before);
  p->PreView.SetSize(4, 4);

  // Save As binds the project to the new name only once it is written.
  const QString other = env.Projects() + "other.alw";
  InjectAtomicWriteFailures(1);
  EXPECT_FALSE(p->SaveAs(other));
  EXPECT_EQ(p->FileName(), path);
  EXPECT_FALSE(QFileInfo::exists(other));
  EXPECT_FALSE(p->SaveAs(env.Projects() + "no/such/folder/x.alw"));
  EXPECT_EQ(p->FileName(), path);
  EXPECT_TRUE(p->Changed());
  // No temporary files are left beside the project.
  EXPECT_EQ(QDir(env.Projects()).entryList(QDir::Files).size(), 1);

  ASSERT_TRUE(p->Save());
  EXPECT_FALSE(p->Changed());
  EXPECT_EQ(p->LastError, prjErrNone);
  EXPECT_NE(TProjectEnv::ReadBytes(path), before);
}

// A save killed between writing its temporary copy and renaming it leaves
// the copy; the next open or save of that project removes it, and nothing
// else: not the user's copies beside the project, whatever their names, nor
// the copy a save in progress (here or in another copy of the program) is
// writing.
TEST_F(ProjectFileTest, OpenAndSaveRemoveOnlyOurStaleTemporaryCopies) {
  const QString path = Saved("keep.alw");
  const QByteArray project = TProjectEnv::ReadBytes(path);
  const struct {
    const char* name;
    bool projectBytes;
    bool removed;
  } files[] = {
      {"keep.alw.~albumora-tmp~UFSGhc9x", true, true},    // left by a killed save
      {"keep.alw.~albumora-tmp~9xQ2aB00", true, true},    // left by a killed save
      {"keep.alw.~albumora-tmp~X1y2Z3q4", false, false},  // not a project inside
      {"keep.alw.Backup", true, false},                   // names the user gave
      {"keep.alw.Copy01", true, false},
      {"keep.alw.v2save", true, false},
      {"keep.alw.2024ok", true, false},
      {"keep.alw.123456", true, false},
      {"keep.alw.OTHER1", true, false},
      {"keep.alw.backup", true, false},
      {"keep.alw.UFSGhc", true, false},  // what older versions named their copies
      {"other.alw.~albumora-tmp~UFSGhc9x", true, false},  // another project's
      {"keep.alw~albumora-tmp~UFSGhc9x", true, false},
  };
  const auto writeFiles = [&] {
    for (const auto& f : files)
      TProjectEnv::WriteBytes(env.Projects() + f.name, f.projectBytes ? project : QByteArray(200, 'x'));
  };
  for (const bool byOpen : {true, false}) {
    SCOPED_TRACE(byOpen ? "open" : "save");
    writeFiles();
    // A save of the same project in progress, its copy already holding more
    // than a project's head (named from its start, as where the system has
    // no unnamed files, so it is there to be found).
    UseUnnamedTempFiles(false);
    TAtomicFile live(path);
    const bool opened = live.Open();
    UseUnnamedTempFiles(true);
    ASSERT_TRUE(opened);
    ASSERT_TRUE(live.Write(project + QByteArray(200 << 10, '\0')));
    QStringList liveCopy = QDir(env.Projects()).entryList({"keep.alw.~albumora-tmp~*"}, QDir::Files);
    for (const auto& f : files) liveCopy.removeOne(QString::fromUtf8(f.name));
    ASSERT_EQ(liveCopy.size(), 1);
    auto p = TalbProject::CreateFromFile(path, nullptr);
    ASSERT_TRUE(p);
    if (!byOpen) {
      // Made again after the open, so only the save can remove them.
      writeFiles();
      ASSERT_TRUE(p->Save());
    }
    for (const auto& f : files) EXPECT_EQ(QFileInfo::exists(env.Projects() + f.name), !f.removed) << f.name;
    EXPECT_TRUE(QFileInfo::exists(env.Projects() + liveCopy[0]));
    EXPECT_TRUE(live.Commit()) << live.ErrorString().toStdString();
    EXPECT_EQ(TProjectEnv::ReadBytes(path).left(64), project.left(64));
    TProjectEnv::WriteBytes(path, project);
  }
}

TEST_F(ProjectFileTest, SaveWithoutFileNameAsks) {
  TalbProject p{QString()};
  p.SetName("x");
  EXPECT_FALSE(p.Save());
  EXPECT_FALSE(p.SaveAs(env.Projects() + "x.alw"));
  ASSERT_EQ(env.Ui().messages.size(), 2u);
  EXPECT_EQ(env.Ui().messages[0].text, "Проекту не назначено имя файла.");
  EXPECT_EQ(env.Ui().messages[0].buttons, mbOK | mbCancel);
  EXPECT_EQ(p.LastError, prjErrSave);
  EXPECT_TRUE(p.Changed());
}

// A real full file system, where the system lets us mount a small one.
TEST_F(ProjectFileTest, FullFileSystemKeepsThePreviousFile) {
  const QString dir = env.Root() + "small";
  QDir().mkpath(dir);
  if (::mount("tmpfs", dir.toLocal8Bit().constData(), "tmpfs", 0, "size=96k") != 0)
    GTEST_SKIP() << "cannot mount a small tmpfs here";
  struct Unmount {
    QString d;
    ~Unmount() { ::umount2(d.toLocal8Bit().constData(), MNT_DETACH); }
  } unmount{dir};

  const QString path = dir + "/tiny.alw";
  TalbProject p(path);
  p.SetName("маленький");
  ASSERT_TRUE(p.Save());
  const QByteArray before = TProjectEnv::ReadBytes(path);
  // A photo far larger than the space left.
  const QString photo = env.Root() + "big.jpg";
  TBitmap32 noise(400, 400);
  uint32_t x = 12345;
  for (int i = 0; i < 400 * 400; ++i) {
    x = x * 1103515245u + 12345u;
    noise.Bits()[i] = 0xFF000000u | (x >> 8);
  }
  ASSERT_TRUE(SaveImageFile(photo, noise));
  ASSERT_GT(QFileInfo(photo).size(), 200 * 1024);
  p.AddPhoto(photo, 1);
  EXPECT_FALSE(p.Save());
  EXPECT_EQ(p.LastError, prjErrSave);
  EXPECT_TRUE(p.Changed());
  EXPECT_EQ(TProjectEnv::ReadBytes(path), before);
  EXPECT_EQ(QDir(dir).entryList(QDir::Files), QStringList{"tiny.alw"});
}

}  // namespace
