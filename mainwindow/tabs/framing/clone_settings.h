#pragma once
// Copying one portrait's framing settings to every other portrait of its
// level: the frame's place relative to the head, the frame's colour, the
// frame itself, the caption's style and its place in the frame. The model
// work of the copy dialog, apart from its windows: questions, head detection
// and progress go through hooks, so it runs headless.

#include <QString>
#include <functional>

#include "core/geometry/geometry.h"

class TalbProject;

// Which settings are copied (the check boxes of the copy dialog).
struct TCloneChoice {
  bool FrameKind = true;   // "Вид рамки"
  bool FrameCoord = true;  // "Положение рамки"
  bool FrameColor = true;  // "Цвет рамки"
  bool SignCoord = true;   // "Координаты подписи в рамке"
  bool SignFont = true;    // "Шрифт подписи"
};

struct TCloneHooks {
  // Asks the user whether to find a head area automatically; true for Yes.
  std::function<bool(const QString& question)> AskDetect;
  // Finds the head area of person `index` (on the photo as shown); true when
  // found. May be empty: nothing is found then.
  std::function<bool(int index, TFloatRect& head)> DetectHead;
  // The pixel size of person `index`'s photo as shown (after its quarter
  // turns); false when it cannot be had. May be empty: the person's
  // BitmapWidth and BitmapHeight are used.
  std::function<bool(int index, int& width, int& height)> PhotoSize;
  // After each other person of the list: 0..100.
  std::function<void(int percent)> Progress;
};

// "Положение лица для фотографии '" + caption + "' не определено. Определить его автоматически?"
QString MsgHeadAreaQuestion(const QString& caption);

// The outcome of a copy.
struct TCloneResult {
  bool SourceReady = false;      // the source had (or got) a head area; false: nothing was copied
  bool SourceHeadFound = false;  // the source got its head area now
  int Changed = 0;               // persons that received at least one setting
  int Skipped = 0;               // persons left out because their head area could not be found
};

// Copies the chosen settings of person `source` to every other person of the
// same level, in list order, queuing a redraw event for each setting copied
// (the frame's place, colour and kind redraw the whole vignette, the caption's
// style and place only the caption) and setting the project's change flag.
//
// The frame's place follows the head: the source's head area is asked for
// first, whatever was chosen (when the user declines, or none is found,
// nothing at all is copied; when one is found, a source without a crop is
// redrawn from it); when the place is copied, a target without a head
// area is asked for in turn: declined, its place is left alone and the other
// settings are still copied; not found, that target is left out entirely. A source without a crop (framed
// from its head until the user frames it) gives the targets no crop either,
// so each is framed from its own head; a source whose photo size cannot be
// had has no place to copy; a target's place is kept in its own crop's
// proportions (the source's crop when the target has none). The frame's kind makes the target show the
// source's frame: its own frame file and whether it follows its level's
// default frame, keeping its caption centre.
TCloneResult CloneSettings(TalbProject& project, int source, const TCloneChoice& choice, const TCloneHooks& hooks);
