#include "update/mega_thread.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMetaObject>
#include <algorithm>

#include "update/mega_logger.h"

TMegaThread::TMegaThread(QObject* parent) : QThread(parent), fChannel(std::make_shared<TChannel>()) {}

TMegaThread::~TMegaThread() { Detach(); }

void TMegaThread::SetOnNotify(TMegaThreadNotify handler) {
  QMutexLocker lock(&fChannel->lock);
  fChannel->handler = std::move(handler);
}

void TMegaThread::Detach() {
  QMutexLocker lock(&fChannel->lock);
  fChannel->detached = true;
  fChannel->handler = nullptr;
  fChannel->changed.wakeAll();
}

bool TMegaThread::Detached() const {
  QMutexLocker lock(&fChannel->lock);
  return fChannel->detached;
}

void TMegaThread::Terminate() {
  fStop.store(true);
  QMutexLocker lock(&fSleepLock);
  fWake.wakeAll();
}

bool TMegaThread::RunOnGuiThread(const std::function<void()>& call) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return false;
  const std::shared_ptr<TChannel> channel = fChannel;
  if (QThread::currentThread() == app->thread()) {
    // Already on the GUI thread (nothing to wait for).
    {
      QMutexLocker lock(&channel->lock);
      if (channel->detached) return false;
    }
    call();
    return true;
  }
  QMutexLocker lock(&channel->lock);
  if (channel->detached) return false;
  const quint64 ticket = ++channel->posted;
  bool ran = false;
  // The call runs on the GUI thread while this thread waits below, so it may
  // use `call` and `ran` by reference. Once a call has begun, this thread waits
  // for its end even when the GUI side detaches meanwhile; a call that arrives
  // after the worker stopped waiting finds the channel detached and does
  // nothing.
  QMetaObject::invokeMethod(
      app,
      [channel, ticket, &call, &ran] {
        QMutexLocker guiLock(&channel->lock);
        if (!channel->detached) {
          channel->running = ticket;
          guiLock.unlock();
          try {
            call();
          } catch (...) {
            // Nothing may leave into the event loop.
          }
          guiLock.relock();
          ran = true;
          channel->running = 0;
        }
        channel->done = std::max(channel->done, ticket);
        channel->changed.wakeAll();
      },
      Qt::QueuedConnection);
  while (channel->done < ticket && !(channel->detached && channel->running != ticket))
    channel->changed.wait(&channel->lock);
  return ran;
}

void TMegaThread::Notify(int data) {
  FData = data;
  {
    QMutexLocker lock(&fChannel->lock);
    if (fChannel->detached || !fChannel->handler) return;
  }
  RunOnGuiThread([this] { DoNotify(); });
}

void TMegaThread::DoNotify() {
  // Read the handler on the GUI thread: it may have been removed meanwhile.
  TMegaThreadNotify h;
  {
    QMutexLocker lock(&fChannel->lock);
    h = fChannel->handler;
  }
  if (h) h(this, FData);
}

void TMegaThread::SleepUnlessTerminated(int ms) {
  QDeadlineTimer deadline(ms);
  QMutexLocker lock(&fSleepLock);
  while (!fStop.load() && !deadline.hasExpired()) fWake.wait(&fSleepLock, deadline);
}

void TMegaThread::Log(const QString& text) const {
  if (Logger) Logger->LogAddString(text);
}
