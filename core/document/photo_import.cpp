#include "core/document/photo_import.h"

#include <algorithm>
#include <cerrno>
#include <exception>
#include <new>
#include <thread>

#include "core/base/numeric.h"
#include "core/base/parallel.h"
#include "core/base/paths.h"
#include "core/base/sysreason.h"
#include "core/document/icons.h"
#include "core/document/project.h"
#include "core/image/exif_thumb.h"
#include "core/image/image_file.h"
#include "core/image/jpeg_codec.h"
#include "core/pixel/resample.h"
#include "core/settings/appconsts.h"

QSize ImportReducedSize(int width, int height) {
  if (width <= 0 || height <= 0) return {};
  const int longer = std::max(width, height);
  if (longer <= kImportReducedSide) return {width, height};
  const double k = double(kImportReducedSide) / longer;
  return {std::max(1, Round(width * k)), std::max(1, Round(height * k))};
}

namespace {

// A JPEG file (or a name without extension, which the loader takes for one).
bool IsJpegFile(const QString& fileName) {
  if (ImageFileExt(fileName).isEmpty()) return true;
  const TImageFormat* format = FindImageFormat(fileName);
  return format && format->codec == TImageCodec::Jpeg;
}

void ReadPhoto(TImportedPhoto& r, const THeadFinder& findHead) {
  // The one decode at full size; what is wanted smaller is shrunk from it,
  // which costs less than a second, scaled decode of a dense JPEG. The stored
  // JPEG takes about as long as the decode, so it is encoded on a thread of
  // its own: of a JPEG file band by band while the decode goes on, of other
  // files once they are decoded. Meanwhile the reduced copy, the head search
  // and the icons are made; all of them only read the full picture.
  TBitmap32 full;
  QByteArray jpeg;
  std::thread encoder;
  std::exception_ptr encodeError;
  // A picture whose lower part libjpeg would fill with grey is not a portrait.
  if (IsJpegFile(r.FileName)) {
    DecodeAndEncodeJPEG(full, ReadImageFileBytes(r.FileName), jpeg, kPhotoQuality, kPhotoDpi, TJpegCutShort::Refuse);
  } else {
    LoadImageFile(r.FileName, full, 0, TJpegCutShort::Refuse);
    if (!full.Empty())
      encoder = std::thread([&] {
        try {
          EncodeJPEGStream(full, jpeg, kPhotoQuality, kPhotoDpi);
        } catch (...) {
          encodeError = std::current_exception();
        }
      });
  }
  std::exception_ptr error;
  try {
    const QSize reduced = ImportReducedSize(full.Width(), full.Height());
    if (reduced.isEmpty()) throw EImageError(QStringLiteral("В файле \"%1\" нет изображения").arg(r.FileName));
    r.Width = full.Width();
    r.Height = full.Height();
    r.Reduced = reduced == QSize(full.Width(), full.Height())
                    ? full
                    : ResizeBitmap(full, reduced.width(), reduced.height(), TResamplerKind::rkLinear);
    if (r.Reduced.Empty()) throw EImageError(MsgImageNotRead.arg(r.FileName, SystemReasonText(ENOMEM)));
    // The stored JPEG has no alpha: the copy shows what it will show.
    for (int y = 0; y < r.Reduced.Height(); ++y) {
      TColor32* row = r.Reduced.ScanLine(y);
      for (int x = 0; x < r.Reduced.Width(); ++x) row[x] |= 0xFF000000u;
    }
    // Everything the program shows of the photo is turned upright; so is what
    // the head search and the icons see. The stored JPEG stays as the file lies.
    r.AngleOfSrcFile = LoadExifQuarterTurns(r.FileName);
    TurnQuarters(r.Reduced, r.AngleOfSrcFile);
    if (findHead) r.Head = findHead(r.Reduced);
    const TFloatRect head = r.Head.found ? r.Head.rect : TFloatRect{-1, -1, -1, -1};
    MakeRoundIcon(r.Reduced, r.IconSmall, IconSmallSize, head);
    MakeRoundIcon(r.Reduced, r.IconLarge, IconLargeSize, head);
  } catch (...) {
    error = std::current_exception();
  }
  if (encoder.joinable()) encoder.join();
  if (error) std::rethrow_exception(error);
  if (encodeError) std::rethrow_exception(encodeError);
  r.Jpeg = std::move(jpeg);
}

}  // namespace

TImportedPhoto ReadPhotoForImport(const QString& fileName, const THeadFinder& findHead) {
  TImportedPhoto r;
  r.FileName = fileName;
  QString error;
  QString reason = QStringLiteral("файл не читается или повреждён");
  try {
    ReadPhoto(r, findHead);
    return r;
  } catch (const std::bad_alloc&) {
    error = MsgImageNotRead.arg(fileName, SystemReasonText(ENOMEM));
    reason = QStringLiteral("не хватает памяти");
  } catch (const EJpegCutShort& e) {
    error = QString::fromUtf8(e.what());
    reason = kJpegCutShortText;
  } catch (const std::exception& e) {
    error = QString::fromUtf8(e.what());
  } catch (...) {
    error = MsgImageNotRead.arg(fileName, SystemReasonText(0));
  }
  // Whatever was read before the failure is let go.
  r = TImportedPhoto();
  r.FileName = fileName;
  r.Error = error.isEmpty() ? MsgImageNotRead.arg(fileName, SystemReasonText(0)) : error;
  r.Reason = reason;
  return r;
}

int AddImportedPhoto(TalbProject& project, const TImportedPhoto& photo, int level) {
  if (!photo.Ok()) return -1;
  const int index = project.AddEncodedPhoto(photo.FileName, level, photo.Jpeg, photo.Width, photo.Height);
  TalbPerson* p = project.FileList().Get(index);
  if (!p) return -1;
  p->Scribe = QStringList{ChangeFileExt(ExtractFileName(photo.FileName), QString())};
  p->isDefFileFrame = true;
  // Before the head area, which is found on the upright photo.
  p->SetAngleOfSrcFile(photo.AngleOfSrcFile);
  if (p->AngleOfSrcFile() & 1) std::swap(p->BitmapWidth, p->BitmapHeight);
  if (p->Level() == 0)
    p->SetFileFrame(project.DefFileFrame0(), project.DefFrame0().TextCenterX, project.DefFrame0().TextCenterY);
  else
    p->SetFileFrame(project.DefFileFrame1(), project.DefFrame1().TextCenterX, project.DefFrame1().TextCenterY);
  // The crop stays unset: until the user frames the portrait by hand, every
  // drawing frames it from its head area for the frame it is drawn in
  // (PersonDefaultCrop), so a new head area or another frame frames it anew.
  if (photo.Head.found) p->SetHeadRect(photo.Head.rect);
  p->SetIcons(photo.IconSmall, photo.IconLarge);
  return index;
}

// ---- The queue ----

TPhotoImportQueue::TPhotoImportQueue(QStringList files, THeadFinder findHead, int threads, int lookahead)
    : fFiles(std::move(files)), fFindHead(std::move(findHead)) {
  fResults.resize(fFiles.size());
  const int n = Count();
  if (threads <= 0) threads = ParallelThreads();
  threads = std::clamp(threads, n > 0 ? 1 : 0, std::max(n, 0));
  fLookahead = lookahead > 0 ? lookahead : std::max(1, 2 * threads);
  fWorkers.reserve(static_cast<size_t>(threads));
  for (int t = 0; t < threads; ++t) fWorkers.emplace_back([this] { Work(); });
}

TPhotoImportQueue::~TPhotoImportQueue() {
  {
    std::lock_guard lock(fLock);
    fStop = true;
  }
  fCanStart.notify_all();
  for (std::thread& t : fWorkers) t.join();
}

void TPhotoImportQueue::Work() {
  // Each worker reads whole photos; splitting one photo's pixel work again
  // over the cores the other workers use gains nothing.
  const TParallelWorkerScope oneThread;
  std::unique_lock lock(fLock);
  for (;;) {
    fCanStart.wait(lock, [this] { return fStop || fNext >= Count() || fNext < fTaken + fLookahead; });
    if (fStop || fNext >= Count()) return;
    const int i = fNext++;
    lock.unlock();
    TImportedPhoto photo = ReadPhotoForImport(fFiles[i], fFindHead);
    lock.lock();
    fResults[static_cast<size_t>(i)] = std::move(photo);
    fFinished.notify_all();
  }
}

TImportedPhoto TPhotoImportQueue::Take(int i, const std::function<void()>& whileWaiting, int pollMs) {
  if (i < 0 || i >= Count()) return {};
  std::unique_lock lock(fLock);
  if (i > fTaken) {
    // Files skipped by the caller leave room for the workers all the same.
    fTaken = i;
    fCanStart.notify_all();
  }
  std::optional<TImportedPhoto>& slot = fResults[static_cast<size_t>(i)];
  if (i < fTaken && !slot) {
    // Given out before: waiting would never end.
    TImportedPhoto none;
    none.FileName = fFiles[i];
    none.Error = QStringLiteral("Файл \"%1\" уже взят из очереди").arg(fFiles[i]);
    return none;
  }
  while (!slot) {
    if (whileWaiting) {
      lock.unlock();
      whileWaiting();
      lock.lock();
      if (slot) break;
    }
    fFinished.wait_for(lock, std::chrono::milliseconds(std::max(1, pollMs)));
  }
  TImportedPhoto photo = std::move(*slot);
  slot.reset();
  fTaken = std::max(fTaken, i + 1);
  fCanStart.notify_all();
  return photo;
}
