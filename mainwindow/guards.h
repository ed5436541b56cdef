#pragma once
// Scoped guards of the main window: each takes something for its lifetime and
// gives it back on every path, also when an exception passes.

#include <QWidget>
#include <optional>

#include "widgets/progress_box.h"

// Sets a Boolean for the lifetime of the object and puts the old value back.
// The change handlers of the window do nothing while their flag is set, so
// the program can fill its controls without writing back to the model.
class TFlagGuard {
 public:
  explicit TFlagGuard(bool& flag) : fFlag(flag), fOld(flag) { fFlag = true; }
  ~TFlagGuard() { fFlag = fOld; }
  TFlagGuard(const TFlagGuard&) = delete;
  TFlagGuard& operator=(const TFlagGuard&) = delete;

 private:
  bool& fFlag;
  bool fOld;
};

// The hourglass for the lifetime of the object.
class TBusyCursor {
 public:
  TBusyCursor();
  ~TBusyCursor();
  TBusyCursor(const TBusyCursor&) = delete;
  TBusyCursor& operator=(const TBusyCursor&) = delete;
};

// Keeps a widget from repainting for the lifetime of the object.
class TUpdatesLock {
 public:
  explicit TUpdatesLock(QWidget* w) : fWidget(w), fOld(w && w->updatesEnabled()) {
    if (fWidget) fWidget->setUpdatesEnabled(false);
  }
  ~TUpdatesLock() {
    if (fWidget) fWidget->setUpdatesEnabled(fOld);
  }
  TUpdatesLock(const TUpdatesLock&) = delete;
  TUpdatesLock& operator=(const TUpdatesLock&) = delete;

 private:
  QWidget* fWidget;
  bool fOld;
};

// Closes the progress box when a command ends, however it ends.
class TProgressCloser {
 public:
  TProgressCloser() = default;
  ~TProgressCloser() { CloseProgressForm(); }
  TProgressCloser(const TProgressCloser&) = delete;
  TProgressCloser& operator=(const TProgressCloser&) = delete;
};

// What a tab change holds from the moment the page may be left until the new
// page is refreshed: the hourglass and the frozen page control.
struct TTabChangeGuard {
  std::optional<TBusyCursor> cursor;
  std::optional<TUpdatesLock> lock;
};
