#include "core/document/person_icon_filler.h"

#include <QTimer>
#include <atomic>
#include <mutex>
#include <system_error>

#include "core/base/parallel.h"
#include "core/document/person.h"

namespace {
// How long icons wait when they arrive while this thread is busy with
// parallel drawing (an event loop run from inside it).
constexpr int kRetryMs = 20;
}  // namespace

struct TPersonIconFiller::TRun {
  std::vector<TPersonIconSource> Sources;  // in list order
  std::vector<int> Indexes;                // each person's index when the run began
  std::mutex Lock;
  std::vector<TPersonIcons> Icons;  // under Lock
  std::vector<char> Ready;          // under Lock
  std::atomic<bool> Cancelled{false};
  std::atomic<bool> Posted{false};  // an ApplyReady is on its way
};

TPersonIconFiller::TPersonIconFiller(TListGetter persons, QObject* parent)
    : QObject(parent), fPersons(std::move(persons)) {}

TPersonIconFiller::~TPersonIconFiller() {
  Cancel();
  JoinFinished(true);
}

void TPersonIconFiller::JoinFinished(bool all) {
  for (auto it = fWorkers.begin(); it != fWorkers.end();) {
    if (all || it->Done->load()) {
      if (it->Thread.joinable()) it->Thread.join();
      it = fWorkers.erase(it);
    } else {
      ++it;
    }
  }
}

void TPersonIconFiller::Cancel() {
  if (fRun) fRun->Cancelled.store(true);
  fRun.reset();
  fNext = 0;
  JoinFinished(false);
}

void TPersonIconFiller::Start() {
  Cancel();
  TalbPersonList* list = fPersons ? fPersons() : nullptr;
  if (!list) return;
  auto run = std::make_shared<TRun>();
  for (int i = 0; i < list->Count(); ++i) {
    const TalbPerson* p = list->Get(i);
    if (!p->IconsPending()) continue;
    run->Sources.push_back(p->IconSource());
    run->Indexes.push_back(i);
  }
  if (run->Sources.empty()) return;
  run->Icons.resize(run->Sources.size());
  run->Ready.assign(run->Sources.size(), 0);
  fRun = run;
  fNext = 0;

  auto done = std::make_shared<std::atomic<bool>>(false);
  TWorker worker;
  worker.Done = done;
  try {
    worker.Thread = std::thread([this, run, done]() mutable {
      // Nobody waits on these icons: the helpers leave them between two
      // persons for whatever the user starts meanwhile.
      const TParallelBackgroundScope background;
      try {
        ParallelFor(static_cast<int>(run->Sources.size()), 1, [&](int b, int e) {
          for (int i = b; i < e; ++i) {
            if (run->Cancelled.load()) return;
            TPersonIcons icons = TalbPerson::MakeIcons(run->Sources[static_cast<size_t>(i)]);
            {
              std::lock_guard g(run->Lock);
              run->Icons[static_cast<size_t>(i)] = std::move(icons);
              run->Ready[static_cast<size_t>(i)] = 1;
            }
            if (!run->Cancelled.load() && !run->Posted.exchange(true)) {
              std::weak_ptr<TRun> posted = run;
              QMetaObject::invokeMethod(
                  this,
                  [this, posted] {
                    if (auto r = posted.lock(); r && r == fRun) ApplyReady();
                  },
                  Qt::QueuedConnection);
            }
          }
        });
      } catch (...) {
        // Icons that cannot be made stay pending: whoever needs one makes it.
      }
      // The photos' bytes go as soon as the work is over.
      run.reset();
      done->store(true);
    });
  } catch (const std::system_error&) {
    // No thread to be had: the icons stay pending and are made when needed.
    fRun.reset();
    return;
  }
  fWorkers.push_back(std::move(worker));
}

void TPersonIconFiller::ApplyReady() {
  const std::shared_ptr<TRun> run = fRun;
  if (!run) return;
  // Persons may be being drawn on other threads by a parallel call that this
  // thread is part of; the icons then wait a moment.
  if (InsideParallelFor()) {
    std::weak_ptr<TRun> later = run;
    QTimer::singleShot(kRetryMs, this, [this, later] {
      if (auto r = later.lock(); r && r == fRun) ApplyReady();
    });
    return;
  }
  run->Posted.store(false);
  TalbPersonList* list = fPersons ? fPersons() : nullptr;
  while (fNext < run->Sources.size()) {
    TPersonIcons icons;
    {
      std::lock_guard g(run->Lock);
      if (!run->Ready[fNext]) break;
      icons = std::move(run->Icons[fNext]);
      run->Ready[fNext] = 0;
    }
    const size_t k = fNext++;
    if (!list) continue;
    const TPersonIconSource& source = run->Sources[k];
    // The person where it was, else wherever it went; the source holds the
    // photo's bytes, so no other photo can have their address.
    int at = run->Indexes[k];
    auto holds = [&](int i) {
      const TalbPerson* p = list->Get(i);
      return p && p->JPEGBuf.constData() == source.Jpeg.constData();
    };
    if (!holds(at)) {
      at = -1;
      for (int i = 0; i < list->Count() && at < 0; ++i)
        if (holds(i)) at = i;
    }
    if (at < 0) continue;  // deleted, or given another photo (with its icons)
    // Icons made meanwhile by someone who needed them at once are kept; the
    // handler shows the person's icons either way. This runs from the event
    // loop: nothing may be thrown out of it, and icons that cannot be shown
    // leave the old ones.
    try {
      list->Get(at)->AdoptIcons(source, std::move(icons));
      if (OnIconsApplied) OnIconsApplied(at);
    } catch (...) {
    }
    if (fRun != run) return;  // the handler ended the run
  }
  if (fNext >= run->Sources.size()) {
    fRun.reset();
    fNext = 0;
    JoinFinished(false);
    if (OnFinished) OnFinished();
  }
}
