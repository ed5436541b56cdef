#pragma once
// A worker thread that reports integer codes to the GUI thread. Notify runs the
// GUI-side handler on the GUI thread and blocks the worker until it has
// returned, so the handler may read and write what the worker prepared. Only a
// live receiver is ever called: the GUI side detaches the handler before it
// goes away, which also releases a worker that is waiting for it.

#include <QMutex>
#include <QThread>
#include <QWaitCondition>
#include <atomic>
#include <functional>
#include <memory>

class TMegaLogger;
class TMegaThread;

using TMegaThreadNotify = std::function<void(TMegaThread* sender, int data)>;

class TMegaThread : public QThread {
  Q_OBJECT
 public:
  explicit TMegaThread(QObject* parent = nullptr);
  ~TMegaThread() override;

  // The GUI-side handler; set before the thread starts, removed by Detach.
  void SetOnNotify(TMegaThreadNotify handler);
  // GUI thread: no handler is called any more, and a worker waiting in Notify
  // or RunOnGuiThread goes on at once.
  void Detach();
  bool Detached() const;

  // Asks the worker to stop: Terminated() turns true and a transfer watching
  // StopFlag() breaks off.
  void Terminate();
  bool Terminated() const { return fStop.load(); }
  const std::atomic<bool>* StopFlag() const { return &fStop; }

  // The log the worker writes to (shared, so it outlives the thread's owner).
  std::shared_ptr<TMegaLogger> Logger;

 protected:
  // Worker thread: stores the code and, while a handler is attached, runs
  // DoNotify on the GUI thread and waits until it returns.
  void Notify(int data);
  // GUI thread: calls the handler with this thread and FData.
  void DoNotify();
  // Worker thread: runs `call` on the GUI thread and waits for it. False when
  // the GUI side has detached (then `call` does not run).
  bool RunOnGuiThread(const std::function<void()>& call);
  // Sleeps `ms` milliseconds or until Terminate, whichever comes first.
  void SleepUnlessTerminated(int ms);
  // Appends a line to the log, when there is one.
  void Log(const QString& text) const;

  int FData = 0;

 private:
  // What the worker and the GUI share while a call is on its way; held by
  // every posted call, so a call that arrives late finds it still there.
  struct TChannel {
    QMutex lock;
    QWaitCondition changed;
    bool detached = false;
    quint64 posted = 0;  // calls posted so far
    quint64 done = 0;    // calls finished (run or dropped)
    quint64 running = 0; // the call running on the GUI thread now, if any
    TMegaThreadNotify handler;
  };

  std::shared_ptr<TChannel> fChannel;
  std::atomic<bool> fStop{false};
  QMutex fSleepLock;
  QWaitCondition fWake;
};
