#pragma once
// The surroundings of a test of the tab "Верстка": the main window with a
// small class project (teachers and pupils framed with the catalogue's
// frames, placed on a grid), graphic and text layers, and the helpers that
// compare what the canvas shows with a full rebuild.

#include <QCoreApplication>
#include <QImage>
#include <ostream>

#include "core/base/numeric.h"
#include "core/document/project.h"
#include "core/image/jpeg_codec.h"
#include "mainwindow/tabs/layout/layer_list.h"
#include "mainwindow/tabs/layout/layer_props_panel.h"
#include "mainwindow/tabs/layout/layout_canvas.h"
#include "mainwindow/tabs/layout/page_compositor.h"
#include "mainwindow/tabs/layout/text_props_panel.h"
#include "tests/mainwindow/main_window_env.h"

// Texts in test messages as text.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace mwtest {

class LayoutTest : public MainWindowTest {
 public:
  TLayoutTab& Tab() { return *form->LayoutTab(); }
  TLayoutCanvas& Canvas() { return *Tab().Canvas; }
  TalbProject& Prj() { return *CurrentProject; }

  // The window with a new project of `teachers` teachers and `pupils` pupils,
  // each with its frame, crop and place, every pupil on a grid over the page.
  void MakeClass(int teachers, int pupils) {
    MakeForm();
    form->resize(1200, 900);
    NewProject(Projects() + "/class.alw");
    for (int i = 0; i < teachers + pupils; ++i) {
      const int level = i < teachers ? 0 : 1;
      const int k = AddPerson(level, QStringLiteral("Ученик %1").arg(i));
      TalbPerson* p = Prj().FileList().Get(k);
      p->SetFileFrame(level == 0 ? QStringLiteral("gold.alf") : QStringLiteral("default.alf"), 0, 0.8);
      p->FrameLeftTop = QPoint(96, 64);
      p->FrameRightBottom = QPoint(416, 464);
    }
    for (int i = 0; i < Prj().FileList().Count(); ++i) {
      TalbPerson* p = Prj().FileList().Get(i);
      p->X = -0.75 + 0.5 * (i % 4);
      p->Y = 0.7 - 0.45 * (i / 4);
    }
  }

  // A graphic layer from a picture of w x h pixels in two colours.
  void AddGraphic(int w, int h, double x, double y, int angle = 0) {
    TBitmap32 b(w, h);
    b.Clear(Color32(30, 120, 200));
    b.FillRect(QRect(0, 0, w / 2, h / 2), Color32(240, 200, 40));
    const QString file = Root() + QStringLiteral("/graphic%1.png").arg(Prj().GraphList().Count());
    ASSERT_TRUE(b.ToQImage().save(file));
    ASSERT_TRUE(Prj().AddGraph(file));
    TalbImage* g = Prj().GraphList().GetPhFile(Prj().GraphList().Count() - 1);
    g->X = x;
    g->Y = y;
    g->SetAngle(angle);
  }

  void AddTextLayer(const QString& line, double x, double y, int angle = 0) {
    Prj().AddText();
    TalbText* t = Prj().TextList().GetPhText(Prj().TextList().Count() - 1);
    t->Text = QStringList{line};
    t->X = x;
    t->Y = y;
    t->SetAngle(angle);
    t->MakeBMP(Prj().DPI());
  }

  // Enters the tab (the question about placing, if asked, answered No).
  void EnterLayout() {
    ui->answers.push_back(mbNo);
    form->RequestTab(tabLayout);
    ASSERT_EQ(form->ActiveTab(), tabLayout);
    ui->answers.clear();
  }

  // The list's entry texts. A graphic's entry carries the index it had when
  // its layer was made; only its file name is compared.
  QStringList Entries() {
    QStringList out;
    const int G = Prj().GraphList().Count();
    for (int i = 0; i < Tab().Layers->Count(); ++i) {
      const QString t = Tab().Layers->EntryText(i);
      out << (i >= 1 && i <= G ? t.section(u' ', 1) : t);
    }
    return out;
  }

  // What the canvas shows now and what a full rebuild of the same project
  // shows must be the same, pixel for pixel, with the same layers and entries.
  void ExpectSameAsFullRebuild() {
    const TBitmap32 incremental = Tab().FlattenedPage();
    const QStringList entries = Entries();
    const int layers = Canvas().PageLayerCount();
    Prj().SetGlobalChanges();
    Tab().MakeEditView(false, true);
    const TBitmap32 full = Tab().FlattenedPage();
    EXPECT_EQ(layers, Canvas().PageLayerCount());
    EXPECT_EQ(entries, Entries());
    ASSERT_EQ(incremental.Width(), full.Width());
    ASSERT_EQ(incremental.Height(), full.Height());
    int differ = 0;
    QPoint first(-1, -1);
    for (int y = 0; y < full.Height(); ++y)
      for (int x = 0; x < full.Width(); ++x)
        if (incremental.Pixel(x, y) != full.Pixel(x, y)) {
          if (differ++ == 0) first = QPoint(x, y);
        }
    EXPECT_EQ(differ, 0) << "first at " << first.x() << "," << first.y();
  }

  // Canvas layer k shows project layer k, and entry k + 1 stands for it.
  void ExpectLayersMatchProject() {
    const int G = Prj().GraphList().Count(), T = Prj().TextList().Count(), P = Prj().FileList().Count();
    EXPECT_EQ(Canvas().PageLayerCount(), G + T + P);
    ASSERT_EQ(Tab().Layers->Count(), G + T + P + 1);
    EXPECT_EQ(Tab().Layers->EntryText(0), QStringLiteral("Фон"));
    for (int i = 0; i < T; ++i) EXPECT_EQ(Tab().Layers->EntryText(G + i + 1), Prj().TextList().GetPhText(i)->Caption());
    for (int i = 0; i < P; ++i)
      EXPECT_EQ(Tab().Layers->EntryText(G + T + i + 1), Prj().FileList().Get(i)->Caption()) << i;
  }
};

}  // namespace mwtest
