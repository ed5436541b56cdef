#pragma once
// Makes the persons' pending icons in the background: a project opened with
// its icons left pending shows at once, and the icons follow. One person at a
// time is handed to every core the user's own work leaves free (the icons are
// background work for the worker pool); the finished icons are given to the
// persons on the thread that owns this object, in list order, never waiting
// for the workers there.
//
// The workers never touch a person: they work on copies of what the icons are
// made from (TPersonIconSource), so persons, and the whole project, may be
// changed or deleted meanwhile. Icons are given only to a person that still
// has the photo they were made from and still waits for them.

#include <QObject>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

class TalbPersonList;

class TPersonIconFiller : public QObject {
 public:
  // `persons` gives the list the icons go to (null when there is none); it is
  // asked anew whenever icons are ready, so a list that went away is never
  // touched.
  using TListGetter = std::function<TalbPersonList*()>;
  explicit TPersonIconFiller(TListGetter persons, QObject* parent = nullptr);
  // Cancels the run and waits for the workers to leave the person they are on.
  ~TPersonIconFiller() override;
  TPersonIconFiller(const TPersonIconFiller&) = delete;
  TPersonIconFiller& operator=(const TPersonIconFiller&) = delete;

  // Starts making the pending icons of the list's persons; a run still going
  // is cancelled first. Nothing pending: nothing starts.
  void Start();
  // Ends the run at once: no more icons are made or given. The workers drop
  // the person they are on when they are done with it.
  void Cancel();
  // A run has icons still to give.
  bool Running() const { return fRun != nullptr; }
  // Gives the icons made so far, in list order. Runs on its own as icons come
  // in; a caller that needs them now may call it too.
  void ApplyReady();

  // Called for each person of the run still in the list once its icons are
  // ready (given by the run, or made meanwhile by someone who needed them),
  // with its index in the list; and once when the run has given all its icons.
  std::function<void(int index)> OnIconsApplied;
  std::function<void()> OnFinished;

 private:
  struct TRun;
  struct TWorker {
    std::thread Thread;
    std::shared_ptr<std::atomic<bool>> Done;
  };
  void JoinFinished(bool all);

  TListGetter fPersons;
  std::shared_ptr<TRun> fRun;
  size_t fNext = 0;  // the next icons to give, in run order
  std::vector<TWorker> fWorkers;
};
