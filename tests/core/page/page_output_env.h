#pragma once
// The class page the output tests work on: a teacher and four pupils on a
// 100 x 150 mm page, each pupil's photo a colour of its own, the one-for-all
// slot (pupil 2, index 3) turned by 20 degrees, a graphic, a text with shadow
// and glow, and a green background.

#include "core/document/project.h"
#include "core/page/page_routines.h"
#include "tests/core/page/page_test_env.h"

namespace albumora::test {

// A solid photo, as JPEG.
inline QByteArray SolidJpeg(int w, int h, TColor32 colour) {
  TBitmap32 b(w, h);
  b.Clear(colour);
  QByteArray jpeg;
  EncodeJPEGStream(b, jpeg, 95);
  return jpeg;
}

// The JFIF density of a JPEG file (dots per inch), -1 when it has none.
inline int JpegDpi(const QByteArray& jpeg) {
  const int at = jpeg.indexOf(QByteArray("JFIF\0", 5));
  if (at < 0 || at + 12 > jpeg.size() || jpeg[at + 7] != 1) return -1;
  return (uint8_t(jpeg.at(at + 8)) << 8) | uint8_t(jpeg.at(at + 9));
}

class TOutputPage {
 public:
  static constexpr int kSlot = 3;

  TOutputPage() {
    TalbProject& prj = *env.Project;
    prj.SetPaperSize(100, 150);
    prj.SetName(QStringLiteral("11 «Б»"));
    env.AddPerson(0, QStringLiteral("Учитель"), -0.5, 0.7);
    const double xs[] = {0.5, -0.5, 0.5, -0.5}, ys[] = {0.7, -0.1, -0.6, -0.6};
    const char* names[] = {"Иванов", "Петрова", "Сидоров", "Кузнецова"};
    for (int k = 0; k < 4; ++k) {
      TalbPerson& p = env.AddPerson(1, QString::fromUtf8(names[k]), xs[k], ys[k]);
      p.JPEGBuf = SolidJpeg(400, 500, PupilColour(k));
    }
    for (int i = 0; i < 5; ++i) {
      Person(i).EFont.Shadow = true;
      Person(i).EFont.Glow = true;
    }
    prj.O2A_Index = kSlot;
    prj.SetFrameSize_O2A(30, 37.5);
    prj.O2A_Angle = 20;
    prj.O2A_Transparent = 230;
    prj.O2A_EFont.Shadow = true;
    prj.O2A_TextCenterY = 0.8;

    auto g = std::make_unique<TalbImage>();
    g->OrigBMP.SetSize(30, 45);
    g->OrigBMP.Clear(kRed);
    g->FileName = QStringLiteral("red.png");
    g->Number = 7;
    g->SetSize(0.5, 0.3);
    g->X = 0;
    g->Y = 0.9;
    g->SetAngle(15);
    g->Transparent = 200;
    prj.GraphList().Add(std::move(g));
    TEFont font = prj.DefPrjEFont;
    font.Shadow = true;
    font.Glow = true;
    prj.TextList().AddText(QStringList{QStringLiteral("Выпуск")}, font, prj.DPI());
    prj.TextList().GetPhText(0)->X = 0;
    prj.TextList().GetPhText(0)->Y = -0.9;
    prj.TextList().GetPhText(0)->SetAngle(10);
    prj.TextList().GetPhText(0)->Transparent = 180;

    TBitmap32 ground(20, 30);
    ground.Clear(kGreen);
    prj.SetGround(ground, 0);
    prj.GroundDrawStyle = 2;
    prj.SetChanged(false);
    prj.ChangesList().Clear();
  }

  TalbProject& Project() { return *env.Project; }
  TalbPerson& Person(int i) { return *env.Project->FileList().GetPhFile(i); }

  // Pupil k's photo colour (k from 0, in list order).
  static TColor32 PupilColour(int k) {
    static const TColor32 colours[] = {Color32(230, 30, 30), Color32(30, 30, 230), Color32(240, 200, 20),
                                       Color32(150, 30, 200)};
    return colours[k];
  }

  // The centre in page pixels of person i at `dpi`.
  QPointF Centre(int i, int dpi) {
    const TalbPerson& p = Person(i);
    return PageCentrePx(p.X, p.Y, PageWidthPx(Project(), dpi), PageHeightPx(Project(), dpi));
  }

  TPageProject env;
};

}  // namespace albumora::test
