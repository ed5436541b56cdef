#include "core/document/project_file.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <functional>
#include <new>
#include <utility>
#include <vector>


#include "core/base/atomicfile.h"
#include "core/base/binstream.h"
#include "core/base/file_read.h"
#include "core/base/inifile.h"
#include "core/base/missing_name.h"
#include "core/base/numeric.h"
#include "core/base/parallel.h"
#include "core/base/paths.h"
#include "core/base/stale_temps.h"
#include "core/base/sysreason.h"
#include "core/base/uiservices.h"
#include "core/document/item_records.h"
#include "core/document/project.h"
#include "core/frames/frame_stream.h"
#include "core/image/image_file.h"
#include "core/image/jpeg_codec.h"
#include "core/settings/appconsts.h"

namespace {

// The smallest records the file can hold, used to check the counts against
// the bytes left before anything is allocated.
constexpr int64_t kMinEFontBytes = 40;
constexpr int64_t kMinTextBytes = 21 + 4 + 4 + kMinEFontBytes + 4;
constexpr int64_t kMinPersonBytes = 8 + 21 + 4 + 4 + 1 + 4 + 1 + 4 + 4 + 16 + kMinEFontBytes + 16 + 8 + 16 + 16 + 16;
constexpr int64_t kMinGraphBytes = 21 + 4 + 4 + 16 + 16 + 26;  // the smallest BMP: file and core headers

// A file of a version this program does not know.
class EProjectTooNew : public EStreamError {
 public:
  EProjectTooNew() : EStreamError("the project was saved by a newer version of the program") {}
};

// Raised when the file is neither a project file nor an old ini project.
class ENotAProject : public std::runtime_error {
 public:
  ENotAProject() : std::runtime_error("not a project file") {}
};

// Raised for an old ini project of more sections or keys than is read; the
// reason, in Russian, is told to the user.
class EIniProjectRefused : public std::runtime_error {
 public:
  explicit EIniProjectRefused(QString reason) : std::runtime_error("ini project refused"), fReason(std::move(reason)) {}
  const QString& Reason() const { return fReason; }

 private:
  QString fReason;
};

QByteArray MagicBytes() {
  QByteArray out(kProjectMagicBytes, '\0');
  for (int i = 0; i < kProjectMagic.size(); ++i)
    qToLittleEndian<uint16_t>(kProjectMagic[i].unicode(), out.data() + 2 * i);
  return out;
}

int SaneDPI(int v, int def) { return v >= kMinProjectDPI && v <= kMaxProjectDPI ? v : def; }
bool SanePageMm(int v) { return v > 0 && v <= kMaxPageMm; }
double FiniteOr(double v, double def) { return std::isfinite(v) ? v : def; }

// Version-0 files keep the six frame sizes in 4-byte fields. They read as
// whole millimetres when every value is a plausible size, else as singles;
// anything else keeps the project's defaults.
bool DecodeOldFrameSizes(const uint8_t raw[24], double sizes[6]) {
  int32_t ints[6];
  float singles[6];
  for (int i = 0; i < 6; ++i) {
    ints[i] = qFromLittleEndian<int32_t>(raw + 4 * i);
    const uint32_t bits = qFromLittleEndian<uint32_t>(raw + 4 * i);
    std::memcpy(&singles[i], &bits, 4);
  }
  bool intsOk = true, singlesOk = true;
  for (int i = 0; i < 6; ++i) {
    intsOk = intsOk && ints[i] > 0 && ints[i] <= kMaxPageMm;
    singlesOk = singlesOk && std::isfinite(singles[i]) && singles[i] > 0 && singles[i] <= kMaxPageMm;
  }
  if (!intsOk && !singlesOk) return false;
  for (int i = 0; i < 6; ++i) sizes[i] = intsOk ? double(ints[i]) : double(singles[i]);
  return true;
}

// The largest old ini project read: real ones are a few kilobytes.
constexpr qsizetype kMaxIniProjectBytes = 16 * 1024 * 1024;
// How much of a file without the project magic is looked at before the rest
// of it is read.
constexpr int64_t kIniHeadBytes = 64 * 1024;
// The first piece of a record read from a file, and how far past what a
// record's sizes claim its reading may go (for records of many small
// fields, read in pieces that grow).
constexpr int64_t kFirstRecordPiece = 4 * 1024;
constexpr int64_t kMaxReadAhead = 1024 * 1024;
// The preview is shown no larger than the main window makes it (300 pixels
// on its longer side); one that even decoded at 1/8 is larger than this on
// a side is no preview of ours and is dropped.
constexpr int kPreviewShownSide = 300;
constexpr int kMaxPreviewSide = 4096;

// Whether `bytes`, the start of a file, may be the start of an old ini
// project: text without NUL bytes, unless it is UTF-16 with its byte-order
// mark.
bool MayBeginIniProject(const QByteArray& bytes) {
  if (bytes.isEmpty()) return false;
  const bool utf16 = bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF");
  return utf16 || !bytes.contains('\0');
}

// Reads `bytes` into `ini` when they are an old ini project: text that
// MayBeginIniProject, holding at least one of its sections. False, `reason`
// empty, for what is no such project at all; false with `reason` (Russian,
// shown to the user) for one of more sections or keys than is read. Real ones
// hold a few dozen sections of a few dozen keys; the limits keep a hostile
// file from making the reading of every person look through thousands of
// them. A text the ini reader refuses is judged by the reader's reason alone:
// its sections are never built, so whether it holds a project's is not known.
bool TakeIniProject(const QByteArray& bytes, TIniFile& ini, QString& reason) {
  constexpr qsizetype kMaxSections = 4096;
  constexpr qsizetype kMaxKeysPerSection = 1024;
  constexpr qsizetype kMaxKeys = 65536;
  reason.clear();
  if (bytes.size() > kMaxIniProjectBytes || !MayBeginIniProject(bytes)) return false;
  if (!ini.SetText(bytes)) {
    reason = ini.ReadError();
    return false;
  }
  bool project = false;
  for (const char* s : {"Project", "Paper", "Files"}) project = project || ini.SectionExists(QString::fromLatin1(s));
  if (!project) return false;
  const QStringList sections = ini.ReadSections();
  if (sections.size() > kMaxSections) {
    reason = QStringLiteral("В файле больше %1 разделов").arg(kMaxSections);
    return false;
  }
  qsizetype keys = 0;
  for (const QString& s : sections) {
    const qsizetype n = ini.ReadSection(s).size();
    if (n > kMaxKeysPerSection) {
      reason = QStringLiteral("В разделе \"%1\" больше %2 ключей").arg(s).arg(kMaxKeysPerSection);
      return false;
    }
    keys += n;
    if (keys > kMaxKeys) {
      reason = QStringLiteral("В файле больше %1 ключей").arg(kMaxKeys);
      return false;
    }
  }
  return true;
}

}  // namespace

// The bytes of a project file: in memory, or an open file read piece by
// piece with pread, which never maps it, so a file cut short or changed while
// it is read gives a read error and never a fault.
class TProjectBytes {
 public:
  TProjectBytes(const char* data, int64_t size) : fData(data), fSize(size < 0 ? 0 : size) {}
  TProjectBytes(int fd, int64_t size) : fFd(fd), fSize(size < 0 ? 0 : size) {}

  bool InMemory() const { return fFd < 0; }
  int64_t Size() const { return fSize; }
  // The bytes in memory; null for a file.
  const char* Data() const { return fData; }

  void ReadAt(int64_t pos, void* dst, int64_t count) const {
    if (pos < 0 || count < 0 || count > fSize - pos) throw EStreamError("read beyond the end of the file");
    if (InMemory()) {
      if (count > 0) std::memcpy(dst, fData + pos, static_cast<size_t>(count));
      return;
    }
    const int64_t got = ReadFileAt(fFd, dst, count, pos);
    if (got != count) throw EStreamError(got < 0 ? std::strerror(errno) : "the file ended early");
  }
  int64_t ReadInt64At(int64_t pos) const {
    uint8_t raw[8];
    ReadAt(pos, raw, 8);
    return qFromLittleEndian<int64_t>(raw);
  }
  // A reader of the bytes [begin, end), whose positions count from begin,
  // holding the first `held` of them (all of them in memory). From a file
  // they are read into `storage`, which keeps what an earlier call with the
  // same begin read and gets only the rest.
  TBinReader Window(int64_t begin, int64_t end, int64_t held, QByteArray& storage) const {
    if (begin < 0 || end < begin || end > fSize || held < 0 || held > end - begin)
      throw EStreamError("read beyond the end of the file");
    if (InMemory()) return TBinReader(fData + begin, end - begin);
    const int64_t have = std::min<int64_t>(storage.size(), held);
    storage.resize(static_cast<qsizetype>(held));
    ReadAt(begin + have, storage.data() + have, held - have);
    return TBinReader(storage.constData(), held, end - begin);
  }

 private:
  const char* fData = nullptr;
  int fFd = -1;
  int64_t fSize = 0;
};

bool HasProjectMagic(const char* data, int64_t size) {
  static const QByteArray magic = MagicBytes();
  return size >= kProjectMagicBytes && std::memcmp(data, magic.constData(), kProjectMagicBytes) == 0;
}

bool HasProjectMagic(const QByteArray& bytes) { return HasProjectMagic(bytes.constData(), bytes.size()); }

// ---- Writing ----

namespace {

// A file written as a run of pieces, each from its own buffer: the small
// fields serialised into buffers of their own, the photos and pictures
// straight from the items that hold them, so the file is never built whole
// in memory. Offsets come from the sizes of the pieces before.
class TFilePieces {
 public:
  // The small fields go here until the next view.
  TBinWriter& Out() { return fOut; }
  // The file offset of the next byte written to Out().
  int64_t Offset() const { return fTotal + fOut.Size(); }
  // Bytes held elsewhere, unchanged until the file is written.
  void View(const void* data, int64_t size) {
    if (size <= 0) return;
    Flush();
    fPieces.push_back({QByteArray(), static_cast<const char*>(data), size});
    fTotal += size;
  }
  void View(const QByteArray& bytes) { View(bytes.constData(), bytes.size()); }
  void Flush() {
    if (fOut.Size() == 0) return;
    fTotal += fOut.Size();
    fPieces.push_back({std::move(fOut.Bytes()), nullptr, 0});
    fOut = TBinWriter();
  }
  // Record `record` ends at the current offset: WriteTo reports it when the
  // bytes up to there reached the file.
  void EndRecord(int record) { fRecordEnds.push_back({Offset(), record}); }
  // The first piece, the file's head (it holds the record offsets).
  QByteArray& Head() { return fPieces.front().owned; }
  bool WriteTo(TAtomicFile& file, const std::function<void(int record)>& recordWritten) {
    Flush();
    int64_t written = 0;
    size_t next = 0;
    for (const TPiece& p : fPieces) {
      const bool ok = p.data ? file.Write(p.data, p.size) : file.Write(p.owned);
      if (!ok) return false;
      written += p.data ? p.size : p.owned.size();
      for (; next < fRecordEnds.size() && fRecordEnds[next].first <= written; ++next)
        recordWritten(fRecordEnds[next].second);
    }
    return true;
  }

 private:
  struct TPiece {
    QByteArray owned;
    const char* data;
    int64_t size;
  };
  TBinWriter fOut;
  std::vector<TPiece> fPieces;
  std::vector<std::pair<int64_t, int>> fRecordEnds;
  int64_t fTotal = 0;
};

}  // namespace

bool TalbProject::WriteProject(TAtomicFile& file, int persons, int graphs) {
  const int total = persons + graphs;
  TFilePieces pieces;
  TBinWriter& out = pieces.Out();
  out.WriteBytes(MagicBytes());
  out.WriteInt32(kProjectVersion);
  WriteJPEGBlock(out, PreView);
  out.WriteInt32(persons);
  out.WriteInt32(graphs);
  const int64_t table = out.Size();
  for (int i = 0; i < total; ++i) out.WriteInt64(0);
  WriteStr(out, fName);
  WriteStr(out, fFileMaket);
  WriteStr(out, fDefFileFrame0);
  WriteStr(out, fDefFileFrame1);
  WriteStr(out, fDefFileFrame_O2A);
  out.WriteUInt8(static_cast<uint8_t>(fPaperOrientation));
  out.WriteInt32(fDPI);
  out.WriteInt32(fPrnDPI);
  out.WriteInt32(GroundDrawStyle);
  out.WriteInt32(GroundColor);
  out.WriteInt64(GroundJPEGBuf.size());
  pieces.Flush();  // the head ends here, before the first view
  pieces.View(GroundJPEGBuf);
  pieces.Out().WriteInt32(fPaperSize);
  pieces.Out().WriteInt32(fPageWidth);
  pieces.Out().WriteInt32(fPageHeight);
  WriteEFont(pieces.Out(), DefPrjEFont, kProjectVersion);
  pieces.Out().WriteInt32(RCorr());
  pieces.Out().WriteInt32(GCorr());
  pieces.Out().WriteInt32(BCorr());
  pieces.Out().WriteInt32(Bright());
  for (double v : {fFrameWidth0, fFrameHeight0, fFrameWidth1, fFrameHeight1, fFrameWidth_O2A, fFrameHeight_O2A})
    pieces.Out().WriteDouble(v);
  pieces.Out().WriteInt32(fTextList->Count());
  for (const auto& t : *fTextList) t->WriteToFStream(pieces.Out(), kProjectVersion);

  std::vector<int64_t> offsets;
  offsets.reserve(static_cast<size_t>(total));
  for (int i = 0; i < persons; ++i) {
    const TalbPerson& p = *fFileList->GetPhFile(i);
    offsets.push_back(pieces.Offset());
    pieces.Out().WriteInt64(p.JPEGBuf.size());
    pieces.View(p.JPEGBuf);
    p.WriteRecordAfterPhoto(pieces.Out(), kProjectVersion);
    pieces.EndRecord(i);
  }
  for (int j = 0; j < graphs; ++j) {
    const TalbImage& g = *fGraphList->GetPhFile(j);
    offsets.push_back(pieces.Offset());
    g.WriteRecordBeforePicture(pieces.Out(), kProjectVersion);
    WriteBMPImageHeader(pieces.Out(), g.OrigBMP);
    pieces.View(g.OrigBMP.Bits(), int64_t(g.OrigBMP.Width()) * g.OrigBMP.Height() * 4);
    pieces.EndRecord(persons + j);
  }
  pieces.Out().WriteInt32(O2A_Angle);
  pieces.Out().WriteDouble(O2A_Scale);
  pieces.Out().WriteInt32(O2A_Index);
  pieces.Out().WriteInt32(O2A_Transparent);
  WriteEFont(pieces.Out(), O2A_EFont, kProjectVersion);
  pieces.Out().WriteDouble(O2A_TextCenterX);
  pieces.Out().WriteDouble(O2A_TextCenterY);
  pieces.Out().WriteInt32(O2A_TextAngle);
  pieces.Out().WriteInt32(O2A_TextArc);
  pieces.Flush();

  char* head = pieces.Head().data();
  for (int i = 0; i < total; ++i) qToLittleEndian<int64_t>(offsets[static_cast<size_t>(i)], head + table + 8 * i);
  // The progress follows the records as they reach the file.
  return pieces.WriteTo(file, [&](int record) { ReportProgress(record, total); });
}

bool TalbProject::EmbedMissingPhotos(QStringList* missing) {
  // Photos of old ini projects live as files in the picture folder; the
  // project file must hold them itself. JPEG files are kept as they are, other
  // pictures become JPEG of quality 100 as added photos do.
  bool all = true;
  for (const auto& p : *fFileList) {
    if (!p->JPEGBuf.isEmpty() || p->FileName.isEmpty()) continue;
    bool ok = false;
    try {
      const QString bare = SafeBareName(p->FileName);
      const QString path = bare.isEmpty() ? QString() : FindFileNoCase(p->aRoot, bare);
      if (!path.isEmpty()) {
        const TImageFormat* format = FindImageFormat(path);
        if (format && format->codec == TImageCodec::Jpeg) {
          const QByteArray bytes = ReadImageFileBytes(path);
          TBitmap32 check;
          DecodeJPEGStream(check, bytes, kJPEGMaxScaleIndex);  // throws when it is no usable JPEG
          p->JPEGBuf = bytes;
          ok = true;
        } else {
          TBitmap32 picture;
          if (LoadImageFile(path, picture, 0) && !picture.Empty()) {
            EncodeJPEGStream(picture, p->JPEGBuf, 100, 300);
            ok = true;
          }
        }
      }
    } catch (const std::exception&) {
      p->JPEGBuf.clear();
    }
    if (!ok) {
      all = false;
      if (missing) missing->append(p->FileName);
    }
  }
  return all;
}

bool TalbProject::SaveToFStream(const QString& path) {
  LastError = prjErrNone;
  LastErrorText.clear();
  const int persons = fFileList->Count(), graphs = fGraphList->Count();
  ReportProgress(0, persons + graphs);
  bool ok = false;
  try {
    EmbedMissingPhotos(nullptr);
    TAtomicFile file(path, [](const QByteArray& head) { return HasProjectMagic(head); });
    ok = file.Open() && WriteProject(file, persons, graphs) && file.Commit();
    if (!ok) LastErrorText = file.ErrorString();
  } catch (const std::exception& e) {
    LastErrorText = QString::fromStdString(e.what());
  }
  if (!ok) LastError = prjErrSave;
  ReportProgress(0, persons + graphs);
  return ok;
}

bool TalbProject::Save() {
  if (fFileName.isEmpty()) {
    Ui().MessageBox(MsgProjectNoFileName, MsgError, mbOK | mbCancel, TMsgIcon::Error, mbOK);
    LastError = prjErrSave;
    return false;
  }
  if (!SaveToFStream(fFileName)) return false;
  fChanged = false;
  return true;
}

bool TalbProject::SaveAs(const QString& newFileName) {
  if (fFileName.isEmpty()) {
    Ui().MessageBox(MsgProjectNoFileName, MsgError, mbOK | mbCancel, TMsgIcon::Error, mbOK);
    LastError = prjErrSave;
    return false;
  }
  if (newFileName.isEmpty() || !SaveToFStream(newFileName)) {
    LastError = prjErrSave;
    return false;
  }
  // Only a written file becomes the project's file; the picture folder of an
  // old ini project stays where its pictures are.
  fFileName = newFileName;
  fChanged = false;
  return true;
}

// ---- Reading ----

namespace {

// Reads the record at `pos`, which reaches no further than `end`, with
// `parse`, handed a reader of the record's bytes from its start; returns
// where the record ends. Only what the record's own sizes claim is read
// from a file: a small first piece, then, whenever a size read in what is
// held reaches further, as far as it claims (a little more for records of
// many small fields). A size reaching past `end` fails the read before
// anything more is read. `parse` may be run again from the start, so it
// changes nothing before it has read everything.
template <class Parse>
int64_t ReadRecord(const TProjectBytes& src, int64_t pos, int64_t end, Parse&& parse) {
  if (pos < 0 || end < pos || end > src.Size()) throw EStreamError("read beyond the end of the file");
  QByteArray storage;
  int64_t held = std::min(end - pos, kFirstRecordPiece);
  for (;;) {
    TBinReader in = src.Window(pos, end, held, storage);
    try {
      parse(in);
      return pos + in.Position();
    } catch (const EStreamNeedsMore& more) {
      held = std::min(end - pos, std::max(more.Needed() + kFirstRecordPiece,
                                          std::min(2 * held, more.Needed() + kMaxReadAhead)));
    }
  }
}

// The size of the block (an Int64 count and that many bytes: the photos,
// the preview, the background) at `pos`, checked against `end`.
int64_t BlockSize(const TProjectBytes& src, int64_t pos, int64_t end) {
  if (end - pos < 8) throw EStreamError("unexpected end of file while reading a picture size");
  const int64_t n = src.ReadInt64At(pos);
  if (n < 0) throw EStreamError("negative picture size");
  if (n > end - pos - 8) throw EStreamError("unexpected end of file while reading picture");
  return n;
}

// The bytes of the block at `pos`, read from the file straight into their
// own array; `pos` moves past the block.
QByteArray ReadBlock(const TProjectBytes& src, int64_t& pos, int64_t end) {
  const int64_t n = BlockSize(src, pos, end);
  QByteArray bytes;
  if (n > 0) {
    bytes = QByteArray(static_cast<qsizetype>(n), Qt::Uninitialized);
    src.ReadAt(pos + 8, bytes.data(), n);
  }
  pos += 8 + n;
  return bytes;
}

std::atomic<int> gPreviewBadAllocs{0};

// Decodes a stored preview at the size it is shown.
void DecodePreview(TBitmap32& dst, const QByteArray& bytes) {
  for (int n = gPreviewBadAllocs.load(); n > 0;)
    if (gPreviewBadAllocs.compare_exchange_weak(n, n - 1)) throw std::bad_alloc();
  DecodeJPEGToShow(dst, bytes, kPreviewShownSide, kPreviewShownSide, kMaxPreviewSide);
}

}  // namespace

void TalbProject::ReadFromFStream(const TProjectBytes& src) {
  // Everything is parsed before anything is applied, so a damaged file shows
  // no lookup messages and changes nothing. The file is read field after
  // field as its own sizes say, each checked against what is left before it
  // is read; bytes no record claims (a table pointing far away, zeros after
  // the last field) are never read, and the first size that does not fit
  // refuses the file.
  const int64_t size = src.Size();
  uint8_t start[kProjectMagicBytes + 4];
  if (size < int64_t(sizeof start)) throw EStreamError("unexpected end of file while reading the version");
  src.ReadAt(0, start, sizeof start);
  const int32_t v = qFromLittleEndian<int32_t>(start + kProjectMagicBytes);
  if (v < 0) throw EStreamError("bad version");
  if (v > kProjectVersion) throw EProjectTooNew();
  int64_t pos = sizeof start;

  if (v >= 4) {
    // A preview beyond any the program makes is passed over unread; a
    // broken or huge picture only costs the preview.
    if (const int64_t n = BlockSize(src, pos, size); n > kMaxPreviewBytes) {
      pos += 8 + n;
    } else {
      const QByteArray preview = ReadBlock(src, pos, size);
      try {
        if (!preview.isEmpty()) DecodePreview(PreView, preview);
      } catch (const std::exception&) {
        PreView.Delete();
      }
    }
  }

  int32_t P = 0, G = 0;
  std::vector<int64_t> offsets;
  QString name, maket, frame0, frame1, frameO2A;
  uint8_t orientation = 0;
  int32_t dpi = 0, prnDpi = 0, groundStyle = 0, groundColor = 0;
  pos = ReadRecord(src, pos, size, [&](TBinReader& in) {
    P = in.ReadCount(kMaxProjectPersons, 8);
    G = in.ReadCount(kMaxProjectGraphs, 8);
    // The records must fit in what follows the counts.
    if (int64_t(P + G) * 8 + int64_t(P) * kMinPersonBytes + int64_t(G) * kMinGraphBytes > in.Whole() - in.Position())
      throw EStreamError("not enough data for the item records");
    in.Require(int64_t(P + G) * 8, "the record offsets");
    offsets.resize(static_cast<size_t>(P + G));
    for (int64_t& o : offsets) o = in.ReadInt64();
    name = ReadStr(in);
    maket = ReadStr(in);
    frame0 = ReadStr(in);
    frame1 = ReadStr(in);
    frameO2A = ReadStr(in);
    orientation = in.ReadUInt8();
    dpi = in.ReadInt32();
    prnDpi = in.ReadInt32();
    groundStyle = in.ReadInt32();
    groundColor = in.ReadInt32();
  });
  const int total = P + G;
  ReportProgress(0, total);
  QByteArray ground = ReadBlock(src, pos, size);

  int32_t paper = 0, pageW = 0, pageH = 0;
  TEFont defFont;
  int32_t corr[4] = {0, 0, 0, 0};
  double sizes[6];
  std::vector<std::unique_ptr<TalbText>> texts;
  pos = ReadRecord(src, pos, size, [&](TBinReader& in) {
    paper = in.ReadInt32();
    pageW = in.ReadInt32();
    pageH = in.ReadInt32();
    defFont = ReadEFont(in, v);
    for (int32_t& c : corr) c = in.ReadInt32();
    const double defaults[6] = {fFrameWidth0, fFrameHeight0, fFrameWidth1, fFrameHeight1, fFrameWidth_O2A, fFrameHeight_O2A};
    std::copy(defaults, defaults + 6, sizes);
    if (v >= 1) {
      for (double& s : sizes) {
        const double d = in.ReadDouble();
        if (std::isfinite(d) && d > 0 && d <= kMaxPageMm) s = d;
      }
    } else {
      uint8_t raw[24];
      in.ReadBytes(raw, 24);
      DecodeOldFrameSizes(raw, sizes);
    }
    const int32_t T = in.ReadCount(kMaxProjectTexts, kMinTextBytes);
    texts.clear();
    texts.reserve(static_cast<size_t>(T));
    for (int32_t i = 0; i < T; ++i) {
      auto t = std::make_unique<TalbText>();
      t->ReadFromFStream(in, v);
      texts.push_back(std::move(t));
    }
  });

  std::vector<std::unique_ptr<TalbPerson>> persons = ReadPersons(src, v, offsets, P, G, pos);
  std::vector<std::unique_ptr<TalbImage>> graphs(static_cast<size_t>(G));
  for (int32_t j = 0; j < G; ++j) {
    pos = ReadRecord(src, pos, size, [&](TBinReader& in) {
      auto g = std::make_unique<TalbImage>(fGraphList->Root());
      g->ReadFromFStream(in, v);
      graphs[static_cast<size_t>(j)] = std::move(g);
    });
    ReportProgress(P + j, total);
  }
  // A file too old to store the one-for-all opacity shows that vignette opaque.
  int32_t o2aAngle = O2A_Angle, o2aIndex = O2A_Index, o2aTransparent = 255;
  double o2aScale = O2A_Scale, o2aTcx = O2A_TextCenterX, o2aTcy = O2A_TextCenterY;
  int32_t o2aTextAngle = O2A_TextAngle, o2aTextArc = O2A_TextArc;
  TEFont o2aFont = O2A_EFont;
  ReadRecord(src, pos, size, [&](TBinReader& rest) {
    if (v >= 6) {
      o2aAngle = rest.ReadInt32();
      o2aScale = rest.ReadDouble();
      o2aIndex = rest.ReadInt32();
      o2aTransparent = rest.ReadInt32();
      o2aFont = ReadEFont(rest, v);
    }
    if (v >= 7) {
      o2aTcx = rest.ReadDouble();
      o2aTcy = rest.ReadDouble();
    }
    if (v >= 8) {
      o2aTextAngle = rest.ReadInt32();
      o2aTextArc = rest.ReadInt32();
    }
  });
  // The whole file has been read: only now are the photos decoded for the
  // icons, side by side, so a damaged file is refused without decoding any.
  if (!DeferPersonIcons) {
    std::atomic<bool> outOfMemory{false};
    ParallelFor(P, 1, [&](int begin, int end) {
      for (int i = begin; i < end; ++i) {
        try {
          persons[static_cast<size_t>(i)]->EnsureIcons();
        } catch (const std::bad_alloc&) {
          outOfMemory = true;
        } catch (...) {
          // A photo that cannot be decoded leaves its person without icons.
        }
      }
    });
    if (outOfMemory) throw std::bad_alloc();
  }

  // ---- Apply, with every value brought into its range ----
  fName = name;
  SetDefFileFrame0(frame0);
  SetDefFileFrame1(frame1);
  SetDefFileFrame_O2A(frameO2A);
  fPaperOrientation = orientation == 0 ? TPaperOrientation::poPortrait : TPaperOrientation::poLandScape;
  fDPI = SaneDPI(dpi, fDPI);
  fPrnDPI = SaneDPI(prnDpi, fPrnDPI);
  GroundDrawStyle = groundStyle >= 0 && groundStyle < kGroundDrawStyles ? groundStyle : 0;
  GroundColor = groundColor;
  GroundJPEGBuf = std::move(ground);
  fPaperSize = paper >= 0 && paper < PaperCount ? paper : DefaultProjectPaper;
  if (SanePageMm(pageW) && SanePageMm(pageH)) {
    fPageWidth = pageW;
    fPageHeight = pageH;
  } else {
    const TPaperSize& ps = PaperSizes[static_cast<size_t>(fPaperSize)];
    const bool land = fPaperOrientation == TPaperOrientation::poLandScape;
    fPageWidth = land ? ps.Height : ps.Width;
    fPageHeight = land ? ps.Width : ps.Height;
  }
  DefPrjEFont = defFont;
  SetRGBBright(corr[0], corr[1], corr[2], corr[3]);
  fFrameWidth0 = sizes[0];
  fFrameHeight0 = sizes[1];
  fFrameWidth1 = sizes[2];
  fFrameHeight1 = sizes[3];
  fFrameWidth_O2A = sizes[4];
  fFrameHeight_O2A = sizes[5];

  for (auto& t : texts) {
    t->fDPI = fDPI;
    fTextList->Add(std::move(t));
  }
  // Teachers first, each behind the teachers read before it.
  int teachers = 0;
  for (auto& p : persons) {
    if (p->Level() == 0)
      fFileList->Insert(teachers++, std::move(p));
    else
      fFileList->Add(std::move(p));
  }
  for (auto& g : graphs) fGraphList->Add(std::move(g));

  O2A_Angle = NormalizeItemAngle(o2aAngle);
  O2A_Scale = std::isfinite(o2aScale) && o2aScale > 0 ? o2aScale : 1.0;
  O2A_Index = o2aIndex >= -1 && o2aIndex < P ? o2aIndex : -1;
  O2A_Transparent = ClampInt(o2aTransparent, 0, 255);
  O2A_EFont = o2aFont;
  O2A_TextCenterX = FiniteOr(o2aTcx, 0);
  O2A_TextCenterY = FiniteOr(o2aTcy, 0);
  O2A_TextAngle = NormalizeItemAngle(o2aTextAngle);
  O2A_TextArc = ClampInt(o2aTextArc, -100, 100);

  for (const auto& p : *fFileList) {
    p->Sized = false;
    if (p->Level() == 1)
      p->SetMmSize(fFrameWidth1, fFrameHeight1);
    else
      p->SetMmSize(fFrameWidth0, fFrameHeight0);
  }
  SetAllState(csNew, ggPhoto);
  SetAllState(csNew, ggGraph);
  SetAllState(csNew, ggText);

  SetFileMaket(maket);
  SetSameParsToMaket();
  fChangesList->AddEvent(0, ggGround, csAll);
  // The whole file is read: the bar ends full. Whoever shows it clears it
  // when the rest of its work is done.
  ReportProgress(total, total);
}

int64_t TalbProject::ReadPersonAt(const TProjectBytes& src, int v, int64_t pos, int64_t end,
                                  std::unique_ptr<TalbPerson>& person) const {
  const QByteArray photo = ReadBlock(src, pos, end);
  return ReadRecord(src, pos, end, [&](TBinReader& in) {
    auto p = std::make_unique<TalbPerson>(fFileName);
    p->aRoot = fFileList->Root();
    // The icons wait until the whole file has been read (ReadFromFStream).
    p->ReadRecordAfterPhoto(in, v, photo, true);
    person = std::move(p);
  });
}

std::vector<std::unique_ptr<TalbPerson>> TalbProject::ReadPersons(const TProjectBytes& src, int v,
                                                                   const std::vector<int64_t>& offsets, int P, int G,
                                                                   int64_t& pos) {
  const int total = P + G;
  std::vector<std::unique_ptr<TalbPerson>> persons(static_cast<size_t>(P));
  // The records follow each other; the offset table, which the program's own
  // writer keeps right, lets them be read side by side when it is in order.
  // A record read there counts only when it begins where the one before it
  // ended, as a reading one after the other finds it; from the first that
  // does not, the records are read one after the other.
  int done = 0;
  bool tableFits = P > 1 && offsets[0] == pos;
  for (int i = 1; tableFits && i < total; ++i)
    tableFits = offsets[static_cast<size_t>(i)] > offsets[static_cast<size_t>(i - 1)];
  if (tableFits) tableFits = offsets.back() < src.Size();
  if (tableFits) {
    std::vector<int64_t> ends(static_cast<size_t>(P), -1);
    std::atomic<bool> outOfMemory{false};
    ParallelFor(P, 1, [&](int begin, int end) {
      for (int i = begin; i < end; ++i) {
        try {
          const int64_t next = i + 1 < total ? offsets[static_cast<size_t>(i + 1)] : src.Size();
          ends[static_cast<size_t>(i)] = ReadPersonAt(src, v, offsets[static_cast<size_t>(i)], next,
                                                      persons[static_cast<size_t>(i)]);
        } catch (const std::bad_alloc&) {
          outOfMemory = true;
        } catch (...) {
          // No exception may leave a worker thread; the record is read
          // again in sequence below, where its error is reported.
        }
      }
    });
    // Reading them again would need the same memory.
    if (outOfMemory) throw std::bad_alloc();
    while (done < P && persons[static_cast<size_t>(done)] && offsets[static_cast<size_t>(done)] == pos)
      pos = ends[static_cast<size_t>(done++)];
    for (int i = done; i < P; ++i) persons[static_cast<size_t>(i)].reset();
    for (int i = 0; i < done; ++i) ReportProgress(i, total);
  }
  for (int i = done; i < P; ++i) {
    pos = ReadPersonAt(src, v, pos, src.Size(), persons[static_cast<size_t>(i)]);
    ReportProgress(i, total);
  }
  return persons;
}

bool TalbProject::Open(const QString& fname) {
  // Only a name that is really not there is told so here, not one another
  // program is saving over this moment (core/base/missing_name.h); whatever
  // else is there is refused by the read below with the system's reason (a
  // folder that may not be entered, a loop of links, a named pipe).
  if (NameGone(fname)) {
    Ui().MessageBox(MsgNoFileName, MsgError, mbOK | mbCancel, TMsgIcon::Error, mbOK);
    return false;
  }
  try {
    RemoveStaleTemps(fname, [](const QByteArray& head) { return HasProjectMagic(head); });
    return OpenFile(fname);
  } catch (const std::bad_alloc&) {
    return RefuseFile(fname, SystemReasonText(ENOMEM));
  }
}

bool TalbProject::OpenFile(const QString& fname) {
  // A named pipe or a device is refused at the open, which never waits for it.
  TReadFile file;
  if (!file.Open(fname)) return RefuseFile(fname, file.ErrorString());
  const int64_t size = file.Size();
  // The head tells what the file is before anything more is read: a project
  // file is read field after field as its own sizes say, its photos straight
  // into their persons; anything else can only be an old ini project, small
  // text, or no project at all, however large it is.
  QByteArray bytes;
  const auto readHead = [&](int64_t count) {
    if (file.ReadHead(count, bytes)) return true;
    if (file.SystemError() != 0) return RefuseFile(fname, file.ErrorString());
    return RefuseFile(fname, MsgProjectUnreadable, QStringLiteral("the file ended early"));
  };
  if (!readHead(std::min(size, kIniHeadBytes))) return false;
  if (!HasProjectMagic(bytes)) {
    if (size > kMaxIniProjectBytes || !MayBeginIniProject(bytes))
      return RefuseFile(fname, MsgNotAProject, QString::fromStdString(ENotAProject().what()));
    return readHead(size) && ReadFrom(TProjectBytes(bytes.constData(), bytes.size()), fname);
  }
  bytes.clear();
  return ReadFrom(TProjectBytes(file.Handle(), size), fname);
}

bool TalbProject::OpenFromBytes(const QByteArray& bytes, const QString& fname) {
  try {
    return ReadFrom(TProjectBytes(bytes.constData(), bytes.size()), fname);
  } catch (const std::bad_alloc&) {
    return RefuseFile(fname, SystemReasonText(ENOMEM));
  }
}

bool TalbProject::RefuseFile(const QString& fname, const QString& message, const QString& reason) {
  LastError = prjErrRead;
  LastErrorText = reason;
  ShowError(FormatMsg(message, fname), MsgError);
  return false;
}

bool TalbProject::RefuseFile(const QString& fname, const QString& reason) {
  return RefuseFile(fname, MsgProjectNotOpened + u'\r' + reason, reason);
}

bool TalbProject::ReadFrom(const TProjectBytes& src, const QString& fname) {
  // Everything is read into a fresh project that replaces this one only when
  // the whole file was read: a damaged file leaves this project as it was and
  // never gets bound to it, so nothing can be saved over it.
  auto fresh = std::make_unique<TalbProject>(fname);
  fresh->DeferPersonIcons = DeferPersonIcons;
  fresh->OnProgressChanged = [this](TalbProject*, int percent) {
    if (OnProgressChanged) OnProgressChanged(this, percent);
  };
  QStringList missing;
  try {
    if (!src.InMemory() || HasProjectMagic(src.Data(), src.Size())) {
      fresh->ReadFromFStream(src);
    } else {
      TIniFile ini{QString()};
      QString reason;
      if (!TakeIniProject(QByteArray::fromRawData(src.Data(), static_cast<qsizetype>(src.Size())), ini, reason)) {
        if (reason.isEmpty()) throw ENotAProject();
        throw EIniProjectRefused(reason);
      }
      fresh->fFileList->SetRoot(ChangeFileExt(fname, QString()));
      fresh->fGraphList->SetRoot(fresh->fFileList->Root());
      fresh->ReadIniProject(ini, missing);
    }
  } catch (const EProjectTooNew& e) {
    return RefuseFile(fname, MsgProjectTooNew, QString::fromStdString(e.what()));
  } catch (const ENotAProject& e) {
    return RefuseFile(fname, MsgNotAProject, QString::fromStdString(e.what()));
  } catch (const EIniProjectRefused& e) {
    return RefuseFile(fname, e.Reason());
  } catch (const std::bad_alloc&) {
    throw;  // told by the open, whichever part of it ran out
  } catch (const std::exception& e) {
    return RefuseFile(fname, MsgProjectUnreadable, QString::fromStdString(e.what()));
  }

  TalbProgressChange progress = std::move(OnProgressChanged);
  *this = std::move(*fresh);
  OnProgressChanged = std::move(progress);
  fFileList->SetOwner(this);
  fFileName = fname;
  LastError = prjErrNone;
  LastErrorText.clear();
  fChanged = false;
  SetGlobalChanges();
  if (!missing.isEmpty()) ShowWarning(MsgMissingPictures + QStringLiteral("\r") + missing.join(u'\r'), MsgAttention);
  return true;
}

std::unique_ptr<TalbProject> TalbProject::CreateFromFile(const QString& fname, TalbProgressChange aProgressChanged,
                                                         bool deferIcons) {
  auto project = std::make_unique<TalbProject>(fname);
  project->DeferPersonIcons = deferIcons;
  project->OnProgressChanged = std::move(aProgressChanged);
  if (!project->Open(fname)) return nullptr;
  project->LastError = prjErrNone;
  return project;
}

namespace {

// Opens a project file (version 4 or later) at its preview block: the
// block's size `n` (> 0, within the file and within kMaxPreviewBytes) and
// where its bytes begin. False when the file holds no such block.
bool OpenPreviewBlock(const QString& fileName, TReadFile& file, int64_t& at, int64_t& n) {
  if (fileName.isEmpty() || !QFileInfo(fileName).isFile()) return false;
  if (!file.Open(fileName)) return false;
  char head[kProjectMagicBytes + 4 + 8];
  const int64_t got = ReadFileAt(file.Handle(), head, sizeof head, 0);
  if (got < kProjectMagicBytes + 4 || !HasProjectMagic(head, got)) return false;
  const int32_t v = qFromLittleEndian<int32_t>(head + kProjectMagicBytes);
  if (v <= 3 || v > kProjectVersion || got < int64_t(sizeof head)) return false;
  n = qFromLittleEndian<int64_t>(head + kProjectMagicBytes + 4);
  at = got;
  return n > 0 && n <= kMaxPreviewBytes && n <= file.Size() - got;
}

bool ReadPreviewBytes(TReadFile& file, int64_t at, int64_t n, QByteArray& bytes) {
  bytes = QByteArray(static_cast<qsizetype>(n), Qt::Uninitialized);
  return ReadFileAt(file.Handle(), bytes.data(), n, at) == n;
}

}  // namespace

bool ReadProjectPreview(const QString& fileName, TBitmap32& dst) {
  try {
    dst.Delete();
    TReadFile file;
    int64_t at = 0, n = 0;
    QByteArray bytes;
    if (!OpenPreviewBlock(fileName, file, at, n) || !ReadPreviewBytes(file, at, n, bytes)) return false;
    TBitmap32 preview;
    DecodePreview(preview, bytes);
    dst = std::move(preview);
    return !dst.Empty();
  } catch (...) {
    dst.Delete();
    return false;
  }
}

bool ReadProjectPreviewSize(const QString& fileName, QSize& stored) {
  try {
    TReadFile file;
    int64_t at = 0, n = 0;
    if (!OpenPreviewBlock(fileName, file, at, n)) return false;
    // The picture's header is near its start; all of it is read only when
    // the start holds no header.
    constexpr int64_t kHead = 64 * 1024;
    int w = 0, h = 0;
    QByteArray bytes;
    bool found = ReadPreviewBytes(file, at, std::min(n, kHead), bytes) && ReadJPEGSize(bytes, w, h);
    if (!found && n > kHead) found = ReadPreviewBytes(file, at, n, bytes) && ReadJPEGSize(bytes, w, h);
    if (!found || w <= 0 || h <= 0) return false;
    stored = QSize(w, h);
    return true;
  } catch (...) {
    return false;
  }
}

void InjectPreviewBadAlloc(int count) { gPreviewBadAllocs = count < 0 ? 0 : count; }
