#pragma once
// What the page tests share: frames served from memory the way the main
// window's frame cache serves them, photos of known colours and a class
// project with teachers, pupils and a one-for-all slot.

#include <QFile>
#include <QString>
#include <cmath>
#include <map>
#include <memory>
#include <new>
#include <optional>

#include "core/document/project.h"
#include "core/frames/albo_frame.h"
#include "core/frames/frame_window.h"
#include "core/page/page_person.h"
#include "tests/core/document/project_test_env.h"

namespace albumora::test {

inline const TColor32 kRed = Color32(220, 20, 20);
inline const TColor32 kBlue = Color32(20, 20, 220);
inline const TColor32 kGreen = Color32(20, 200, 20);

inline bool Near(TColor32 a, TColor32 b, int tol = 24) {
  return std::abs(RedOf(a) - RedOf(b)) <= tol && std::abs(GreenOf(a) - GreenOf(b)) <= tol &&
         std::abs(BlueOf(a) - BlueOf(b)) <= tol && std::abs(AlphaOf(a) - AlphaOf(b)) <= tol;
}

// A frame of w x h pixels: a border of `border` a tenth of the width thick
// around a clear window, the mask cutting its four corners (w / 8 square).
inline TAlboFrame PageFrame(int w, int h, TColor32 border) {
  TAlboFrame f;
  f.Frame.SetSize(w, h);
  f.Frame.Clear(border);
  const int b = std::max(1, w / 10);
  f.Frame.FillRect(QRect(b, b, w - 2 * b, h - 2 * b), 0);
  f.MaskBMP.SetSize(w, h);
  const int c = std::max(1, w / 8);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if ((x < c || x >= w - c) && (y < c || y >= h - c)) f.MaskBMP.SetValue(x, y, 255);
  return f;
}

// Frames from memory. Like the frame cache, a frame handed out is valid only
// until the next call: every call copies the frame into the same scratch
// object, so a caller that kept the pointer would draw with the wrong frame.
class TMemoryFrames : public IPageFrameSource {
 public:
  // The frames tell their window as frames read from their files do, the
  // screen copy its whole frame's.
  void Add(const QString& name, const TAlboFrame& whole, const TAlboFrame* screen = nullptr,
           std::optional<TFacePlacement> face = std::nullopt) {
    fWhole[name] = whole;
    fWhole[name].Window = FrameWindow(whole.Frame, whole.MaskBMP);
    if (screen) {
      fScreen[name] = *screen;
      fScreen[name].Window = fWhole[name].Window;
    }
    if (face) fFace[name] = *face;
  }
  const TAlboFrame* GetFrame(const QString& name, TPageFrameSize size) override {
    ++Calls[name];
    if (name == ThrowFor) throw std::bad_alloc();
    const auto& map = size == TPageFrameSize::Print ? fWhole : fScreen;
    const auto it = map.find(name);
    if (it == map.end()) return nullptr;
    fScratch = TAlboFrame();
    fScratch.Frame = it->second.Frame;
    fScratch.MaskBMP = it->second.MaskBMP;
    fScratch.Window = it->second.Window;
    return &fScratch;
  }
  bool GetFacePlacement(const QString& name, TFacePlacement& placement) override {
    const auto it = fFace.find(name);
    if (it == fFace.end()) return false;
    placement = it->second;
    return true;
  }

  std::map<QString, int> Calls;
  QString ThrowFor;

 private:
  std::map<QString, TAlboFrame> fWhole, fScreen;
  std::map<QString, TFacePlacement> fFace;
  TAlboFrame fScratch;
};

// A class project: persons added by the test (teachers first), frames
// "teacher.alf", "pupil.alf" and the one-for-all "all.alf" (gold, silver and
// green borders), each with its own face placement.
class TPageProject {
 public:
  TPageProject() {
    TProjectEnv::WriteFrame(fEnv.CommonAdditions() + "all.alf", 40, 50);
    Project = std::make_unique<TalbProject>(fEnv.Projects() + "class.alw");
    Project->SetDefFileFrame_O2A(QStringLiteral("all.alf"));
    Frames.Add(QStringLiteral("teacher.alf"), PageFrame(100, 125, Color32(212, 175, 55)), nullptr,
               TFacePlacement{0.5, 0, 0});
    Frames.Add(QStringLiteral("pupil.alf"), PageFrame(100, 125, Color32(190, 190, 200)), nullptr,
               TFacePlacement{0.5, 0, 0});
    Frames.Add(QStringLiteral("all.alf"), PageFrame(200, 250, kGreen), nullptr, TFacePlacement{0.25, 0, 0});
    Project->SetChanged(false);
    Project->ChangesList().Clear();
  }

  // A person with a 400 x 500 halves photo cropped to (100, 100)-(300, 350)
  // (red left of photo x 200), at (x, y) on the page, 25 x 31.25 mm.
  TalbPerson& AddPerson(int level, const QString& caption, double x, double y) {
    auto p = std::make_unique<TalbPerson>(Project->FileName(), 25.0, 31.25, Project->Root() + "/");
    p->JPEGBuf = Photo();
    p->FileName = QStringLiteral("%1.jpg").arg(Project->FileList().Count(), 8, 10, QLatin1Char('0'));
    p->Number = Project->FileList().Count();
    p->SetLevel(level);
    p->FrameLeftTop = QPoint(100, 100);
    p->FrameRightBottom = QPoint(300, 350);
    p->SetFileFrame(level == 0 ? QStringLiteral("teacher.alf") : QStringLiteral("pupil.alf"), 0, 0.8);
    if (!caption.isEmpty()) p->Scribe << caption;
    p->X = x;
    p->Y = y;
    TalbPerson& ref = *p;
    Project->FileList().Add(std::move(p));
    return ref;
  }

  // The project file's bytes as Save writes them now.
  QByteArray SavedBytes() {
    const bool changed = Project->Changed();
    if (!Project->Save()) return QByteArray();
    Project->SetChanged(changed);
    return TProjectEnv::ReadBytes(Project->FileName());
  }

  static const QByteArray& Photo() {
    static const QByteArray jpeg = HalvesJpeg(400, 500, kRed, kBlue);
    return jpeg;
  }

  TProjectEnv& Env() { return fEnv; }

 private:
  TProjectEnv fEnv;

 public:
  std::unique_ptr<TalbProject> Project;
  TMemoryFrames Frames;
};

}  // namespace albumora::test
