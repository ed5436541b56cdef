#include "mainwindow/tabs/framing/clone_settings.h"

#include <algorithm>
#include <cmath>

#include "core/base/numeric.h"
#include "core/document/project.h"

QString MsgHeadAreaQuestion(const QString& caption) {
  return QStringLiteral("Положение лица для фотографии '") + caption +
         QStringLiteral("' не определено. Определить его автоматически?");
}

namespace {

// The head area of person i: asked for and found when it is missing. False
// when the user declined (`declined` set) or none was found.
bool EnsureHead(TalbPerson& p, int i, const TCloneHooks& hooks, bool& declined) {
  declined = false;
  if (p.HeadDefined()) return true;
  const bool yes = hooks.AskDetect && hooks.AskDetect(MsgHeadAreaQuestion(p.Scribe.value(0)));
  if (!yes) {
    declined = true;
    return false;
  }
  TFloatRect head{-1, -1, -1, -1};
  if (!hooks.DetectHead || !hooks.DetectHead(i, head)) return false;
  p.SetHeadRect(head);
  return p.HeadDefined();
}

bool SizeOf(TalbPerson& p, int i, const TCloneHooks& hooks, int& w, int& h) {
  if (hooks.PhotoSize) return hooks.PhotoSize(i, w, h) && w > 0 && h > 0;
  w = p.BitmapWidth;
  h = p.BitmapHeight;
  return w > 0 && h > 0;
}

void Queue(TalbProject& prj, int i, TChangeState state) {
  prj.ChangesList().AddEvent(i, ggPhoto, state);
  prj.SetChanged(true);
}

}  // namespace

TCloneResult CloneSettings(TalbProject& project, int source, const TCloneChoice& choice, const TCloneHooks& hooks) {
  TCloneResult result;
  TalbPersonList& list = project.FileList();
  TalbPerson* s = list.Get(source);
  if (!s) return result;
  bool declined = false;
  const bool hadHead = s->HeadDefined();
  if (!EnsureHead(*s, source, hooks, declined)) return result;
  result.SourceReady = true;
  if (!hadHead) {
    // The head area found is kept with the project; a source framed from its
    // head is drawn anew from it.
    result.SourceHeadFound = true;
    if (s->CropDefined())
      project.SetChanged(true);
    else
      Queue(project, source, csAll);
  }

  // The source's crop relative to its head, as fractions of its photo.
  float dL = 0, dT = 0, dR = 0;
  int sw = 0, sh = 0;
  const bool placeKnown = s->CropDefined() && SizeOf(*s, source, hooks, sw, sh);
  // A source not framed by hand is framed from its head by the frame it is
  // drawn in: its place goes over as that, so each target is framed from its
  // own head the same way.
  const bool followsHead = !s->CropDefined();
  if (placeKnown) {
    const TFloatRect& head = s->HeadRect();
    dL = head.Left - float(s->FrameLeftTop.x()) / float(sw);
    dT = head.Top - float(s->FrameLeftTop.y()) / float(sh);
    dR = head.Right - float(s->FrameRightBottom.x()) / float(sw);
  }

  const int count = list.Count();
  for (int i = 0; i < count; ++i) {
    TalbPerson* t = list.Get(i);
    if (!t || i == source || t->Level() != s->Level()) continue;
    bool changed = false;
    bool skipped = false;
    if (choice.FrameCoord && (placeKnown || followsHead)) {
      if (!EnsureHead(*t, i, hooks, declined)) {
        // Declined: the place stays as it was. Not found: nothing is copied.
        skipped = !declined;
      } else if (followsHead) {
        t->FrameLeftTop = t->FrameRightBottom = QPoint();
        t->Sized = false;
        Queue(project, i, csAll);
        changed = true;
      } else {
        int tw = 0, th = 0;
        if (SizeOf(*t, i, hooks, tw, th)) {
          if (!t->CropDefined()) {
            t->FrameLeftTop = s->FrameLeftTop;
            t->FrameRightBottom = s->FrameRightBottom;
          }
          const int w = std::abs(t->FrameRightBottom.x() - t->FrameLeftTop.x());
          const int h = std::abs(t->FrameRightBottom.y() - t->FrameLeftTop.y());
          if (w != 0) {
            const TFloatRect& head = t->HeadRect();
            const int l = Round((head.Left - dL) * float(tw));
            const int top = Round((head.Top - dT) * float(th));
            const int r = Round((head.Right - dR) * float(tw));
            const int b = Round(double(r - l) * h / w) + top;
            t->FrameLeftTop = QPoint(l, top);
            t->FrameRightBottom = QPoint(r, b);
            t->Sized = false;
          }
          Queue(project, i, csAll);
          changed = true;
        }
      }
    }
    if (!skipped) {
      if (choice.FrameColor) {
        t->SetRCorr(s->RCorr());
        t->SetGCorr(s->GCorr());
        t->SetBCorr(s->BCorr());
        t->SetBright(s->Bright());
        Queue(project, i, csAll);
        changed = true;
      }
      if (choice.FrameKind) {
        t->SetFileFrame(s->FileFrame, t->TextCenterX, t->TextCenterY);
        t->isDefFileFrame = s->isDefFileFrame;
        Queue(project, i, csAll);
        changed = true;
      }
      if (choice.SignFont) {
        t->EFont = s->EFont;
        t->TextAngle = s->TextAngle;
        t->TextArc = s->TextArc;
        Queue(project, i, csSign);
        changed = true;
      }
      if (choice.SignCoord) {
        t->TextCenterX = s->TextCenterX;
        t->TextCenterY = s->TextCenterY;
        Queue(project, i, csSign);
        changed = true;
      }
    }
    if (skipped) ++result.Skipped;
    if (changed) ++result.Changed;
    if (hooks.Progress) hooks.Progress(Trunc(double(i) / std::max(count - 1, 1) * 100));
  }
  return result;
}
