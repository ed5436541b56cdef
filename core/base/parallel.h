#pragma once
// Splits independent rows (or items) over the cores the program may use. The
// work is cut into pieces of `minChunk` items, [k * minChunk, (k + 1) *
// minChunk), and the pieces are handed out one at a time to whichever thread
// is free, so a slow core holds up only its own piece. What a piece covers
// depends only on `count` and `minChunk`, never on timing, so results that
// each piece writes to its own place do not depend on the number of threads.
//
// The helper threads are started once, on the first call that needs them, and
// kept for the life of the program: a call only wakes them. A call made from
// inside a piece (nested work) hands its own pieces to the same threads; the
// calling thread always works on its own call too, so a call ends even when
// every helper is busy elsewhere.
//
// The user's work comes first: a call made for work the user does not wait on
// (icons after an open, thumbnails) is a background call (see
// TParallelBackgroundScope). A helper takes a piece of a waiting foreground
// call before any background piece, and a helper on a background call goes
// over to a foreground one between two pieces, so a drawing started while
// background work runs still gets every core.

#include <functional>

// Calls body(begin, end) for ranges covering [0, count) once each. Runs inline
// (body(0, count) once) when the work is small (count < 2 * minChunk), when
// only one core is available or inside a TParallelWorkerScope.
//
// An exception thrown by a piece stops the handing out of further pieces; it
// is rethrown on the calling thread once every piece already started has
// ended (the first one thrown when several pieces throw). Helper threads that
// cannot be started (no memory for their stacks) are simply not there: the
// work then runs on fewer threads, at worst all on the calling one.
void ParallelFor(int count, int minChunk, const std::function<void(int begin, int end)>& body);

// True while the calling thread is inside a ParallelFor call (its own or a
// helper's piece): code run from an event loop entered there (a progress box
// keeping the window painted) can see that other threads may be drawing the
// same objects right now, and wait.
bool InsideParallelFor();

// The number of threads ParallelFor can use at most (the calling thread and
// its helpers): the cores the program was allowed to run on when it first
// asked (its CPU affinity, as `taskset` sets it), not all the machine has.
int ParallelThreads();

// While one of these lives on a thread, ParallelFor calls made on that thread
// run inline (body(0, count) once): a thread that is already one of several
// workers, each busy with a whole item, only crowds the cores by splitting its
// work again. Scopes nest.
class TParallelWorkerScope {
 public:
  TParallelWorkerScope();
  ~TParallelWorkerScope();
  TParallelWorkerScope(const TParallelWorkerScope&) = delete;
  TParallelWorkerScope& operator=(const TParallelWorkerScope&) = delete;

 private:
  bool fOld;
};

// While one of these lives on a thread, ParallelFor calls made on that thread
// are background calls, and so are the calls nested in their pieces, on
// whatever thread those run. The calling thread still works on its own call;
// only the helpers put the user's work first. Scopes nest.
class TParallelBackgroundScope {
 public:
  TParallelBackgroundScope();
  ~TParallelBackgroundScope();
  TParallelBackgroundScope(const TParallelBackgroundScope&) = delete;
  TParallelBackgroundScope& operator=(const TParallelBackgroundScope&) = delete;

 private:
  bool fOld;
};

// Waits until no foreground ParallelFor call is running on the helpers, at
// most `timeoutMs`; true when none runs then. Background work on threads of
// its own (the file browser's thumbnails) asks between two items, so the
// user's work gets those cores too, as it gets the helpers.
bool WaitWhileForegroundWork(int timeoutMs);

#include <memory>
#include <thread>

namespace parallel_detail {

// The cores the calling thread may run on now (its CPU affinity); the
// machine's count when the system does not say.
int AvailableCores();

// The threads behind ParallelFor: helpers that wait for pieces of work and
// take the newest foreground call's pieces first (nested work ends before its
// caller's next piece is handed out), then the newest background call's.
// ParallelFor keeps one for the program; tests make their own to see how it
// copes with helpers that cannot be started.
class TWorkerPool {
 public:
  // Starts a thread running the given function; the default is std::thread.
  // An exception it throws leaves that helper out.
  using TStarter = std::function<std::thread(std::function<void()>)>;
  explicit TWorkerPool(int helpers, const TStarter& start = {});
  // Wakes the helpers to end and joins them.
  ~TWorkerPool();
  TWorkerPool(const TWorkerPool&) = delete;
  TWorkerPool& operator=(const TWorkerPool&) = delete;

  // The helpers that were started.
  int Helpers() const;
  // body(b, e) for the pieces [k * chunk, min(count, (k + 1) * chunk)), on the
  // calling thread and the free helpers; errors as ParallelFor. A background
  // call's helpers leave it between pieces for any foreground call waiting.
  void Run(int count, int chunk, const std::function<void(int, int)>& body, bool background = false);

 private:
  struct TImpl;
  std::unique_ptr<TImpl> fImpl;
};

}  // namespace parallel_detail
