// The worker's notifications: handled on the GUI thread while the worker
// waits, and never delivered to a receiver that has gone.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <atomic>
#include <memory>
#include <vector>

#include "tests/update/update_test_util.h"
#include "update/mega_thread.h"

namespace {

// A worker that sends a script of codes and records what happened around them.
class TScriptThread : public TMegaThread {
 public:
  std::vector<int> codes;
  std::vector<int> seenByWorker;  // a shared value, read after each Notify
  int* shared = nullptr;
  std::atomic<bool> finishedNotifying{false};

 protected:
  void run() override {
    for (const int c : codes) {
      Notify(c);
      if (shared) seenByWorker.push_back(*shared);
    }
    finishedNotifying = true;
  }
};

TEST(MegaThread, HandlerRunsOnTheGuiThreadWhileTheWorkerWaits) {
  TScriptThread t;
  int shared = 0;
  t.shared = &shared;
  t.codes = {1, 2, 3};
  std::vector<int> handled;
  bool onGuiThread = true;
  t.SetOnNotify([&](TMegaThread* sender, int data) {
    EXPECT_EQ(sender, &t);
    onGuiThread = onGuiThread && QThread::currentThread() == QCoreApplication::instance()->thread();
    handled.push_back(data);
    // Written by the GUI, read by the worker right after Notify returns.
    shared = data * 10;
  });
  t.start();
  ASSERT_TRUE(updtest::PumpUntil([&] { return t.isFinished(); }));
  EXPECT_TRUE(onGuiThread);
  EXPECT_EQ(handled, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(t.seenByWorker, (std::vector<int>{10, 20, 30}));
}

TEST(MegaThread, DetachReleasesAWaitingWorkerAndNothingIsDeliveredAfterIt) {
  TScriptThread t;
  t.codes = {7, 8};
  int calls = 0;
  t.SetOnNotify([&](TMegaThread*, int) { ++calls; });
  t.start();
  // The worker's first call waits for the event loop, which does not run yet.
  QThread::msleep(50);
  EXPECT_FALSE(t.isFinished());
  t.Detach();
  // Without any event processing the worker goes on and ends.
  ASSERT_TRUE(t.wait(5000));
  EXPECT_TRUE(t.finishedNotifying);
  // The call posted before the detach arrives now and finds no receiver.
  QCoreApplication::processEvents();
  EXPECT_EQ(calls, 0);
}

TEST(MegaThread, AHandlerThatDetachesStillFinishesBeforeTheWorkerGoesOn) {
  TScriptThread t;
  int shared = 0;
  t.shared = &shared;
  t.codes = {1, 2};
  std::vector<int> handled;
  t.SetOnNotify([&](TMegaThread* sender, int data) {
    handled.push_back(data);
    sender->Detach();
    // The worker must still be waiting: what the handler writes now is what
    // it sees after Notify.
    QThread::msleep(30);
    shared = 42;
  });
  t.start();
  ASSERT_TRUE(updtest::PumpUntil([&] { return t.isFinished(); }));
  EXPECT_EQ(handled, (std::vector<int>{1}));
  EXPECT_EQ(t.seenByWorker, (std::vector<int>{42, 42}));
}

TEST(MegaThread, TerminateWakesASleepingWorker) {
  class TSleeper : public TMegaThread {
   protected:
    void run() override { SleepUnlessTerminated(60000); }
  } t;
  t.start();
  QThread::msleep(20);
  QElapsedTimer timer;
  timer.start();
  t.Terminate();
  ASSERT_TRUE(t.wait(5000));
  EXPECT_LT(timer.elapsed(), 2000);
  EXPECT_TRUE(t.Terminated());
}

}  // namespace
