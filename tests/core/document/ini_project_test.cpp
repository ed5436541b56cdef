// Old ini projects: Windows-1251 text with a picture folder beside it, read
// into a project whose photos are then held by the project itself.

#include <gtest/gtest.h>

#include <QDir>

#include "core/base/textcodec.h"
#include "core/document/ini_project.h"
#include "core/document/project.h"
#include "core/image/image_file.h"
#include "core/image/jpeg_codec.h"
#include "tests/core/document/project_test_env.h"

namespace {

using albumora::test::AlphaPicture;
using albumora::test::TProjectEnv;

class IniProjectTest : public ::testing::Test {
 protected:
  TProjectEnv env;
  QString path;
  QString pictures;

  void SetUp() override {
    TProjectEnv::WriteFrame(env.CommonAdditions() + "pupil.alf", 40, 50);
    path = env.Projects() + "Старый.prj";
    pictures = env.Projects() + "Старый/";
    QDir().mkpath(pictures);
  }
  void WriteIni(const QString& text) { TProjectEnv::WriteBytes(path, EncodeCp1251(text)); }
};

const char* const kRichIni =
    "[Project]\r\n"
    "Name=Выпуск 1999\r\n"
    "FileMaket=default.alm\r\n"
    "FileFrame0=default.alf\r\n"
    "FileFrame1=PUPIL.ALF\r\n"
    "FileFrame_O2A=default.alf\r\n"
    "[Paper]\r\n"
    "Orient=1\r\n"
    "DPI=150\r\n"
    "PrnDPI=600\r\n"
    "GroundFN=C:\\Мои документы\\фон.PNG\r\n"
    "GDS=2\r\n"
    "GCol=255\r\n"
    "Size=5\r\n"
    "PageWidth=297\r\n"
    "PageHeight=210\r\n"
    "[DefFont]\r\n"
    "fName=Times New Roman\r\n"
    "fSize=4,5\r\n"
    "fBold=1\r\n"
    "[Ground]\r\n"
    "RLut=10\r\n"
    "Bright=-5\r\n"
    "[Files]\r\n"
    "FilesCount=3\r\n"
    "FrameWidth=28,5\r\n"
    "FrameHeight=35.5\r\n"
    "FrameWidth0=30\r\n"
    "FrameHeight0=40\r\n"
    "FrameWidth1=20\r\n"
    "FrameHeight1=26\r\n"
    "FrameWidthOneForAll=100\r\n"
    "FrameHeightOneForAll=130\r\n"
    "[File0]\r\n"
    "FileName=ученик.jpg\r\n"
    "X=0,25\r\n"
    "Y=-0.5\r\n"
    "AutoX=0.25\r\n"
    "Level=1\r\n"
    "ScribeCount=2\r\n"
    "S0=Сидоров\r\n"
    "S1=\"Иван\"\r\n"
    "FLTX=1\r\nFLTY=2\r\nFRBX=17\r\nFRBY=22\r\n"
    "HeadTop=0,1\r\nHeadBottom=0,5\r\nHeadLeft=0,2\r\nHeadRight=0,6\r\n"
    "[File1]\r\n"
    "FileName=учитель.png\r\n"
    "Level=0\r\n"
    "AngleOfSrcFile=1\r\n"
    "[File2]\r\n"
    "FileName=потерян.jpg\r\n"
    "Level=1\r\n"
    "[Graph]\r\n"
    "GraphCount=3\r\n"
    "[Graph0]\r\n"
    "FileName=рисунок.png\r\n"
    "X=0.1\r\nY=0,2\r\nWidth=0,5\r\nHeight=0.25\r\nRLut=7\r\n"
    "[Graph1]\r\n"
    "FileName=нет.png\r\n"
    "Width=0.3\r\nRLut=9\r\nBright=3\r\n"
    "[Graph2]\r\n"
    "FileName=\"рисунок.png\"\r\n"
    "[Texts]\r\n"
    "TextLayerCount=1\r\n"
    "[TextLayer0]\r\n"
    "ScribeCount=1\r\n"
    "S0=Наш класс\r\n"
    "TxtArc=20\r\n";

TEST_F(IniProjectTest, OpensWithItsPictureFolderAndTakesThePhotosIn) {
  WriteIni(QString::fromUtf8(kRichIni));
  const QByteArray pupilJpeg = env.WritePhoto(pictures + "Ученик.JPG", 20, 25, 1);  // other case on disk
  TBitmap32 teacher(30, 24);
  teacher.Clear(Color32(40, 90, 160));
  ASSERT_TRUE(SaveImageFile(pictures + "учитель.png", teacher));
  ASSERT_TRUE(SaveImageFile(pictures + "рисунок.png", AlphaPicture(9, 6)));
  TBitmap32 ground(12, 8);
  ground.Clear(Color32(200, 180, 20));
  ASSERT_TRUE(SaveImageFile(pictures + "фон.png", ground));

  auto p = TalbProject::CreateFromFile(path, nullptr);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->name(), "Выпуск 1999");
  EXPECT_EQ(p->FileName(), path);
  EXPECT_FALSE(p->Changed());
  EXPECT_EQ(p->PaperOrientation(), TPaperOrientation::poLandScape);
  EXPECT_EQ(p->DPI(), 150);
  EXPECT_EQ(p->PrnDPI(), 600);
  EXPECT_EQ(p->GroundDrawStyle, 2);
  EXPECT_EQ(p->GroundColor, 255);
  EXPECT_EQ(p->PageWidth(), 297);
  EXPECT_EQ(p->DefPrjEFont.Name, "Times New Roman");
  EXPECT_EQ(p->DefPrjEFont.Size, 4.5);
  EXPECT_TRUE(p->DefPrjEFont.Bold);
  EXPECT_EQ(p->RCorr(), 10);
  EXPECT_EQ(p->RLut()[0], 5);
  EXPECT_EQ(p->DefFileFrame1(), "PUPIL.ALF");
  EXPECT_EQ(p->FrameWidth0(), 30);
  EXPECT_EQ(p->FrameHeight1(), 26);
  EXPECT_EQ(p->FrameHeight_O2A(), 130);
  TBitmap32 back;
  ASSERT_TRUE(p->GetGround(back));  // found by its bare name in the picture folder
  EXPECT_EQ(back.Width(), 12);

  // Teachers first; persons keep the mm size of [Files].
  ASSERT_EQ(p->FileList().Count(), 3);
  const TalbPerson* t = p->FileList().GetPhFile(0);
  const TalbPerson* s = p->FileList().GetPhFile(1);
  EXPECT_EQ(t->FileName, "учитель.png");
  EXPECT_EQ(t->Level(), 0);
  EXPECT_EQ(t->AngleOfSrcFile(), 1);
  EXPECT_EQ(s->Scribe, (QStringList{"Сидоров", "Иван"}));
  EXPECT_EQ(s->X, 0.25);
  EXPECT_EQ(s->Y, -0.5);
  EXPECT_EQ(s->FrameRightBottom, QPoint(17, 22));
  EXPECT_DOUBLE_EQ(s->Width_mm(), 28.5);
  EXPECT_DOUBLE_EQ(s->Height_mm(), 35.5);
  // The photos are held by the project now: JPEG files as they were, other
  // pictures as JPEG.
  EXPECT_EQ(s->JPEGBuf, pupilJpeg);
  ASSERT_FALSE(t->JPEGBuf.isEmpty());
  TBitmap32 decoded;
  DecodeJPEGStream(decoded, t->JPEGBuf);
  EXPECT_EQ(decoded.Width(), 30);
  EXPECT_EQ(s->IconSmall().Width(), IconSmallSize);
  // The icons are cut around the stored head area: building them again now
  // gives the same pictures, and they differ from icons of the whole photo.
  ASSERT_TRUE(s->HeadDefined());
  TalbPerson* mutableS = p->FileList().GetPhFile(1);
  const TBitmap32 readLarge = s->IconLarge();
  mutableS->ReloadIcons();
  EXPECT_EQ(s->IconLarge(), readLarge);
  mutableS->SetHeadRect(TFloatRect{});
  mutableS->ReloadIcons();
  EXPECT_NE(s->IconLarge(), readLarge);

  ASSERT_EQ(p->GraphList().Count(), 3);
  const TalbImage* g = p->GraphList().GetPhFile(0);
  EXPECT_EQ(g->OrigBMP, AlphaPicture(9, 6));
  EXPECT_EQ(g->Y, 0.2);
  EXPECT_EQ(g->Width, 0.5);
  EXPECT_EQ(g->RCorr(), 7);
  // The graphic whose picture is missing is kept with all its settings.
  const TalbImage* lost = p->GraphList().GetPhFile(1);
  EXPECT_EQ(lost->Width, 0.3);
  EXPECT_EQ(lost->RCorr(), 9);
  EXPECT_EQ(lost->Bright(), 3);
  EXPECT_TRUE(lost->OrigBMP.Empty());
  // A graphic stored without a size (and its file name in quotes) gets the
  // size adding its picture gives: 9 x 6 pixels on a 297 x 210 mm page at 150 DPI.
  const TalbImage* unsized = p->GraphList().GetPhFile(2);
  EXPECT_EQ(unsized->OrigBMP, AlphaPicture(9, 6));
  EXPECT_DOUBLE_EQ(unsized->Width, 9.0 / MmToPxRound(297, 150));
  EXPECT_DOUBLE_EQ(unsized->Height, 6.0 / MmToPxRound(210, 150));

  ASSERT_EQ(p->TextList().Count(), 1);
  EXPECT_EQ(p->TextList().GetPhText(0)->Text, QStringList{"Наш класс"});
  EXPECT_EQ(p->TextList().GetPhText(0)->TextArc, 20);
  EXPECT_EQ(p->TextList().GetPhText(0)->fDPI, 150);
  EXPECT_FALSE(p->TextList().GetPhText(0)->Sized);

  // One message names everything that could not be found.
  ASSERT_EQ(env.Ui().messages.size(), 1u);
  EXPECT_EQ(env.Ui().messages[0].caption, "Внимание");
  EXPECT_EQ(env.Ui().messages[0].text, MsgMissingPictures + "\rпотерян.jpg\rнет.png");

  // Saved as a project, the photos travel with it.
  const QString alw = env.Projects() + "Новый.alw";
  ASSERT_TRUE(p->SaveAs(alw));
  ASSERT_TRUE(QDir(pictures).removeRecursively());
  auto q = TalbProject::CreateFromFile(alw, nullptr);
  ASSERT_TRUE(q);
  EXPECT_EQ(q->FileList().GetPhFile(1)->JPEGBuf, pupilJpeg);
  EXPECT_EQ(q->FileList().GetPhFile(0)->JPEGBuf, t->JPEGBuf);
  EXPECT_TRUE(q->FileList().GetPhFile(2)->JPEGBuf.isEmpty());
  EXPECT_EQ(q->GraphList().GetPhFile(0)->OrigBMP, AlphaPicture(9, 6));
  EXPECT_TRUE(q->GroundJPEGBuf == p->GroundJPEGBuf);
}

TEST_F(IniProjectTest, OnlyANameTakesTheDefaults) {
  WriteIni("[Project]\nName=Пустой\n");
  auto p = TalbProject::CreateFromFile(path, nullptr);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->name(), "Пустой");
  EXPECT_EQ(p->PaperOrientation(), TPaperOrientation::poPortrait);
  EXPECT_EQ(p->DPI(), 200);
  EXPECT_EQ(p->PrnDPI(), 300);
  EXPECT_EQ(p->PaperSize(), 7);
  EXPECT_EQ(p->PageWidth(), 210);
  EXPECT_EQ(p->PageHeight(), 297);
  EXPECT_EQ(p->FrameWidth0(), 25);
  EXPECT_EQ(p->FrameHeight1(), 35);
  EXPECT_EQ(p->FrameWidth_O2A(), 125);
  EXPECT_EQ(p->FrameHeight_O2A(), 175);
  EXPECT_EQ(p->FileList().Count(), 0);
  // No template or frame is named, so none is looked up.
  EXPECT_TRUE(p->FileMaket().isEmpty());
  EXPECT_TRUE(p->DefFileFrame0().isEmpty());
  EXPECT_TRUE(env.Ui().messages.empty());
}

TEST_F(IniProjectTest, NumbersAndCounts) {
  struct Case {
    const char* ini;
    int dpi;
    double x;
    int persons;
  };
  const Case cases[] = {
      {"[Paper]\nDPI=5\n", 100, 0, 0},
      {"[Paper]\nDPI=99999999\n", 4800, 0, 0},
      {"[Files]\nFilesCount=1\n[File0]\nX=0,25\n", 200, 0.25, 1},
      {"[Files]\nFilesCount=1\n[File0]\nX=0.25\n", 200, 0.25, 1},
      {"[Files]\nFilesCount=1\n[File0]\nX=abc\n", 200, -2, 1},
      {"[Files]\nFilesCount=1\n[File0]\n", 200, -1, 1},
      {"[Files]\nFilesCount=1\n[File0]\nX=0.5000001\nAutoX=0.5\n", 200, 0.5, 1},
      // A count far beyond the sections present, and a gap in the numbering.
      {"[Files]\nFilesCount=2000000000\n[File0]\n[File2]\n", 200, -1, 2},
      {"[Files]\nFilesCount=-4\n[File0]\n", 200, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ini);
    WriteIni(QString::fromUtf8(c.ini));
    auto p = TalbProject::CreateFromFile(path, nullptr);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->DPI(), c.dpi);
    ASSERT_EQ(p->FileList().Count(), c.persons);
    if (c.persons) {
      EXPECT_EQ(p->FileList().GetPhFile(0)->X, c.x);
    }
  }
}

// Text of more sections or keys than is read is refused with the reason,
// naming the file as every open that fails for a reason does; text that is no
// old project at all is told so. A text at each limit still opens.
TEST_F(IniProjectTest, TextOfTooManySectionsOrKeysIsRefusedWithTheReason) {
  // `count` lines made from `line`, each with its number when it holds %1.
  const auto lines = [](const QString& line, int count, int from = 0) {
    QString out;
    for (int i = from; i < from + count; ++i) out += line.contains(u'%') ? line.arg(i) : line;
    return out;
  };
  // Sections of 1024 keys each, `keys` keys in all.
  const auto fullSections = [&](int keys) {
    QString out;
    for (int s = 0; keys > 0; ++s, keys -= 1024) out += QStringLiteral("[S%1]\n").arg(s) + lines("K%1=1\n", std::min(keys, 1024));
    return out;
  };
  const QString project = QStringLiteral("[Project]\nName=Класс\n");
  const QString refused = FormatMsg(MsgProjectNotOpened, path) + u'\r';
  const QString notAProject = FormatMsg(MsgNotAProject, path);
  const struct {
    const char* what;
    QString text;
    QString message;  // empty: opens
  } cases[] = {
      {"more sections than the ini reader reads", project + lines("[S]\n", 16384),
       refused + "В файле больше 16384 разделов"},
      {"more keys than the ini reader reads", project + lines("k=1\n", 262144),
       refused + "В файле больше 262144 ключей"},
      {"sections a project may hold", project + lines("[S%1]\n", 4095), QString()},
      {"one section more", project + lines("[S%1]\n", 4096), refused + "В файле больше 4096 разделов"},
      {"keys a section may hold", project + "[Заметки]\n" + lines("K%1=1\n", 1024), QString()},
      {"one key more in a section", project + "[Заметки]\n" + lines("K%1=1\n", 1025),
       refused + "В разделе \"Заметки\" больше 1024 ключей"},
      {"keys a project may hold", "[Project]\n" + fullSections(65536), QString()},
      {"one key more in the project", "[Project]\n" + fullSections(65537),
       refused + "В файле больше 65536 ключей"},
      {"plain text", "just some words\r\nno sections", notAProject},
      {"sections, none of them a project's", lines("[S%1]\n", 5000), notAProject},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteIni(c.text);
    env.Ui().messages.clear();
    TalbProject p{QString()};
    EXPECT_EQ(p.Open(path), c.message.isEmpty());
    if (c.message.isEmpty()) {
      EXPECT_TRUE(env.Ui().messages.empty());
      continue;
    }
    ASSERT_EQ(env.Ui().messages.size(), 1u);
    EXPECT_EQ(env.Ui().messages[0].text.toStdString(), c.message.toStdString());
    EXPECT_EQ(env.Ui().messages[0].caption, MsgError);
  }
}

TEST(StrToFloatAnySep, BothSeparators) {
  double v = 7;
  EXPECT_TRUE(StrToFloatAnySep("1,5", v));
  EXPECT_EQ(v, 1.5);
  EXPECT_TRUE(StrToFloatAnySep("-0.25", v));
  EXPECT_EQ(v, -0.25);
  EXPECT_FALSE(StrToFloatAnySep("x", v));
  EXPECT_EQ(v, -0.25);
}

}  // namespace
