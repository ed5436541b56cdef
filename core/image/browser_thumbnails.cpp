#include "core/image/browser_thumbnails.h"

#include <QFile>
#include <QMetaObject>
#include <algorithm>
#include <exception>

#include "core/base/parallel.h"
#include "core/image/exif_thumb.h"
#include "core/image/image_file.h"
#include "core/image/jpeg_codec.h"
#include "core/pixel/resample.h"

namespace {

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
      QFile file(fileName);
      int w = 0, h = 0;
      if (file.open(QIODevice::ReadOnly) && ReadJPEGSize(file.read(256 * 1024), w, h))
        scale = JPEGScaleIndexFor(w, h, std::min(w, side), std::min(h, side));
    }
    LoadImageFile(fileName, picture, scale);
    TurnQuarters(picture, LoadExifQuarterTurns(fileName));
    return ShrunkTo(picture, side);
  } catch (const std::exception&) {
    return {};  // the browser shows its plain icon
  }
}

TThumbnailLoader::TThumbnailLoader(int side, int capacity, int threads)
    : fSide(side), fCapacity(std::max(1, capacity)) {
  if (threads <= 0) threads = std::clamp(ParallelThreads() / 2, 1, 4);
  for (int i = 0; i < threads; ++i) fWorkers.emplace_back([this] { Work(); });
}

TThumbnailLoader::~TThumbnailLoader() {
  {
    std::lock_guard lock(fLock);
    fStop = true;
    fQueue.clear();
  }
  fWake.notify_all();
  for (std::thread& t : fWorkers) t.join();
}

QImage TThumbnailLoader::Thumbnail(const QString& fileName, bool* pending) {
  if (pending) *pending = false;
  std::lock_guard lock(fLock);
  if (auto it = fIndex.find(fileName); it != fIndex.end()) {
    fCache.splice(fCache.begin(), fCache, it.value());  // used now
    return it.value()->image;
  }
  if (pending) *pending = true;
  if (std::find(fBusy.begin(), fBusy.end(), fileName) != fBusy.end()) return {};
  // Asked again: it moves to the front, as the one the user looks at now.
  if (auto q = std::find(fQueue.begin(), fQueue.end(), fileName); q != fQueue.end()) fQueue.erase(q);
  fQueue.push_front(fileName);
  if (int(fQueue.size()) > kMaxQueued) fQueue.pop_back();
  fWake.notify_one();
  return {};
}

void TThumbnailLoader::Cancel() {
  std::lock_guard lock(fLock);
  ++fGeneration;
  fQueue.clear();
}

int TThumbnailLoader::CachedCount() const {
  std::lock_guard lock(fLock);
  return int(fCache.size());
}

void TThumbnailLoader::Remember(const QString& fileName, const QImage& image) {
  if (auto it = fIndex.find(fileName); it != fIndex.end()) {
    fCache.erase(it.value());
    fIndex.erase(it);
  }
  fCache.push_front({fileName, image});
  fIndex.insert(fileName, fCache.begin());
  while (int(fCache.size()) > fCapacity) {
    fIndex.remove(fCache.back().file);
    fCache.pop_back();
  }
}

void TThumbnailLoader::Work() {
  // One file per worker at a time; the pixel work of one thumbnail is small.
  const TParallelWorkerScope oneThread;
  std::unique_lock lock(fLock);
  for (;;) {
    fWake.wait(lock, [this] { return fStop || !fQueue.empty(); });
    if (fStop) return;
    const QString file = fQueue.front();
    fQueue.pop_front();
    const uint64_t generation = fGeneration;
    fBusy.push_back(file);
    lock.unlock();
    const TBitmap32 made = MakeBrowserThumbnail(file, fSide);
    QImage image;
    if (!made.Empty()) image = made.ToQImage();
    lock.lock();
    fBusy.erase(std::find(fBusy.begin(), fBusy.end(), file));
    Remember(file, image);
    if (generation == fGeneration && !fStop) {
      // Reported on the GUI thread, unless the folder changed meanwhile.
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
