/*
 * Bounds-checked little-endian decoding over a byte range, and the matching encoder that appends
 * to a QByteArray. Every fixed-size read calls Require first, which passes a short read to Short.
 * Short throws EStreamNeedsMore when the missing bytes lie within the whole size of a windowed
 * reader, and EStreamError otherwise. Floating-point values and UTF-16 strings are built on the
 * integer reads and writes, so the writer's output reads back when the reader makes the same calls
 * in the same order.
 */
#include "core/base/binstream.h"

#include <cstring>
#include <string>

void TBinReader::Short(int64_t count, const char* what) const {
  // For a window holding 100 of 1000 bytes at position 90, a 20-byte request fits in the 910 bytes
  // left of the whole, so the caller is asked for 110 bytes. A 950-byte or negative request falls
  // through to the plain error.
  if (count >= 0 && count <= fWhole - fPos) throw EStreamNeedsMore(fPos + count);
  throw EStreamError(std::string("unexpected end of file while reading ") + what);
}

void TBinReader::Require(int64_t count, const char* what) const {
  // Negative counts fail here, so a count taken from a file cannot move the position backwards.
  if (count < 0 || count > Remaining()) Short(count, what);
}

void TBinReader::Seek(int64_t pos) {
  // A target past the held bytes but within the whole asks for more rather than failing. Seek
  // checks itself instead of using Require because the target is absolute, not relative to the
  // position.
  if (pos >= 0 && pos > fSize && pos <= fWhole) throw EStreamNeedsMore(pos);
  if (pos < 0 || pos > fSize) throw EStreamError("seek outside the file");
  fPos = pos;
}

void TBinReader::Skip(int64_t count) {
  Require(count, "skipped data");
  fPos += count;
}

void TBinReader::ReadBytes(void* dst, int64_t count) {
  Require(count);
  // A zero count skips memcpy, so `dst` may then be null.
  if (count > 0) std::memcpy(dst, fData + fPos, static_cast<size_t>(count));
  fPos += count;
}

QByteArray TBinReader::ReadByteArray(int64_t count) {
  Require(count, "a data block");
  QByteArray out(reinterpret_cast<const char*>(fData + fPos), static_cast<qsizetype>(count));
  fPos += count;
  return out;
}

uint8_t TBinReader::ReadUInt8() {
  Require(1);
  return fData[fPos++];
}

bool TBinReader::ReadBool() { return ReadUInt8() != 0; }

uint16_t TBinReader::ReadUInt16() {
  Require(2);
  // Bytes combine low first: 0x34 then 0x12 give 0x1234.
  const uint16_t v = static_cast<uint16_t>(fData[fPos] | (fData[fPos + 1] << 8));
  fPos += 2;
  return v;
}

int16_t TBinReader::ReadInt16() { return static_cast<int16_t>(ReadUInt16()); }

uint32_t TBinReader::ReadUInt32() {
  Require(4);
  uint32_t v = 0;
  // Walks from the highest byte down, shifting each byte into place, so the bytes 78 56 34 12 give
  // 0x12345678.
  for (int i = 3; i >= 0; --i) v = (v << 8) | fData[fPos + i];
  fPos += 4;
  return v;
}

int32_t TBinReader::ReadInt32() { return static_cast<int32_t>(ReadUInt32()); }

int64_t TBinReader::ReadInt64() {
  Require(8);
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | fData[fPos + i];
  fPos += 8;
  return static_cast<int64_t>(v);
}

float TBinReader::ReadSingle() {
  // The bits are copied with memcpy rather than converted numerically, so the stored bit pattern
  // becomes the float.
  const uint32_t bits = ReadUInt32();
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

double TBinReader::ReadDouble() {
  const auto bits = static_cast<uint64_t>(ReadInt64());
  double d;
  std::memcpy(&d, &bits, 8);
  return d;
}

QString TBinReader::ReadUtf16(int32_t units) {
  if (units < 0) throw EStreamError("negative string length");
  // The count is widened before doubling, so even the largest int32 count cannot overflow the byte
  // count.
  Require(int64_t(units) * 2, "a string");
  QString s(units, Qt::Uninitialized);
  QChar* d = s.data();
  for (int32_t i = 0; i < units; ++i)
    d[i] = QChar(char16_t(fData[fPos + 2 * i] | (fData[fPos + 2 * i + 1] << 8)));
  fPos += int64_t(units) * 2;
  return s;
}

QString TBinReader::ReadStr(int32_t maxUnits) {
  const int32_t n = ReadInt32();
  // The cap bounds the QString allocation in ReadUtf16 before any bytes are read.
  if (n < 0 || n > maxUnits) throw EStreamError("bad string length");
  return ReadUtf16(n);
}

int32_t TBinReader::ReadCount(int32_t maxCount, int64_t minElementBytes) {
  const int32_t n = ReadInt32();
  if (n < 0 || n > maxCount) throw EStreamError("bad count");
  // Checked against the whole size rather than the held bytes, so a window accepts a count whose
  // elements are not loaded yet. For example, 1000 elements of 8 bytes need 8000 bytes after the
  // position.
  if (minElementBytes > 0 && int64_t(n) * minElementBytes > fWhole - fPos) throw EStreamError("count larger than the file");
  return n;
}

void TBinWriter::WriteBytes(const void* src, int64_t count) {
  // A zero or negative count appends nothing.
  if (count > 0) fBytes.append(static_cast<const char*>(src), static_cast<qsizetype>(count));
}

void TBinWriter::WriteUInt8(uint8_t v) { fBytes.append(static_cast<char>(v)); }
void TBinWriter::WriteBool(bool v) { WriteUInt8(v ? 1 : 0); }

void TBinWriter::WriteUInt16(uint16_t v) {
  // Low byte first, matching ReadUInt16.
  const char b[2] = {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
  fBytes.append(b, 2);
}
void TBinWriter::WriteInt16(int16_t v) { WriteUInt16(static_cast<uint16_t>(v)); }

void TBinWriter::WriteUInt32(uint32_t v) {
  char b[4];
  for (int i = 0; i < 4; ++i) b[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  fBytes.append(b, 4);
}
void TBinWriter::WriteInt32(int32_t v) { WriteUInt32(static_cast<uint32_t>(v)); }

void TBinWriter::WriteInt64(int64_t v) {
  const auto u = static_cast<uint64_t>(v);
  char b[8];
  for (int i = 0; i < 8; ++i) b[i] = static_cast<char>((u >> (8 * i)) & 0xFF);
  fBytes.append(b, 8);
}

void TBinWriter::WriteSingle(float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, 4);
  WriteUInt32(bits);
}

void TBinWriter::WriteDouble(double v) {
  uint64_t bits;
  std::memcpy(&bits, &v, 8);
  // The cast to signed and ReadDouble's cast back keep every bit.
  WriteInt64(static_cast<int64_t>(bits));
}

void TBinWriter::WriteUtf16(const QString& s) {
  for (QChar c : s) WriteUInt16(c.unicode());
}

void TBinWriter::WriteStr(const QString& s) {
  WriteInt32(static_cast<int32_t>(s.size()));
  WriteUtf16(s);
}
