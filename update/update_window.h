#pragma once
// The updater's controller on the GUI thread while a check runs (never shown):
// it decides whether a check is due, starts the worker and answers its
// notifications. It exists from StartAutoUpdate until the worker's last
// notification, or only until it finds that no check is due.

#include <memory>

#include "update/update_thread.h"

class TfrmAutoUpdate {
 public:
  // `forced`: started by the user's command.
  explicit TfrmAutoUpdate(bool forced = false);
  ~TfrmAutoUpdate();
  TfrmAutoUpdate(const TfrmAutoUpdate&) = delete;
  TfrmAutoUpdate& operator=(const TfrmAutoUpdate&) = delete;

  void DoTimelyCheck();
  void StartCheck();
  // The worker's notifications, on the GUI thread while the worker waits.
  void ThreadNotify(TMegaThread* sender, int data);
  // Whether a modal window of the program is open.
  static bool WMModalQuery();
  // Gives the object up: frmAutoUpdate becomes null at once, the object goes
  // away once control is back in the event loop.
  void FormClose();
  // Stops a running worker: no notification reaches this object any more,
  // the transfer breaks off and the worker is joined with a bounded wait.
  // Runs as the object goes away.
  void FormDestroy();

  TAutoUpdateThread* Worker() const { return fWorker.get(); }

 private:
  // Takes over what the worker prepared (it waits meanwhile).
  static void AdoptState(const TUpdateState& s);

  std::unique_ptr<TAutoUpdateThread> fWorker;
  bool fForced = false;
};

// Frees the objects given up by FormClose (the event loop does it otherwise).
void ReapClosedUpdateWindows();
