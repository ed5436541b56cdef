#pragma once
// What the editor window tests share: private data folders with the settings
// file, a message recorder, a portrait, the window opened on it, and mouse,
// key and wheel events sent to the editor's widgets.

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <memory>

#include "core/base/uiservices.h"
#include "core/settings/appconsts.h"
#include "editor/core/zoom_steps.h"
#include "editor/editor_canvas.h"
#include "editor/form_editor.h"
#include "tests/support/test_env.h"

namespace albumora::test {

class TEditorEnv {
 public:
  TEditorEnv() : fOldCommon(CommonAppDir), fOldUser(UserAppDir), fOldProjects(ProjectsDir) { InitAppConsts(); }
  ~TEditorEnv() {
    CommonAppDir = fOldCommon;
    UserAppDir = fOldUser;
    ProjectsDir = fOldProjects;
  }
  TEditorEnv(const TEditorEnv&) = delete;
  TEditorEnv& operator=(const TEditorEnv&) = delete;

  TRecordingUiServices& Ui() { return *fUi; }
  const TTempDataDirs& Dirs() const { return fDirs; }

 private:
  TTempDataDirs fDirs;
  QString fOldCommon, fOldUser, fOldProjects;
  TScopedUiRecorder fUi;
};

// A 200 x 160 portrait: a light background with a darker oval face.
inline TBitmap32 TestPortrait() {
  TBitmap32 b(200, 160);
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) {
      const double dx = (x - 100) / 45.0, dy = (y - 70) / 60.0;
      const bool face = dx * dx + dy * dy < 1.0;
      b.SetPixel(x, y, face ? Color32(200, 150, 120) : Color32(uint8_t(60 + x / 4), 90, uint8_t(140 + y / 4)));
    }
  return b;
}

// The editor window on `picture` at 900 x 700, shown at 100 % (one view pixel
// per picture pixel), saving to `fileName` when one is given.
inline std::unique_ptr<TFormEditor> OpenEditor(TBitmap32 picture, const QString& fileName = QString()) {
  auto ed = std::make_unique<TFormEditor>();
  ed->SrcImg = std::move(picture);
  ed->FileName = fileName;
  ed->resize(900, 700);
  ed->show();
  ed->SetZoomIndex(kZoomIndex100);
  return ed;
}

// The fixture of the editor window tests: the data folders and the message
// recorder live as long as the test.
class TEditorWindowTest : public ::testing::Test {
 protected:
  static std::unique_ptr<TFormEditor> Open(TBitmap32 picture = TestPortrait()) {
    return OpenEditor(std::move(picture));
  }
  static std::unique_ptr<TFormEditor> Open(const QString& fileName) { return OpenEditor(TestPortrait(), fileName); }
  TEditorEnv env;
};

// The canvas position of the centre of picture pixel `p`.
inline QPointF CanvasPos(TFormEditor& ed, QPoint p) { return ed.ImgEditor->ToControl(QPointF(p) + QPointF(0.5, 0.5)); }

inline void SendMouse(QWidget* w, QEvent::Type type, QPointF pos, Qt::MouseButton button, Qt::MouseButtons buttons,
                      Qt::KeyboardModifiers mods = Qt::NoModifier) {
  QMouseEvent e(type, pos, w->mapToGlobal(pos), button, buttons, mods);
  QApplication::sendEvent(w, &e);
}

// A left-button drag through picture pixels.
inline void Stroke(TFormEditor& ed, const std::vector<QPoint>& points, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  QWidget* c = ed.ImgEditor;
  SendMouse(c, QEvent::MouseButtonPress, CanvasPos(ed, points.front()), Qt::LeftButton, Qt::LeftButton, mods);
  for (size_t i = 1; i < points.size(); ++i)
    SendMouse(c, QEvent::MouseMove, CanvasPos(ed, points[i]), Qt::NoButton, Qt::LeftButton, mods);
  SendMouse(c, QEvent::MouseButtonRelease, CanvasPos(ed, points.back()), Qt::LeftButton, Qt::NoButton, mods);
}

inline void SendKey(QWidget* w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier, bool press = true) {
  QKeyEvent e(press ? QEvent::KeyPress : QEvent::KeyRelease, key, mods);
  QApplication::sendEvent(w, &e);
}

// One notch of the wheel (up for notches > 0) over `w`.
inline void SendWheel(QWidget* w, int notches, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  const QPointF pos(w->width() / 2.0, w->height() / 2.0);
  QWheelEvent e(pos, w->mapToGlobal(pos), QPoint(), QPoint(0, 120 * notches), Qt::NoButton, mods, Qt::NoScrollPhase,
                false);
  QApplication::sendEvent(w, &e);
}

}  // namespace albumora::test
