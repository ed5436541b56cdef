#pragma once
// Portraits read for the project ahead of adding them. What needs only the file
// runs on worker threads, several photos at once: each file is decoded once at
// full size and encoded as the JPEG the project stores, and a reduced copy
// shrunk from that decode serves the preview, the head search and the icons. Adding the results to the
// project, which is not thread-safe, stays with the caller (the GUI thread),
// in the order of the files.

#include <QByteArray>
#include <QSize>
#include <QString>
#include <QStringList>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "core/base/bitmap32.h"
#include "core/geometry/geometry.h"

class TalbProject;

// What a head search gives for a picture. The search belongs to the face layer;
// callers hand it in as a THeadFinder.
struct THeadFinding {
  bool found = false;
  TFloatRect rect{-1, -1, -1, -1};  // fractions of the picture, when found
  // A message for the user, shown when the photo is added (empty: none).
  QString error;
};
// Called on worker threads, several at once: it must be thread-safe.
using THeadFinder = std::function<THeadFinding(const TBitmap32& picture)>;

// One file as the workers leave it.
struct TImportedPhoto {
  QString FileName;
  // Why the file could not be read (the loader's text); empty when it was.
  QString Error;
  // The user's words for the Error: why the file was not added (empty when it
  // was read).
  QString Reason;
  QByteArray Jpeg;  // the photo as the project stores it, as the file holds it
  int Width = 0;    // the photo's full size, as stored (not turned)
  int Height = 0;
  // Quarter turns clockwise that stand the stored photo upright (its EXIF
  // orientation); the person keeps them, the stored bytes stay as they are.
  int AngleOfSrcFile = 0;
  TBitmap32 Reduced;  // the photo at reduced size, opaque, upright
  THeadFinding Head;
  // Round icons around the head found, or of the whole photo.
  TBitmap32 IconSmall;
  TBitmap32 IconLarge;

  bool Ok() const { return Error.isEmpty(); }
};

// The reduced copy is this many pixels on the photo's longer side (a smaller
// photo is kept whole): enough for a sharp preview, for the head search's
// working copy and for icons cut from the head area.
inline constexpr int kImportReducedSide = 800;

// The size of the reduced copy of a width x height photo (aspect kept, sides
// rounded, at least 1); empty for an empty photo.
QSize ImportReducedSize(int width, int height);

// Reads one photo file; `findHead` (may be empty: no search) runs on the
// reduced copy, turned upright. Never throws: a file that cannot be read,
// decoded or encoded, and a JPEG whose data ends early (the rest of the picture
// would be grey), comes back with Error and Reason set and nothing else.
TImportedPhoto ReadPhotoForImport(const QString& fileName, const THeadFinder& findHead);

// Adds a photo read by ReadPhotoForImport to the project as a person of
// `level`: one caption line, the file name without folder and extension; the
// level's default frame; the turns of its EXIF orientation; the head area when
// one was found; the icons. No crop: the portrait is framed from its head
// (PersonDefaultCrop) until the user frames it by hand. The index of the new
// person, or -1 (the project's LastError set) when there is no photo.
int AddImportedPhoto(TalbProject& project, const TImportedPhoto& photo, int level);

// Reads a list of files on worker threads and hands the results out in the
// order of the list. Workers read at most `lookahead` files past the last one
// taken, which bounds the memory the finished files hold while the caller is
// busy (a dialog may be open for one of them).
class TPhotoImportQueue {
 public:
  // threads 0: one per core; lookahead 0: twice the threads. The workers start
  // at once.
  TPhotoImportQueue(QStringList files, THeadFinder findHead, int threads = 0, int lookahead = 0);
  // Stops the workers after the files they are reading.
  ~TPhotoImportQueue();
  TPhotoImportQueue(const TPhotoImportQueue&) = delete;
  TPhotoImportQueue& operator=(const TPhotoImportQueue&) = delete;

  int Count() const { return static_cast<int>(fFiles.size()); }
  int Threads() const { return static_cast<int>(fWorkers.size()); }

  // Waits until file i is read and gives it out (each index once; callers take
  // them in order). While it waits, `whileWaiting` runs about every `pollMs`
  // milliseconds on the calling thread, so a window can keep painting.
  TImportedPhoto Take(int i, const std::function<void()>& whileWaiting = {}, int pollMs = 25);

 private:
  void Work();

  const QStringList fFiles;
  const THeadFinder fFindHead;
  int fLookahead = 1;
  std::mutex fLock;
  std::condition_variable fCanStart;  // workers wait here for room ahead
  std::condition_variable fFinished;  // Take waits here for a result
  int fNext = 0;     // the next file a worker starts
  int fTaken = 0;    // files before this one were taken
  bool fStop = false;
  std::vector<std::optional<TImportedPhoto>> fResults;
  std::vector<std::thread> fWorkers;
};
