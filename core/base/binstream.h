#pragma once
// Little-endian binary reading and writing for the program's own file formats.
// The reader is bounded: every read is checked against the bytes that remain, and
// counts are checked before anything is allocated. A failed read throws
// EStreamError; file readers catch it at their top and report a failed load.

#include <QByteArray>
#include <QString>
#include <algorithm>
#include <cstdint>
#include <stdexcept>

class EStreamError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Thrown by a reader that holds only the first part of its bytes (a window
// of a file read no further than needed) when a read reaches past what it
// holds but not past the end of its bytes: whoever made the reader reads
// them up to `Needed()` (counted from the reader's start) and reads again.
class EStreamNeedsMore : public EStreamError {
 public:
  explicit EStreamNeedsMore(int64_t needed) : EStreamError("read beyond the bytes held"), fNeeded(needed) {}
  int64_t Needed() const { return fNeeded; }

 private:
  int64_t fNeeded;
};

class TBinReader {
 public:
  TBinReader(const void* data, int64_t size)
      : fData(static_cast<const uint8_t*>(data)), fSize(size < 0 ? 0 : size), fWhole(fSize) {}
  // A reader of `whole` bytes of which only the first `held` are at `data`:
  // a read within the held bytes goes as with any reader, one past them but
  // within `whole` throws EStreamNeedsMore, one past `whole` EStreamError.
  // Counts are checked against `whole`.
  TBinReader(const void* data, int64_t held, int64_t whole) : TBinReader(data, held) {
    fWhole = std::max(fSize, whole);
  }
  explicit TBinReader(const QByteArray& bytes) : TBinReader(bytes.constData(), bytes.size()) {}

  int64_t Position() const { return fPos; }
  int64_t Size() const { return fSize; }
  int64_t Remaining() const { return fSize - fPos; }
  // The size of all its bytes, held or not (Size() but for a window).
  int64_t Whole() const { return fWhole; }
  bool AtEnd() const { return fPos >= fSize; }
  void Seek(int64_t pos);
  void Skip(int64_t count);
  const uint8_t* Current() const { return fData + fPos; }

  uint8_t ReadUInt8();
  bool ReadBool();  // one byte, non-zero is true
  int16_t ReadInt16();
  uint16_t ReadUInt16();
  int32_t ReadInt32();
  uint32_t ReadUInt32();
  int64_t ReadInt64();
  float ReadSingle();
  double ReadDouble();
  void ReadBytes(void* dst, int64_t count);
  QByteArray ReadByteArray(int64_t count);

  // An Int32 count of UTF-16 units followed by the units. A negative count or one
  // larger than the bytes left (or than maxUnits) fails.
  QString ReadStr(int32_t maxUnits = 16 * 1024 * 1024);
  // Exactly `units` UTF-16 units with no count in front (magic words).
  QString ReadUtf16(int32_t units);

  // A count that must lie in [0, maxCount] and whose elements of at least
  // `minElementBytes` each must fit in the bytes left.
  int32_t ReadCount(int32_t maxCount, int64_t minElementBytes = 1);

  // Throws unless `count` bytes remain.
  void Require(int64_t count, const char* what = "data") const;

 private:
  // Throws for a read of `count` bytes at the current position that does not
  // fit in what is held.
  [[noreturn]] void Short(int64_t count, const char* what) const;

  const uint8_t* fData;
  int64_t fSize;
  int64_t fWhole;
  int64_t fPos = 0;
};

class TBinWriter {
 public:
  TBinWriter() = default;

  const QByteArray& Bytes() const { return fBytes; }
  QByteArray& Bytes() { return fBytes; }
  int64_t Size() const { return fBytes.size(); }

  void WriteUInt8(uint8_t v);
  void WriteBool(bool v);
  void WriteInt16(int16_t v);
  void WriteUInt16(uint16_t v);
  void WriteInt32(int32_t v);
  void WriteUInt32(uint32_t v);
  void WriteInt64(int64_t v);
  void WriteSingle(float v);
  void WriteDouble(double v);
  void WriteBytes(const void* src, int64_t count);
  void WriteBytes(const QByteArray& bytes) { WriteBytes(bytes.constData(), bytes.size()); }
  void WriteStr(const QString& s);    // Int32 count, then the UTF-16 units
  void WriteUtf16(const QString& s);  // the UTF-16 units only

 private:
  QByteArray fBytes;
};
