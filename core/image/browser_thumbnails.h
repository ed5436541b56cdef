#pragma once
// Thumbnails of photo files for the file browser, made on worker threads so
// that a folder of large photos never holds up the window.

#include <QHash>
#include <QImage>
#include <QObject>
#include <QString>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <mutex>
#include <thread>
#include <vector>

#include "core/base/bitmap32.h"

// The thumbnail of a photo file, its longer side at most `side` pixels (a
// smaller picture is not enlarged), upright as its EXIF orientation says: the
// EXIF thumbnail when the file has a usable one, else the picture itself,
// decoded at 1/8 when it is a JPEG large enough for that. Empty when the file
// cannot be read; never throws.
TBitmap32 MakeBrowserThumbnail(const QString& fileName, int side);

// Makes thumbnails on its own worker threads and keeps the latest ones.
// Thumbnail() is called on the GUI thread while items are painted: it answers
// from the cache at once or queues the file, and OnReady(file) follows on the
// GUI thread when that thumbnail is made. Memory stays bounded: the cache keeps
// the `capacity` thumbnails used last and the queue the files asked for last
// (a folder scrolled through quickly drops what went out of sight).
class TThumbnailLoader {
 public:
  // threads 0: half the cores, at least one and at most four.
  TThumbnailLoader(int side, int capacity, int threads = 0);
  // Waits for the thumbnails being made to finish; nothing is reported after.
  ~TThumbnailLoader();
  TThumbnailLoader(const TThumbnailLoader&) = delete;
  TThumbnailLoader& operator=(const TThumbnailLoader&) = delete;

  // Called on the GUI thread for each thumbnail made after the last Cancel.
  std::function<void(const QString& fileName)> OnReady;

  // The thumbnail when it is made (a null image for a file that could not be
  // read); otherwise a null image, the file queued and `*pending` set.
  QImage Thumbnail(const QString& fileName, bool* pending = nullptr);
  // The folder changed: queued files are dropped and thumbnails still being
  // made are not reported. Made thumbnails stay in the cache.
  void Cancel();
  // Thumbnails held now.
  int CachedCount() const;

  int Side() const { return fSide; }
  static constexpr int kMaxQueued = 256;

 private:
  void Work();
  void Remember(const QString& fileName, const QImage& image);

  const int fSide;
  const int fCapacity;
  QObject fGuiThread;  // queued reports run in its thread; dropped when it goes
  mutable std::mutex fLock;
  std::condition_variable fWake;
  bool fStop = false;
  uint64_t fGeneration = 0;
  std::deque<QString> fQueue;  // newest at the front
  std::vector<QString> fBusy;  // being made now
  // The cache: most recently used first.
  struct TEntry {
    QString file;
    QImage image;
  };
  std::list<TEntry> fCache;
  QHash<QString, std::list<TEntry>::iterator> fIndex;
  std::vector<std::thread> fWorkers;
};
