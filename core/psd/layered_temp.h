#pragma once
// The layer file that the layered export hands to the converter program: the
// page size and resolution, then one record per layer from the bottom of the page
// to the top, each with its opacity, place, visibility, name and a PNG picture
// with alpha, then an end marker. Little-endian; strings are an Int32 count of
// UTF-16 units followed by the units.
//
//   Int32 16, "albumora project" (UTF-16)      header string
//   Int32 width, Int32 height, Int32 dpi      page in pixels and its resolution
//   Int32 N                                   layers announced (records may be fewer)
//   records: Int32 opacity 0..255, Int32 left, Int32 top, UInt8 visible 0/1,
//            string name, PNG image (self-delimiting, no length in front)
//   Int32 -1000                               end marker
//
// The writer streams each layer to disk as soon as it is given, so the caller
// holds one layer's pictures at a time; the file appears under its name only
// when Finish succeeds. The reader is bounded: every count and size is checked
// against the bytes left and the limits below before anything is allocated.

#include <QByteArray>
#include <QSaveFile>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/base/bitmap32.h"

// The file's name, in the folder of the layered file being made.
inline const QString kLayeredTempFileName = QStringLiteral("albconvert.tmp");
// The converter program, in the folder of the main program.
inline const QString kPsdConverterName = QStringLiteral("albPSDConverter");

inline const QString kLayeredTempSignature = QStringLiteral("albumora project");
constexpr int32_t kLayeredTempEndMarker = -1000;

class TBinReader;
class TBinWriter;
// A string of the layer file: Int32 count of UTF-16 units, then the units
// (nothing after a count of 0).
void WriteStreamString(TBinWriter& stream, const QString& s);

// Limits shared by writer and reader.
constexpr int32_t kLayeredTempMaxLayers = 32767;     // what a layered PSD can hold
constexpr int32_t kLayeredTempMaxDpi = 32767;
constexpr int32_t kLayeredTempMaxNameUnits = 65535;

// Full name of the layer file for the layered file `destFileName`.
QString LayeredTempPath(const QString& destFileName);

// The number of layers a page announces: background, graphics, texts and one
// layer per person, or two (picture and caption) when captions are layers.
int LayeredTempLayerCount(int graphics, int texts, int persons, bool signAsLayer);

// Layer names as the export gives them.
QString BackgroundLayerName();                       // "Background"
QString GraphicLayerName(int number);                // "фото: " + number
QString TextLayerName(const QString& caption);       // "Text: " + caption
QString PersonLayerName(const QString& caption);     // the caption itself
QString CaptionLayerName(const QString& caption);    // "Подпись: " + caption

struct TLayeredTempHeader {
  int32_t Width = 0;
  int32_t Height = 0;
  int32_t Dpi = 0;
  int32_t LayerCount = 0;  // announced; the records may be fewer
};

struct TLayeredTempLayer {
  int32_t Opacity = 255;  // 0 transparent .. 255 opaque
  int32_t Left = 0;       // page pixels, may be negative
  int32_t Top = 0;
  bool Visible = true;
  QString Name;
  TBitmap32 Pixels;  // straight ARGB
};

class TLayeredTempWriter {
 public:
  TLayeredTempWriter();
  ~TLayeredTempWriter();  // an unfinished file is dropped
  TLayeredTempWriter(const TLayeredTempWriter&) = delete;
  TLayeredTempWriter& operator=(const TLayeredTempWriter&) = delete;

  // Starts the file `path` (replaced only when Finish succeeds) and writes the
  // header. The page must be a picture size the program allows, dpi 1..32767,
  // layerCount 0..32767. False with ErrorString() on failure.
  bool Open(const QString& path, int width, int height, int dpi, int layerCount);

  // Writes one layer record at once. The opacity is clamped to 0..255. A layer
  // without pixels is skipped (nothing is written, true is returned). Fails when
  // the file is not open or more records than announced would be written.
  bool WriteLayer(int opacity, int left, int top, bool visible, const QString& name, const TBitmap32& pixels);
  bool WriteLayer(const TLayeredTempLayer& layer) {
    return WriteLayer(layer.Opacity, layer.Left, layer.Top, layer.Visible, layer.Name, layer.Pixels);
  }

  // The two halves of WriteLayer, for callers that encode several pictures at
  // once on other threads: the picture as the file holds it (a PNG with
  // alpha; empty for an empty picture; throws when it cannot be encoded), and
  // the record written from it (an empty picture is skipped as above).
  static QByteArray EncodePicture(const TBitmap32& pixels);
  bool WriteEncodedLayer(int opacity, int left, int top, bool visible, const QString& name, const QByteArray& picture);

  // Writes the end marker and puts the file in place. False (and no file) when
  // anything on the way failed.
  bool Finish();
  // Drops the file without touching one already at `path`.
  void Cancel();

  bool IsOpen() const { return fFile != nullptr; }
  int LayersWritten() const { return fWritten; }
  int LayersSkipped() const { return fSkipped; }
  QString ErrorString() const { return fError; }
  // The system's reason, in Russian, when the file itself could not be
  // created or written (empty for other failures).
  QString SystemReason() const { return fReason; }

 private:
  bool Fail(const QString& why);
  bool FileFail(const QString& what, int systemError);
  bool Put(const QByteArray& bytes);

  std::unique_ptr<QSaveFile> fFile;
  int fAnnounced = 0;
  int fWritten = 0;
  int fSkipped = 0;
  QString fError;
  QString fReason;
};

// A layer record whose picture is located and checked for size but not decoded.
struct TLayeredTempRecord {
  int Index = 0;  // 1 for the first record
  int32_t Opacity = 255;
  int32_t Left = 0;
  int32_t Top = 0;
  bool Visible = true;
  QString Name;
  int64_t PictureOffset = 0;  // the PNG image within the file
  int64_t PictureLength = 0;
  int PictureWidth = 0;
  int PictureHeight = 0;
  QByteArray Picture;  // the PNG image: read from a file, or a view of the bytes held in memory
};

// Reads a layer file record by record, so that a caller can deal with one
// layer's pixels at a time. Any fault (short data, wrong signature, a value out
// of range, a broken picture, bytes after the end marker) stops the reading
// with ErrorString() saying what and where.
class TLayeredTempReader {
 public:
  enum class TStep { Layer, End, Error };

  // The file's bytes held in memory (kept by the caller while the reader and
  // its records are used).
  TLayeredTempReader(const void* data, int64_t size);
  // An open file, read piece by piece with pread and never mapped, so that a
  // file cut short or failing while it is read gives an error (ReadFailed())
  // and never a fault. Its size is taken now; it must stay open while the
  // reader is used.
  explicit TLayeredTempReader(const QFileDevice& file);

  bool ReadHeader(TLayeredTempHeader& header);
  // The next record into `layer` (Layer), the end of the file (End), or Error.
  // Call after a successful ReadHeader.
  TStep ReadLayer(TLayeredTempLayer& layer);

  // As ReadLayer, but the picture is only read (from a file) and its chunks
  // walked and its size checked. DecodePicture decodes it later; it changes
  // nothing in the reader, so several records can be decoded at once on
  // different threads.
  // A picture that does not fit in memory throws std::bad_alloc (the file is
  // not at fault); any other failure is the file's, told in `error`.
  TStep ReadRecord(TLayeredTempRecord& record);
  bool DecodePicture(const TLayeredTempRecord& record, TBitmap32& pixels, QString& error) const;

  QString ErrorString() const { return fError; }
  // Whether the reading stopped because the file could not be read (it ended
  // before the size it had when opened, or the system failed a read) rather
  // than for what it holds.
  bool ReadFailed() const { return fReadFailed; }

 private:
  // `count` bytes at `pos` of the file, as a reader whose positions count
  // from `pos`; bytes of a file are read into `storage`. Throws when the file
  // does not hold them.
  TBinReader Piece(int64_t pos, int64_t count, QByteArray& storage) const;
  void ReadAt(int64_t pos, void* dst, int64_t count) const;
  // The bytes of the PNG image at `pos`, up to the end of its IEND chunk.
  QByteArray PictureAt(int64_t pos) const;
  void Fail(const QString& where, const std::exception& e);

  const uint8_t* fData = nullptr;
  int fFd = -1;
  int64_t fSize = 0;
  int64_t fPos = 0;
  int32_t fAnnounced = -1;
  int fRecords = 0;
  bool fFailed = false;
  bool fReadFailed = false;
  QString fError;
};

// The whole file at once: the header and every layer. False with `error` set on
// any fault; the outputs are then unspecified.
bool ReadLayeredTemp(const QByteArray& bytes, TLayeredTempHeader& header, std::vector<TLayeredTempLayer>& layers,
                     QString* error = nullptr);
// The same through a reader of its own (of bytes in memory or of a file).
bool ReadLayeredTemp(TLayeredTempReader& reader, TLayeredTempHeader& header, std::vector<TLayeredTempLayer>& layers,
                     QString* error = nullptr);
