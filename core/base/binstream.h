#pragma once
// Little-endian binary reading and writing for the program's own file formats.
// The reader is bounded: every read is checked against the bytes that remain, and
// counts are checked before anything is allocated. A failed read throws
// EStreamError; file readers catch it at their top and report a failed load.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <stdexcept>

class EStreamError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TBinReader {
 public:
  TBinReader(const void* data, int64_t size) : fData(static_cast<const uint8_t*>(data)), fSize(size < 0 ? 0 : size) {}
  explicit TBinReader(const QByteArray& bytes) : TBinReader(bytes.constData(), bytes.size()) {}

  int64_t Position() const { return fPos; }
  int64_t Size() const { return fSize; }
  int64_t Remaining() const { return fSize - fPos; }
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
  const uint8_t* fData;
  int64_t fSize;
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
