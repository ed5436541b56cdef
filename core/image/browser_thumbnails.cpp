#include "core/image/browser_thumbnails.h"

#include <sys/stat.h>

#include <QFile>
#include <QMetaObject>
#include <algorithm>
#include <chrono>
#include <exception>

#include "core/base/parallel.h"
#include "core/image/exif_thumb.h"
#include "core/image/image_error.h"
#include "core/image/image_file.h"
#include "core/image/jpeg_codec.h"
#include "core/pixel/resample.h"

namespace {

// How long a worker waits for the user's work at a time before it looks
// whether it is to end.
constexpr int kForegroundWaitMs = 20;

// The picture shrunk so that its longer side is at most `side`.
TBitmap32 ShrunkTo(const TBitmap32& picture, int side) {
  const int longer = std::max(picture.Width(), picture.Height());
  if (picture.Empty() || longer <= side) return picture;
  const double k = double(side) / longer;
  return ResizeBitmap(picture, std::max(1, int(picture.Width() * k + 0.5)), std::max(1, int(picture.Height() * k + 0.5)),
                      TResamplerKind::rkLinear);
}

}  // namespace

TBitmap32 MakeBrowserThumbnail(const QString& fileName, int side) {
  if (side <= 0) return {};
  try {
    TBitmap32 picture;
    // The camera's own thumbnail costs only the file's head; it comes turned.
    if (LoadExifThumbnail(fileName, picture) && !picture.Empty()) return ShrunkTo(picture, side);
    // Otherwise the smallest decode still as large as the thumbnail: 1/8 for
    // photos, which libjpeg makes without the full inverse transform.
    const TImageFormat* format = FindImageFormat(fileName);
    int scale = 0;
    if (format && format->codec == TImageCodec::Jpeg) {
      QFile file;
      OpenImageFile(fileName, file);
      int w = 0, h = 0;
      if (ReadJPEGSize(file.read(256 * 1024), w, h))
        scale = JPEGScaleIndexFor(w, h, std::min(w, side), std::min(h, side));
    }
    LoadImageFile(fileName, picture, scale);
    TurnQuarters(picture, LoadExifQuarterTurns(fileName));
    return ShrunkTo(picture, side);
  } catch (const std::exception&) {
    return {};  // the browser shows its plain icon
  }
}

TThumbnailLoader::TStamp TThumbnailLoader::StampOf(const QString& fileName) {
  struct stat st;
  if (::stat(QFile::encodeName(fileName).constData(), &st) != 0) return {};
  auto ns = [](const timespec& t) { return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec; };
  return {int64_t(st.st_size), ns(st.st_mtim), ns(st.st_ctim)};
}

namespace {
// The file changed so lately that it may still be being written. A time
// ahead of the clock says nothing of that.
bool MayBeBeingWritten(const TThumbnailLoader::TStamp& stamp) {
  if (stamp.Size < 0) return false;
  const int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
  const int64_t age = now - std::max(stamp.ModifiedNs, stamp.ChangedNs);
  return age >= 0 && age < int64_t(TThumbnailLoader::kSettleMs) * 1000000;
}
}  // namespace

TThumbnailLoader::TThumbnailLoader(int side, int capacity, int threads, TMaker make)
    : fSide(side), fCapacity(std::max(1, capacity)), fMake(make ? std::move(make) : TMaker(MakeBrowserThumbnail)) {
  fSettleTimer.setInterval(kSettleCheckMs);
  QObject::connect(&fSettleTimer, &QTimer::timeout, &fGuiThread, [this] { CheckSettling(); });
  if (threads <= 0) threads = std::clamp(ParallelThreads() / 2, 1, 4);
  for (int i = 0; i < threads; ++i) fWorkers.emplace_back([this] { Work(); });
}

TThumbnailLoader::~TThumbnailLoader() {
  {
    std::lock_guard lock(fLock);
    fStop = true;
    fQueue.clear();
    fWanted.clear();
  }
  fWake.notify_all();
  for (std::thread& t : fWorkers) t.join();
}

QImage TThumbnailLoader::Thumbnail(const QString& fileName, bool* pending) {
  if (pending) *pending = false;
  // Asked at each paint: a file changed since its thumbnail was made shows
  // its old one only until the new one is there.
  const TStamp stamp = StampOf(fileName);
  std::lock_guard lock(fLock);
  QImage before;
  if (auto it = fIndex.find(fileName); it != fIndex.end()) {
    fCache.splice(fCache.begin(), fCache, it.value());  // used now
    if (it.value()->stamp == stamp) return it.value()->image;
    before = it.value()->image;
  }
  if (pending) *pending = true;
  Want(fileName, stamp);
  return before;
}

void TThumbnailLoader::Want(const QString& fileName, const TStamp& stamp) {
  // The request stands until its thumbnail is reported or the folder changes.
  fWanted.insert(fileName);
  // Being made from the file as it is now (or as it is being looked at now).
  if (std::any_of(fBusy.begin(), fBusy.end(),
                  [&](const TBusy& b) { return b.file == fileName && (!b.stamped || b.stamp == stamp); }))
    return;
  // Asked again: it moves to the front, as the one the user looks at now.
  if (auto q = std::find(fQueue.begin(), fQueue.end(), fileName); q != fQueue.end()) fQueue.erase(q);
  fQueue.push_front(fileName);
  if (int(fQueue.size()) > kMaxQueued) {
    // Out of sight: asked for again when it is painted again.
    const QString dropped = fQueue.back();
    fQueue.pop_back();
    if (std::none_of(fBusy.begin(), fBusy.end(), [&](const TBusy& b) { return b.file == dropped; }))
      fWanted.remove(dropped);
  }
  fWake.notify_one();
}

void TThumbnailLoader::CheckSettling() {
  QHash<QString, TStamp> settling;
  {
    std::lock_guard lock(fLock);
    settling = fSettling;
  }
  for (auto it = settling.begin(); it != settling.end(); ++it) {
    const TStamp now = StampOf(it.key());
    std::lock_guard lock(fLock);
    const auto was = fSettling.constFind(it.key());
    if (was == fSettling.cend() || !(*was == it.value())) continue;  // made again meanwhile, or cancelled
    if (!(now == it.value())) {
      fSettling.remove(it.key());
      Want(it.key(), now);
    } else if (!MayBeBeingWritten(now)) {
      fSettling.remove(it.key());
    }
  }
  std::lock_guard lock(fLock);
  if (fSettling.isEmpty()) fSettleTimer.stop();
}

void TThumbnailLoader::Cancel() {
  std::lock_guard lock(fLock);
  ++fGeneration;
  fQueue.clear();
  fWanted.clear();
  fSettling.clear();
}

int TThumbnailLoader::CachedCount() const {
  std::lock_guard lock(fLock);
  return int(fCache.size());
}

bool TThumbnailLoader::Idle() const {
  std::lock_guard lock(fLock);
  return fQueue.empty() && fBusy.empty();
}

bool TThumbnailLoader::Remember(const QString& fileName, const TStamp& stamp, const TStamp& now,
                                const QImage& image) {
  if (auto it = fIndex.find(fileName); it != fIndex.end()) {
    // A thumbnail of the file as it is now is kept. Any other is not kept
    // over one of the file as it is now, nor over one of a later change.
    // The file as it is now goes first so that, after the clock was set
    // back, a change whose time is the earlier one still replaces it.
    const TStamp& held = it.value()->stamp;
    if (!(stamp == now) && (held == now || stamp.ChangedNs < held.ChangedNs)) return false;
    fCache.erase(it.value());
    fIndex.erase(it);
  }
  fCache.push_front({fileName, stamp, image});
  fIndex.insert(fileName, fCache.begin());
  while (int(fCache.size()) > fCapacity) {
    fIndex.remove(fCache.back().file);
    fCache.pop_back();
  }
  return true;
}

void TThumbnailLoader::Work() {
  // One file per worker at a time; the pixel work of one thumbnail is small.
  const TParallelWorkerScope oneThread;
  const TParallelBackgroundScope background;
  std::unique_lock lock(fLock);
  for (;;) {
    fWake.wait(lock, [this] { return fStop || !fQueue.empty(); });
    if (fStop) return;
    // The user's drawing first: the next file waits while it runs. In short
    // waits, so that an end asked meanwhile is seen.
    lock.unlock();
    const bool free = WaitWhileForegroundWork(kForegroundWaitMs);
    lock.lock();
    if (!free || fStop || fQueue.empty()) continue;
    const QString file = fQueue.front();
    fQueue.pop_front();
    fBusy.push_back({file, {}, false, fGeneration});
    lock.unlock();
    // The file as it is before it is read: if it changes while it is read,
    // the next request sees another file and has it made again.
    const TStamp stamp = StampOf(file);
    lock.lock();
    for (TBusy& b : fBusy)
      if (b.file == file && !b.stamped) {
        b.stamp = stamp;
        b.stamped = true;
      }
    lock.unlock();
    QImage image;
    try {
      const TBitmap32 made = fMake(file, fSide);
      if (!made.Empty()) image = made.ToQImage();
    } catch (...) {
      // The browser shows its plain icon for it.
    }
    // Which state is the file's now, should another worker have made a
    // thumbnail of a later one meanwhile.
    const TStamp now = StampOf(file);
    lock.lock();
    const auto busy =
        std::find_if(fBusy.begin(), fBusy.end(), [&](const TBusy& b) { return b.file == file && b.stamp == stamp; });
    // Taken for the folder shown now, or asked for again since it changed.
    const bool standing = (busy != fBusy.end() && busy->generation == fGeneration) || fWanted.contains(file);
    if (busy != fBusy.end()) fBusy.erase(busy);
    bool answers = true;
    if (!Remember(file, stamp, now, image)) {
      // An earlier state of the file: what it showed stays, and so does the
      // request, for the make of the file as it is (queued or under way).
      // With none of those left, the request is answered by what is held.
      answers = std::none_of(fBusy.begin(), fBusy.end(), [&](const TBusy& b) { return b.file == file; }) &&
                std::find(fQueue.begin(), fQueue.end(), file) == fQueue.end();
    } else if (standing && !fStop) {
      // A cancelled request leaves the file alone: the folder shown now has
      // nothing to do with it.
      if (MayBeBeingWritten(stamp)) {
        fSettling.insert(file, stamp);
        QMetaObject::invokeMethod(
            &fGuiThread,
            [this] {
              if (!fSettleTimer.isActive()) fSettleTimer.start();
            },
            Qt::QueuedConnection);
      } else {
        fSettling.remove(file);
      }
    }
    // Reported on the GUI thread while it is wanted there: asked for, and
    // asked again if the folder changed meanwhile.
    if (answers && !fStop && fWanted.remove(file)) {
      const uint64_t generation = fGeneration;
      QMetaObject::invokeMethod(
          &fGuiThread,
          [this, file, generation] {
            bool current;
            {
              std::lock_guard guard(fLock);
              current = generation == fGeneration;
            }
            if (current && OnReady) OnReady(file);
          },
          Qt::QueuedConnection);
    }
  }
}
