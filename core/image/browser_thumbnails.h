#pragma once
// Thumbnails of photo files for the file browser, made on worker threads so
// that a folder of large photos never holds up the window.

#include <QHash>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>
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
// GUI thread when that thumbnail is made. A thumbnail belongs to the file as
// it was when it was made (its size and times): a file replaced, or still
// being copied when it was first seen, is made again when asked for next.
// Thumbnails of one file made at once finish in any order: one made from an
// earlier state of the file never replaces one of a later state.
// A file read within seconds of its last change may still be being written,
// and nothing need ask for it again (a copy writing in place changes nothing
// the browser's list shows): the loader looks at it again now and then and
// makes and reports it again once it changed.
// Memory stays bounded: the cache keeps the `capacity` thumbnails used last
// and the queue the files asked for last (a folder scrolled through quickly
// drops what went out of sight).
//
// The workers are background work: they take no file while the user's work
// runs on the worker pool, a file they make is made on their own thread (a
// worker pool call made there runs inline), and is marked as background for
// the pool besides.
class TThumbnailLoader {
 public:
  // Makes one thumbnail; tests give their own to hold a worker where they need.
  using TMaker = std::function<TBitmap32(const QString& fileName, int side)>;
  // threads 0: half the cores, at least one and at most four. No maker:
  // MakeBrowserThumbnail.
  TThumbnailLoader(int side, int capacity, int threads = 0, TMaker make = {});
  // Waits for the thumbnails being made to finish; nothing is reported after.
  ~TThumbnailLoader();
  TThumbnailLoader(const TThumbnailLoader&) = delete;
  TThumbnailLoader& operator=(const TThumbnailLoader&) = delete;

  // Called on the GUI thread for each thumbnail made for a request that still
  // stands: asked for by Thumbnail() and not cancelled since.
  std::function<void(const QString& fileName)> OnReady;

  // The thumbnail when it is made for the file as it is now (a null image for
  // a file that could not be read). Otherwise the file is queued, `*pending`
  // set, and the answer is the thumbnail of what the file was before, or a
  // null image when it has none.
  QImage Thumbnail(const QString& fileName, bool* pending = nullptr);
  // The folder changed: queued files are dropped and thumbnails still being
  // made are not reported unless asked for again, nor are files that may
  // still be being written looked at again. Made thumbnails stay in the
  // cache.
  void Cancel();
  // Thumbnails held now.
  int CachedCount() const;
  // No file queued or being made.
  bool Idle() const;

  int Side() const { return fSide; }
  static constexpr int kMaxQueued = 256;

  // What a thumbnail was made from: a file whose size, modification or status
  // change time differs is another picture. The change time catches a photo
  // moved or copied over another with its own old modification time kept.
  struct TStamp {
    int64_t Size = -1;  // -1: no such file
    int64_t ModifiedNs = 0, ChangedNs = 0;
    bool operator==(const TStamp&) const = default;
  };
  static TStamp StampOf(const QString& fileName);

  // A file changed less than this before it was read may still be being
  // written; it is looked at again every kSettleCheckMs meanwhile.
  static constexpr int kSettleMs = 5000, kSettleCheckMs = 1000;

 private:
  void Work();
  // Keeps the thumbnail made from `stamp` unless the one held is of a later
  // state of the file, `now` being the file as it is now; false when it is
  // not kept.
  bool Remember(const QString& fileName, const TStamp& stamp, const TStamp& now, const QImage& image);
  // Under fLock: the file is made again, and reported, as if asked for.
  void Want(const QString& fileName, const TStamp& stamp);
  // On the GUI thread: the settling files that changed are made again.
  void CheckSettling();

  const int fSide;
  const int fCapacity;
  const TMaker fMake;
  QObject fGuiThread;  // queued reports run in its thread; dropped when it goes
  QTimer fSettleTimer;  // runs CheckSettling while files are settling
  mutable std::mutex fLock;
  std::condition_variable fWake;
  bool fStop = false;
  uint64_t fGeneration = 0;
  std::deque<QString> fQueue;  // newest at the front
  struct TBusy {
    QString file;
    TStamp stamp;
    bool stamped;  // the stamp is read (at once after the file is taken)
    uint64_t generation;  // the folder it was taken for
  };
  std::vector<TBusy> fBusy;  // being made now
  // Files asked for and not yet reported: each is queued or being made.
  QSet<QString> fWanted;
  // Files made from what may not be their last bytes, with what they were
  // made from.
  QHash<QString, TStamp> fSettling;
  // The cache: most recently used first.
  struct TEntry {
    QString file;
    TStamp stamp;
    QImage image;
  };
  std::list<TEntry> fCache;
  QHash<QString, std::list<TEntry>::iterator> fIndex;
  std::vector<std::thread> fWorkers;
};
